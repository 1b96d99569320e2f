/*
 * Drives the users admin screen through a signed-in fixture whose fake session holds every list,
 * disable, enable and create call until a test answers it. Each test opens the screen in the
 * window's home area and answers its first list load. It then clicks rows, runs app commands or
 * reads column definitions, and checks the visible trailing views, row menus, cell texts and
 * marks, column widths, sheets and dialogs. The tests depend on call order: a list reply must
 * follow the screen's request, and a successful toggle sends a reload that must be answered before
 * the new state shows.
 */
#include "console/ui/admin/UsersScreen.h"

#include "console/state/AppCommands.h"
#include "console/state/StoreTestSupport.h"
#include "console/ui/admin/ScreenProbe.h"
#include "console/ui/admin/SignedInFixture.h"
#include "console/ui/admin/UserSheets.h"
#include "console/ui/widgets/DialogProbe.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillane::test {
namespace {

// Builds a viewer-role account. An empty source makes it a local account; a non-empty source such
// as "identity" gives it only the externally managed action in the cases below.
cv1::User person(const char* name, bool disabled = false, const char* source = "")
{
    cv1::User u = userNamed(name, {cv1::ROLE_VIEWER});
    u.set_disabled(disabled);
    u.set_source(source);
    return u;
}

class UsersScreenTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // Holding these operations keeps each request pending in the fake session, so a test can
        // read it with next() and answer or fail it at the moment it chooses.
        for (const char* op : {"listUsers", "disableUser", "enableUser", "createUser"})
            replies.hold(op);
    }

    UsersScreen* open()
    {
        // With zero margins the screen fills the home widget. The QPointer member becomes null
        // when a test deletes the screen.
        auto* layout = new QVBoxLayout(window.home());
        layout->setContentsMargins(0, 0, 0, 0);
        // The screen is bound to the shared command registry, and the commands reach it only while
        // it exists, as the last command test checks.
        screen = new UsersScreen(&controller->workspace()->users(), controller.get(), &commands, window.home());
        layout->addWidget(screen);
        screen->show();
        return screen;
    }

    // Opens the screen and answers its first load with `users`.
    void openWith(std::vector<cv1::User> users)
    {
        open();
        // The first load is sent on show. Waiting for exactly one listUsers call makes the reply
        // answer that request and not a later one.
        ASSERT_TRUE(waitUntil([&] { return session().count("listUsers") == 1; }));
        answerList(std::move(users));
    }

    void answerList(std::vector<cv1::User> users)
    {
        // Replies to the oldest pending listUsers call with a response holding users.
        session().next("listUsers").reply(listReply(&cv1::ListUsersResponse::add_users, std::move(users)));
    }

    // Labels of the navigation bar's trailing views on show, in order.
    QStringList trailing() const
    {
        QStringList shown;
        // Reads the views in bar order. isVisibleTo judges visibility relative to the screen, so
        // hidden actions drop out even before the window is on screen. Buttons give their label
        // and the managed-elsewhere note gives its text.
        for (const char* name : {"user-managed-elsewhere", "user-roles", "user-reset", "user-toggle", "user-new"}) {
            QWidget* w = screen->findChild<QWidget*>(name);
            if (!w || !w->isVisibleTo(screen))
                continue;
            if (auto* b = qobject_cast<VelmoraButton*>(w))
                shown << b->label();
            else if (auto* l = qobject_cast<VelmoraLabel*>(w))
                shown << l->text();
        }
        return shown;
    }

    AppCommands commands;
    QPointer<UsersScreen> screen;
};

// Projection of a menu item onto its label and three flags, so whole menus compare with EXPECT_EQ
// and a failure prints only the labels.
struct MenuEntry {
    QString label;
    bool enabled = true;
    bool destructive = false;
    bool separator = false;
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
    friend void PrintTo(const MenuEntry& e, std::ostream* os) { *os << e.label.toStdString(); }
};

QList<MenuEntry> entries(const QList<VelmoraMenuItem>& items)
{
    QList<MenuEntry> out;
    for (const VelmoraMenuItem& i : items)
        out.append({i.label, i.enabled, i.destructive, i.separator});
    return out;
}

TEST_F(UsersScreenTest, TrailingItemsAndRowMenuFollowTheSelectedAccount)
{
    // The three accounts are a local active one, a local disabled one and one from an identity
    // source.
    openWith({person("bob"), person("cid", true), person("kim", false, "identity")});
    struct Case {
        const char* name;
        QString select; // empty: none
        QStringList trailing;
        QList<MenuEntry> menu;
        VelmoraButtonKind toggleKind = VelmoraButtonKind::secondary;
    };
    // A separator entry has an empty label, is disabled and is not destructive.
    const MenuEntry separator{"", false, false, true};
    // The cases run in order on the same screen, and no case clears the selection, so "nothing
    // selected" has to come first.
    const Case cases[] = {
        {"nothing selected", "", {"New user"}, {}},
        {"identity account", "kim", {"Manage this person in Keldrin", "New user"},
         {{"Manage this person in Keldrin", false}}},
        {"active local account", "bob", {"Roles…", "Reset password…", "Disable", "New user"},
         {{"Set roles…"}, {"Reset password…"}, separator, {"Disable", true, true}}, VelmoraButtonKind::destructive},
        {"disabled local account", "cid", {"Roles…", "Reset password…", "Enable", "New user"},
         {{"Set roles…"}, {"Reset password…"}, separator, {"Enable"}}, VelmoraButtonKind::secondary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.select.isEmpty())
            clickRow(screen->table(), c.select);
        EXPECT_EQ(trailing(), c.trailing);
        // rowMenu needs an account, so with no selection only the trailing views are checked.
        if (c.select.isEmpty())
            continue;
        const std::optional<cv1::User> user = screen->selectedUser();
        ASSERT_TRUE(user);
        EXPECT_EQ(entries(screen->rowMenu(*user)), c.menu);
        // The toggle's kind is checked only where a toggle shows. Active accounts get a
        // destructive Disable and disabled ones a secondary Enable.
        if (c.trailing.contains("Disable") || c.trailing.contains("Enable")) {
            EXPECT_EQ(screen->findChild<VelmoraButton*>("user-toggle")->config().kind, c.toggleKind);
        }
    }
    // The second entry of a local account's menu, Reset password, carries the lock glyph.
    EXPECT_EQ(screen->rowMenu(person("bob"))[1].icon, VelmoraGlyph::lock);

    // A reload keeps the selection by name; one that names nobody shows no actions.
    EXPECT_TRUE(commands.run(Cmd::refresh));
    // cid is still in the new list, so the selection is kept by its key.
    answerList({person("cid", true), person("dee")});
    EXPECT_EQ(screen->selection(), VelmoraKeySet{"cid"});
    EXPECT_EQ(trailing(), (QStringList{"Roles…", "Reset password…", "Enable", "New user"}));
    EXPECT_TRUE(commands.run(Cmd::refresh));
    // This list drops cid, so the kept selection names nobody and only New user stays.
    answerList({person("dee")});
    EXPECT_EQ(trailing(), QStringList{"New user"});
}

TEST_F(UsersScreenTest, ARightClickOpensTheMenuOfThatRow)
{
    openWith({person("bob"), person("kim", false, "identity")});
    // A right click both selects the row and opens that row's menu in the navigator.
    clickRow(screen->table(), "kim", Qt::RightButton);
    VelmoraMenuPanel* panel = openMenu(window.navigator);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(entries(panel->items()), (QList<MenuEntry>{{"Manage this person in Keldrin", false}}));
    EXPECT_EQ(screen->selection(), VelmoraKeySet{"kim"});
    QTest::keyClick(panel, Qt::Key_Escape);
    // Waiting for the menu to close makes openMenu find the next row's menu and not this one.
    ASSERT_TRUE(waitUntil([&] { return openMenu(window.navigator) == nullptr; }));

    clickRow(screen->table(), "bob", Qt::RightButton);
    // Choosing a local account's entry opens the roles sheet, titled with the isolated user name.
    chooseMenuItem(openMenu(window.navigator), "Set roles…");
    ASSERT_TRUE(waitUntil([&] { return openSheet<RolesSheet>() != nullptr; }));
    EXPECT_EQ(openSheet<RolesSheet>()->config().title, "Roles of " + isolate("bob"));
}

// Accounts whose display names are long, turn the text around or draw
// nothing still read apart before Disable or Reset password.
TEST_F(UsersScreenTest, HostileDisplayNamesKeepTheUserNameInView)
{
    struct Case {
        const char* user;
        std::string display;
        QString text;
        QStringList marks;
    };
    // 5000 characters is far past shownNameLength, so the expected text is shownNameLength-1 W's
    // plus an ellipsis.
    const std::string longName(5000, 'W');
    // ana gets the "(you)" mark as the signed-in account. bob's reversing characters stay inside
    // the isolate. cy's display name is only invisible characters, so the cell falls back to the
    // user name and adds no user-name mark.
    const Case cases[] = {
        {"ana", longName, isolate(QString(shownNameLength - 1, QLatin1Char('W')) + QChar(0x2026)),
         {"(" + isolate("ana") + ")", "(you)"}},
        {"bob", "\u202Enimda\u202C", isolate(QStringLiteral("\u202Enimda\u202C")), {"(" + isolate("bob") + ")"}},
        {"cy", "\u200B\u3164 \u202E", isolate("cy"), {}},
    };
    std::vector<cv1::User> users;
    for (const Case& c : cases) {
        users.push_back(person(c.user));
        users.back().set_display_name(c.display);
    }
    openWith(users);
    const auto& name = screen->table()->config().columns[0];
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].user);
        // Calls the column's cell function directly on the data, apart from any painting.
        const VelmoraCell cell = name.cell(users[i]);
        EXPECT_TRUE(cell.text == cases[i].text);
        QStringList marks;
        for (const VelmoraCellMark& mark : cell.marks)
            marks << mark.text;
        EXPECT_EQ(marks, cases[i].marks);
    }
}

// The width a cell takes to show whole, as a row lays it out: its text,
// then each mark 8 px on, inside 8 px of padding on each side.
int wholeWidth(const VelmoraTableView* table, const VelmoraCell& cell)
{
    const QFontMetricsF body(VelmoraText::body(table).font);
    const QFontMetricsF secondary(VelmoraText::secondary(table).font);
    // The 16 is 8 px of padding on each side. Badged text takes the badge's width, and plain text
    // rounds its advance up so a fraction is never undercounted. For example, a text of 60.2 px
    // with one 30 px plain mark gives 16 + 61 + 8 + 30 = 115.
    int width = 16 + (cell.badge ? VelmoraBadge::sizeFor(table, {cell.text, *cell.badge}).width()
                                 : int(std::ceil(body.horizontalAdvance(cell.text))));
    for (const VelmoraCellMark& mark : cell.marks)
        width += 8 + (mark.badge ? VelmoraBadge::sizeFor(table, {mark.text, *mark.badge}).width()
                                 : int(std::ceil(secondary.horizontalAdvance(mark.text))));
    return width;
}

// A short display name with the marks after it is not cut while the other
// columns have room to spare: the columns share the width by what they
// hold, not only by their shares.
TEST_F(UsersScreenTest, ANameIsNotCutWhileAnotherColumnHasRoomToSpare)
{
    // An owner from an identity source with local sign-in off gets the most marks, so it has the
    // widest name cell.
    cv1::User maria = userNamed("maria.santos", {cv1::ROLE_OWNER});
    maria.set_display_name("Maria Santos");
    maria.set_source("identity");
    maria.set_local_login_off(true);
    openWith({maria, person("bob")});
    // Lets the layout settle so the widths read are the final ones.
    pumpEvents();
    VelmoraTableView* table = screen->table();
    // The check only means something when all content can fit. If it cannot, some cutting is
    // expected.
    ASSERT_LE(table->columnsFittingWidth(), table->width()) << "room for every column's content";
    const QList<int> widths = table->columnWidths();
    const auto& columns = table->viewConfig().columns;
    for (int c = 0; c < int(columns.size()); ++c) {
        // Fixed-width columns are skipped; only the shared columns must hold their content whole.
        if (columns[c].width)
            continue;
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(testing::Message() << columns[c].id.toStdString() << ", row " << row);
            EXPECT_GE(widths[c], wholeWidth(table, table->cell(row, c)));
        }
    }
    int sum = 0;
    for (int w : widths)
        sum += w;
    // The widths must add up to the viewport exactly, with no gap or overflow left by rounding.
    EXPECT_EQ(sum, table->viewport()->width()) << "the columns still fill the table";
}

TEST_F(UsersScreenTest, ColumnsShowAndSortTheAccounts)
{
    cv1::User ana = userNamed("ana", {cv1::ROLE_OWNER, cv1::ROLE_ENGINEER});
    ana.set_display_name("Ana Reyes");
    // ana has a sign-in time and two-factor on. kim is disabled, from an identity source, with
    // local sign-in off and an earlier sign-in. lee never signed in and has a role value the
    // screen has no name for.
    ana.mutable_last_login_at()->set_seconds(1700000000);
    ana.set_totp_enabled(true);
    cv1::User kim = person("kim", true, "identity");
    kim.set_local_login_off(true);
    kim.mutable_last_login_at()->set_seconds(1600000000);
    cv1::User lee = person("lee");
    lee.add_roles(cv1::Role(42));
    // The accounts are given out of order, so the name order shown later is the table's own
    // default sort.
    openWith({kim, lee, ana});
    EXPECT_EQ(screen->navBar()->config().subtitle, "3 accounts");

    const auto& columns = screen->table()->config().columns;
    QStringList ids;
    for (const auto& c : columns)
        ids << c.id;
    ASSERT_EQ(ids, (QStringList{"name", "roles", "state", "totp", "login"}));
    // Per the expected literals, the name is wrapped in U+2068/U+2069 directional isolates, and
    // the user name and "(you)" follow as plain marks.
    const VelmoraCell anaName = columns[0].cell(ana);
    // The user name and "(you)" follow as marks, which a long display name
    // cannot push out of the cell.
    EXPECT_EQ(anaName.text, QStringLiteral("\u2068Ana Reyes\u2069"));
    ASSERT_EQ(anaName.marks.size(), 2);
    EXPECT_EQ(anaName.marks[0].text, QStringLiteral("(\u2068ana\u2069)"));
    EXPECT_EQ(anaName.marks[1].text, "(you)");
    EXPECT_FALSE(anaName.marks[0].badge || anaName.marks[1].badge);
    const VelmoraCell kimName = columns[0].cell(kim);
    // kim has no display name, so the user name is the text and there is no separate user-name
    // mark. The identity source shows as an accent badge, and local sign-in off as a plain mark.
    EXPECT_EQ(kimName.text, QStringLiteral("\u2068kim\u2069"));
    ASSERT_EQ(kimName.marks.size(), 2);
    EXPECT_EQ(kimName.marks[0].text, "Keldrin");
    EXPECT_EQ(kimName.marks[0].badge, VelmoraTone::accent);
    EXPECT_EQ(kimName.marks[1].text, "Local sign-in off");
    EXPECT_FALSE(kimName.marks[1].badge);
    EXPECT_EQ(columns[1].cell(ana).text, "Owner, Engineer");
    EXPECT_EQ(columns[1].cell(lee).text, "Viewer, Unknown");
    EXPECT_EQ(columns[2].cell(kim).text, "Disabled");
    EXPECT_EQ(columns[2].cell(kim).badge, VelmoraTone::danger);
    EXPECT_EQ(columns[2].cell(ana).badge, VelmoraTone::success);
    EXPECT_EQ(columns[3].cell(ana).text, "Yes");
    EXPECT_EQ(columns[3].cell(lee).text, "No");
    EXPECT_EQ(columns[4].cell(lee).text, "never");
    // The roles and two-factor columns have no sort key.
    EXPECT_FALSE(columns[1].sortKey);
    EXPECT_FALSE(columns[3].sortKey);

    auto* table = screen->table();
    EXPECT_EQ(table->shownKeys(), (QStringList{"ana", "kim", "lee"}));
    table->clickHeader("state");
    // Sorting by state puts the disabled account last.
    EXPECT_EQ(table->shownKeys().last(), "kim") << "active accounts come first";
    table->clickHeader("login");
    // Sorting by sign-in is ascending: lee (never, counted as 0), then kim's earlier time, then
    // ana's.
    EXPECT_EQ(table->shownKeys(), (QStringList{"lee", "kim", "ana"})) << "never signed in counts as 0";
}

TEST_F(UsersScreenTest, OneUserIsOneAccount)
{
    openWith({person("bob")});
    EXPECT_EQ(screen->navBar()->config().subtitle, "1 account");
    // "No users" is the empty text once a load has ended; while a load is pending it is
    // "Loading…", as a later test checks.
    EXPECT_EQ(screen->table()->viewConfig().emptyText, "No users");
}

TEST_F(UsersScreenTest, TogglingAsksNothingAndAFailureShowsTheErrorDialogOnly)
{
    openWith({person("bob"), person("cid", true)});
    clickRow(screen->table(), "bob");
    // The toggle sends the disable at once, with no confirmation dialog.
    QTest::mouseClick(screen->findChild<QWidget*>("user-toggle"), Qt::LeftButton);
    EXPECT_EQ(topDialog(window.navigator), nullptr) << "disabling asked for a confirmation";
    EXPECT_EQ(session().next("disableUser").requestAs<cv1::DisableRequest>().username(), "bob");
    // A successful disable triggers a second list load. It must be answered before bob's row
    // offers Enable.
    session().next("disableUser").reply(person("bob", true));
    ASSERT_TRUE(waitUntil([&] { return session().count("listUsers") == 2; }));
    answerList({person("bob", true), person("cid", true)});
    EXPECT_EQ(trailing(), (QStringList{"Roles…", "Reset password…", "Enable", "New user"}));

    QTest::mouseClick(screen->findChild<QWidget*>("user-toggle"), Qt::LeftButton);
    // A failed enable shows only the generic error dialog carrying the server's message.
    session().next("enableUser").fail(grpc::StatusCode::FAILED_PRECONDITION, "The last owner cannot be disabled.");
    VelmoraDialogPanel* dialog = waitForDialog(window.navigator);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogText(dialog, "dialog-title"), "Something went wrong");
    EXPECT_EQ(dialogText(dialog, "dialog-message"), "The last owner cannot be disabled.");
    pressDialogButton(dialog, "OK");
    pumpEvents();
    EXPECT_EQ(session().count("listUsers"), 2) << "a failed change reloaded the list";
}

TEST_F(UsersScreenTest, CommandsActWhileTheScreenIsShownOnly)
{
    openWith({person("bob")});
    EXPECT_TRUE(commands.run(Cmd::refresh));
    EXPECT_EQ(session().count("listUsers"), 2);
    answerList({person("bob")});
    // newItem opens the new-user sheet; Escape closes it again.
    EXPECT_TRUE(commands.run(Cmd::newItem));
    ASSERT_TRUE(waitUntil([&] { return openSheet<NewUserSheet>() != nullptr; }));
    QTest::keyClick(openSheet<NewUserSheet>(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return openSheet<NewUserSheet>() == nullptr; }));

    // Once the screen is deleted, both commands return false and no request is sent.
    delete screen;
    EXPECT_FALSE(commands.run(Cmd::refresh));
    EXPECT_FALSE(commands.run(Cmd::newItem));
    EXPECT_EQ(session().count("listUsers"), 2);
}

TEST_F(UsersScreenTest, AFailedLoadShowsTheStoreErrorAboveTheList)
{
    openWith({person("bob")});
    // A refresh switches the empty text to "Loading…" while its request is pending.
    EXPECT_TRUE(commands.run(Cmd::refresh));
    EXPECT_EQ(screen->table()->viewConfig().emptyText, "Loading…");
    // A failed reload keeps the rows of the last good load and shows the store's error in the
    // banner.
    session().next("listUsers").fail(grpc::StatusCode::UNAVAILABLE, "down");
    auto* banner = screen->findChild<VelmoraBanner*>("users-error");
    ASSERT_TRUE(banner->isVisibleTo(screen));
    EXPECT_EQ(banner->config().text, "Cannot reach the server (down).");
    EXPECT_EQ(screen->table()->shownKeys(), QStringList{"bob"});
}

} // namespace
} // namespace quillane::test
