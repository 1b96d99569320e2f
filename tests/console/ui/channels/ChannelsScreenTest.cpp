/*
 * Checks the channel columns' sort keys and cells, then ChannelsScreen under a signed-in fixture
 * whose fake server serves channels c1 to c4 (all unbundled at LCN 0, c4 Pay) and two bundles,
 * News b1 from 100 and Tiny b2 holding 200 and 201. Each screen test reloads the catalogue store,
 * opens the screen in the window's home, selects rows with simulated clicks and reads the detail
 * panel, table and menus. Where assignChannel replies are held, the test answers each call in turn
 * and checks its channel, bundle and LCN. ViewerChannelsTest runs the same setup with only the
 * viewer role.
 */
#include "console/ui/channels/ChannelsScreen.h"

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/ui/admin/ScreenProbe.h"
#include "console/ui/admin/SignedInFixture.h"
#include "console/ui/widgets/ClampedLabel.h"
#include "console/ui/widgets/DialogProbe.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/ServerText.h"
#include "console/state/CatalogQueries.h"
#include "kit/Button.h"
#include "kit/AccessibleWalk.h"
#include "kit/ButtonFlow.h"
#include "kit/List.h"
#include "kit/Menu.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

// By default the name is empty, the LCN is 0 and the bundle id is empty, which the columns treat
// as unset, unknown or unbundled.
cv1::Channel channel(const char* id, const char* name = "", int lcn = 0, const char* bundle = "", int row = 1)
{
    cv1::Channel c;
    c.set_id(id);
    c.set_version(1);
    c.mutable_profile()->set_display_name(name);
    c.set_lcn(lcn);
    c.set_bundle_id(bundle);
    c.mutable_technical()->set_row_index(row);
    return c;
}

cv1::Bundle bundle(const char* id, const char* label, int start, int end)
{
    cv1::Bundle b;
    b.set_id(id);
    b.set_version(1);
    b.set_label(label);
    b.set_lcn_start(start);
    b.set_lcn_end(end);
    return b;
}

// Sorts `rows` by the column `id` as the table does, and gives their ids.
QStringList sortedBy(const QString& id, bool ascending, const std::vector<cv1::Channel>& rows,
                     const QHash<QString, QString>& labels)
{
    // The column is looked up by id and used without a check, so `id` must name a column that has
    // a sort key.
    const auto columns = channelColumns(labels);
    const auto column = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.id == id; });
    std::vector<const cv1::Channel*> order;
    for (const cv1::Channel& c : rows)
        order.push_back(&c);
    // The sort is stable and descending flips the comparison rather than reversing the result, so
    // rows with equal keys keep their input order in both directions.
    std::stable_sort(order.begin(), order.end(), [&](ChannelRow a, ChannelRow b) {
        const int cmp = velmoraCompareKeys(column->sortKey(a), column->sortKey(b));
        return ascending ? cmp < 0 : cmp > 0;
    });
    QStringList ids;
    for (ChannelRow c : order)
        ids << QString::fromStdString(c->id());
    return ids;
}

TEST(ChannelColumnsTest, SortKeysPutTheUnsetLast)
{
    const QHash<QString, QString> labels{{"b1", "Alpha"}, {"b2", "Zeta"}};
    const std::vector<cv1::Channel> rows{channel("a", "Beta", 0, "b2"), channel("b", "", 5, "gone"),
                                         channel("c", "alpha", 2, ""), channel("d", "Gamma", 9, "b1")};
    // Ascending by LCN gives c (2), b (5), d (9) and then a, whose 0 is unset; descending puts a
    // first, so an unset key compares greater than any set one.
    EXPECT_EQ(sortedBy("lcn", true, rows, labels), QStringList({"c", "b", "d", "a"}));
    EXPECT_EQ(sortedBy("lcn", false, rows, labels), QStringList({"a", "d", "b", "c"}));
    // Bundles sort by label: d (Alpha) before a (Zeta), then b, whose unknown bundle "gone" comes
    // after every label, then c with no bundle.
    EXPECT_EQ(sortedBy("bundle", true, rows, labels), QStringList({"d", "a", "b", "c"}));
    // The nameless b sorts first, and c's "alpha" comes before a's "Beta", so the name order
    // ignores case.
    EXPECT_EQ(sortedBy("name", true, rows, labels), QStringList({"b", "c", "a", "d"}));
}

TEST(ChannelColumnsTest, Cells)
{
    const auto columns = channelColumns({{"b1", "Alpha"}});
    auto cell = [&](const char* id, const cv1::Channel& c) {
        for (const auto& column : columns)
            if (column.id == id)
                return column.cell(&c);
        return VelmoraCell();
    };
    cv1::Channel c = channel("ch-1", "", 0, "gone");
    // A channel with no name shows its id, isolated; an LCN of 0 shows "-".
    EXPECT_EQ(cell("name", c).text, isolate("ch-1"));
    EXPECT_EQ(cell("lcn", c).text, "-");
    // An unknown bundle shows its id, an empty bundle id shows "Unbundled" and a known one shows
    // its label.
    EXPECT_EQ(cell("bundle", c).text, "gone");
    EXPECT_EQ(cell("bundle", channel("x")).text, "Unbundled");
    EXPECT_EQ(cell("bundle", channel("x", "", 1, "b1")).text, "Alpha");
    EXPECT_EQ(cell("encoder", c).text, "-");
    EXPECT_EQ(cell("def", c).text, "-");
    struct Badge {
        int value;
        const char* carriage;
        VelmoraTone carriageTone;
        const char* status;
        VelmoraTone statusTone;
    };
    // The same number sets both enums. Numbers with no carriage meaning (4 and 17) and a status of
    // 17 fall back to a neutral "Not set".
    for (const Badge& b : {Badge{0, "Not set", VelmoraTone::neutral, "Not set", VelmoraTone::neutral},
                           Badge{1, "Must-carry", VelmoraTone::accent, "Requested", VelmoraTone::neutral},
                           Badge{2, "Free", VelmoraTone::success, "On air", VelmoraTone::success},
                           Badge{3, "Pay", VelmoraTone::warning, "Suspended", VelmoraTone::warning},
                           Badge{4, "Not set", VelmoraTone::neutral, "Retired", VelmoraTone::danger},
                           Badge{17, "Not set", VelmoraTone::neutral, "Not set", VelmoraTone::neutral}}) {
        c.mutable_profile()->set_carriage_class(cv1::CarriageClass(b.value));
        c.mutable_profile()->set_status(cv1::ChannelStatus(b.value));
        EXPECT_EQ(cell("carriage", c).text, b.carriage) << b.value;
        EXPECT_EQ(cell("carriage", c).badge, b.carriageTone) << b.value;
        EXPECT_EQ(cell("status", c).text, b.status) << b.value;
        EXPECT_EQ(cell("status", c).badge, b.statusTone) << b.value;
    }
}

class ChannelsScreenTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        cv1::WhoAmIResponse me;
        *me.mutable_user() = userNamed("ana");
        // The roles come from the `roles` member, so a subclass sets it before calling this SetUp,
        // as ViewerChannelsTest does.
        for (cv1::Role role : roles)
            me.mutable_user()->add_roles(role);
        replies.set("whoAmI", me);
        cv1::LoginResponse login;
        login.set_token(consoleToken);
        *login.mutable_user() = me.user();
        replies.set("login", login);
        // Channels c1 to c4 are named "Name cN", with LCN 0, no bundle and row index N.
        for (int i = 1; i <= 4; ++i) {
            const std::string id = "c" + std::to_string(i);
            *served.add_channels() = channel(id.c_str(), ("Name " + id).c_str(), 0, "", i);
        }
        // Index 3 is c4, the only Pay channel, which the carriage filter test relies on.
        served.mutable_channels(3)->mutable_profile()->set_carriage_class(cv1::CARRIAGE_CLASS_PAY);
        served.set_total(4);
        replies.set("listChannels", served);
        cv1::ListBundlesResponse bundles;
        *bundles.add_bundles() = bundle("b1", "News", 100, 0);
        *bundles.add_bundles() = bundle("b2", "Tiny", 200, 201);
        replies.set("listBundles", bundles);
        SignedInFixture::SetUp();
    }

    CatalogStore& catalog() { return controller->workspace()->catalog(); }

    // The server's list from now on names channel `id` `name`.
    void renameOnServer(const char* id, const char* name)
    {
        for (cv1::Channel& c : *served.mutable_channels()) {
            if (c.id() == id) {
                c.mutable_profile()->set_display_name(name);
                // The version rises with the name so the next reload sees a changed channel; only
                // later listChannels replies carry it.
                c.set_version(c.version() + 1);
            }
        }
        replies.set("listChannels", served);
    }

    ChannelsScreen* open()
    {
        // A test that opens the screen again reuses the home's layout.
        QLayout* layout = window.home()->layout() ? window.home()->layout() : new QVBoxLayout(window.home());
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new ChannelsScreen(&catalog(), controller.get(), &commands, &navigation, window.home());
        layout->addWidget(screen);
        screen->show();
        pumpEvents();
        return screen;
    }

    void ctrlClick(const QString& key)
    {
        VelmoraTableView* table = screen->table();
        const QRect row = table->rowRect(key);
        ASSERT_FALSE(row.isEmpty()) << key.toStdString();
        // A Control-click toggles a row in or out of the selection, and the selection keeps the
        // order of the clicks.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          table->viewport()->mapFrom(table, row.center()));
        pumpEvents();
    }

    // A right-click as the window system delivers it: only that makes Qt's
    // context-menu request (a widget-level click never does).
    void rightClickRow(const QString& key)
    {
        VelmoraTableView* table = screen->table();
        const QRect row = table->rowRect(key);
        ASSERT_FALSE(row.isEmpty()) << key.toStdString();
        QWidget* top = window.window.get();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, table->mapTo(top, row.center()));
        pumpEvents();
    }

    QStringList namesShown() const
    {
        auto* names = screen->detail() ? screen->detail()->findChild<VelmoraLabel*>("summary-names") : nullptr;
        // The names come back empty when there is no detail panel or no names label.
        return names ? names->text().split(QStringLiteral(", ")) : QStringList();
    }

    // The summary's bundle buttons; null when it offers none.
    VelmoraButtonFlow* summaryButtons() const
    {
        return screen->detail() ? screen->detail()->findChild<VelmoraButtonFlow*>("summary-bundles") : nullptr;
    }

    // The identifiers of the summary's buttons for bundles, in order.
    QStringList bundleButtonsShown() const
    {
        QStringList ids;
        VelmoraButtonFlow* buttons = summaryButtons();
        for (int i = 0; buttons && i < buttons->count(); ++i) {
            // Only entries whose identifier starts with "summary-bundle-" count, so the remove
            // button is left out.
            if (buttons->entry(i).identifier.startsWith("summary-bundle-"))
                ids << buttons->entry(i).identifier;
        }
        return ids;
    }

    QStringList menuLabels()
    {
        QStringList labels;
        if (VelmoraMenuPanel* panel = openMenu(window.navigator))
            for (const VelmoraMenuItem& item : panel->items())
                labels << (item.separator ? QStringLiteral("-") : item.label);
        return labels;
    }

    std::vector<cv1::Role> roles = {cv1::ROLE_OWNER};
    cv1::ListChannelsResponse served;
    AppCommands commands;
    Navigation navigation;
    QPointer<ChannelsScreen> screen;
};

TEST_F(ChannelsScreenTest, ClickOrderDecidesCopyAndNumbers)
{
    await(catalog().reloadAll());
    open();
    // The selection keeps click order (c3, c1, c4), not table order, and both copying and moving
    // follow it.
    EXPECT_EQ(screen->navBar()->config().subtitle, "4 of 4 shown");
    for (const char* id : {"c3", "c1", "c4"})
        ctrlClick(id);
    EXPECT_EQ(screen->selection().keys(), QStringList({"c3", "c1", "c4"}));
    EXPECT_EQ(screen->detail()->objectName(), "channel-summary");

    // c1 is already selected, so the right-click keeps all three rather than replacing them.
    rightClickRow("c1");
    EXPECT_EQ(menuLabels(), QStringList({"Copy id", "-", "Move to " + isolate("News"), "Move to " + isolate("Tiny"), "Remove from bundle"}));
    chooseMenuItem(openMenu(window.navigator), "Copy id");
    pumpEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "c3\nc1\nc4");

    replies.hold("assignChannel");
    rightClickRow("c1");
    chooseMenuItem(openMenu(window.navigator), "Move to " + isolate("News"));
    // Moving into News hands out LCNs from 100 in selection order: c3 gets 100, c1 101 and c4 102.
    int expected = 100;
    for (const char* id : {"c3", "c1", "c4"}) {
        // `made` is the number of calls already answered, so each wait is for one call more than
        // that.
        const int made = expected - 100;
        ASSERT_TRUE(waitUntil([&] { return session().count("assignChannel") > made; }));
        FakeCall& call = session().next("assignChannel");
        const auto& sent = call.requestAs<cv1::AssignChannelRequest>();
        EXPECT_EQ(sent.channel_id(), id);
        EXPECT_EQ(sent.bundle_id(), "b1");
        cv1::Channel done = channel(id, id, sent.lcn(), "b1");
        done.set_version(2);
        EXPECT_EQ(sent.lcn(), expected++);
        call.reply(done);
    }
}

TEST_F(ChannelsScreenTest, AMoveIntoARangeThatFillsPartwayShowsOneErrorAndKeepsTheEarlierChannels)
{
    await(catalog().reloadAll());
    open();
    for (const char* id : {"c3", "c1", "c4"})
        ctrlClick(id);
    replies.hold("assignChannel");
    rightClickRow("c1");
    chooseMenuItem(openMenu(window.navigator), "Move to " + isolate("Tiny"));
    // Tiny holds 200 and 201: the first two fit, the third does not.
    const std::pair<const char*, int> placed[] = {{"c3", 200}, {"c1", 201}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(waitUntil([&] { return session().count("assignChannel") > i; }));
        FakeCall& call = session().next("assignChannel");
        const auto& sent = call.requestAs<cv1::AssignChannelRequest>();
        EXPECT_EQ(sent.channel_id(), placed[i].first);
        EXPECT_EQ(sent.lcn(), placed[i].second);
        cv1::Channel done = channel(placed[i].first, placed[i].first, placed[i].second, "b2");
        done.set_version(2);
        call.reply(done);
    }
    VelmoraDialogPanel* dialog = waitForDialog(window.navigator);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogText(dialog, "dialog-title"), "Something went wrong");
    EXPECT_EQ(dialogText(dialog, "dialog-message"), rangeFullMessage(*catalog().bundleById("b2")));
    pressDialogButton(dialog, "OK");
    pumpEvents();
    // Pressing OK must not bring up another dialog for the same failed move.
    EXPECT_EQ(topDialog(window.navigator), nullptr) << "a second dialog";
    EXPECT_EQ(session().count("assignChannel"), 2);
    // The channels already placed keep their new bundle and LCN, and c4 stays unbundled.
    for (const auto& [id, lcn] : placed) {
        EXPECT_EQ(catalog().channelById(id)->bundle_id(), "b2") << id;
        EXPECT_EQ(catalog().channelById(id)->lcn(), lcn) << id;
    }
    EXPECT_EQ(catalog().channelById("c4")->bundle_id(), "");
}

TEST_F(ChannelsScreenTest, SummaryIsMadeAgainOnlyWhenWhatItShowsChanges)
{
    await(catalog().reloadAll());
    open();
    ctrlClick("c2");
    ctrlClick("c1");
    QPointer<QWidget> summary = screen->detail();
    EXPECT_EQ(namesShown(), QStringList({isolate("Name c2"), isolate("Name c1")}));
    // A search that hides both keeps the summary and its buttons as they are.
    QTest::keyClicks(screen->searchField()->lineEdit(), "c4");
    pumpEvents();
    ASSERT_EQ(screen->table()->shownKeys(), QStringList({"c4"}));
    EXPECT_EQ(screen->detail(), summary.data());
    ASSERT_TRUE(bundleButtonsShown().contains("summary-bundle-b1"));

    struct Change {
        const char* what;
        std::function<void()> apply;
        QStringList names;
        QStringList buttons;
    };
    // Emptying c1's name makes the summary show its id and adds a b1 button. Dropping b1 from the
    // server's bundles leaves only the b2 button. Each change must build a new summary widget.
    const Change changes[] = {
        {"renamed", [&] { renameOnServer("c1", ""); }, {isolate("Name c2"), isolate("c1")}, {"summary-bundle-b1", "summary-bundle-b2"}},
        {"bundle gone",
         [&] {
             cv1::ListBundlesResponse bundles;
             *bundles.add_bundles() = bundle("b2", "Tiny", 200, 201);
             replies.set("listBundles", bundles);
         },
         {isolate("Name c2"), isolate("c1")},
         {"summary-bundle-b2"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        await(catalog().reloadAll());
        pumpEvents();
        EXPECT_NE(screen->detail(), summary.data());
        summary = screen->detail();
        EXPECT_EQ(namesShown(), change.names);
        EXPECT_EQ(bundleButtonsShown(), change.buttons);
    }
}

// Thousands of selected channels: the names line holds, in selection order,
// as many names as it shows at any width and then a "…"; a change to a
// channel past them leaves the summary as it is.
TEST_F(ChannelsScreenTest, SummaryOfThousandsHoldsTheNamesItCanShow)
{
    constexpr int count = 3000;
    served.clear_channels();
    for (int i = 0; i < count; ++i) {
        const std::string id = "m" + std::to_string(i);
        *served.add_channels() = channel(id.c_str(), ("Name " + id).c_str(), 0, "", i + 1);
    }
    served.set_total(count);
    replies.set("listChannels", served);
    await(catalog().reloadAll());
    open();
    screen->table()->setFocus();
    // Control-A selects all 3000 rows; the title gives the formatted count.
    QTest::keyClick(screen->table(), Qt::Key_A, Qt::ControlModifier);
    pumpEvents();
    ASSERT_EQ(screen->selection().size(), count);
    ASSERT_EQ(screen->detail()->objectName(), "channel-summary");
    EXPECT_EQ(screen->detail()->findChild<VelmoraNavBar*>()->config().title, formatCount(count) + " channels selected");
    auto* line = screen->detail()->findChild<ClampedLabel*>("summary-names");
    ASSERT_NE(line, nullptr);
    const QStringList names = namesShown();
    ASSERT_GT(names.size(), 1);
    EXPECT_EQ(names.last(), QString(QChar(0x2026)));
    EXPECT_LT(names.size(), count) << "every name is held";
    // The ellipsis and its ", " separator (1 + 2 characters) are removed from the length. The
    // remaining text must be longer than the label can show at its line limit, so the line never
    // runs short at any width.
    EXPECT_GT(line->text().size() - names.last().size() - 2, ClampedLabel::mostShown(line->maxLines()));
    // The names before the ellipsis are m0, m1 and so on, in selection order.
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        ASSERT_EQ(names[i], isolate(QStringLiteral("Name m%1").arg(i))) << i;

    QPointer<QWidget> summary = screen->detail();
    const std::string past = "m" + std::to_string(count - 1);
    // m2999 is past the names held, so renaming it keeps the summary; renaming m0, the first name,
    // rebuilds it.
    renameOnServer(past.c_str(), "Renamed");
    await(catalog().reloadAll());
    pumpEvents();
    EXPECT_EQ(screen->detail(), summary.data()) << "a name it does not show changed";
    renameOnServer("m0", "Renamed");
    await(catalog().reloadAll());
    pumpEvents();
    EXPECT_NE(screen->detail(), summary.data());
    EXPECT_EQ(namesShown().value(0), isolate("Renamed"));
}

// The summary's buttons are kept from one summary to the next: they must
// act on the channels the summary shows now, in their order.
TEST_F(ChannelsScreenTest, SummaryButtonsActOnTheSelectionShownNow)
{
    struct Case {
        const char* button;
        const char* bundle;
        int firstLcn;
    };
    // The second case is the remove button: it sends an empty bundle id and LCN 0 for every
    // channel, with no numbering.
    const Case cases[] = {{"summary-bundle-b1", "b1", 100}, {"summary-remove", "", 0}};
    await(catalog().reloadAll());
    open();
    replies.hold("assignChannel");
    // `made` counts assignChannel calls across both cases, since the session's count never resets.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ctrlClick("c1");
        ctrlClick("c2");
        ASSERT_EQ(screen->detail()->objectName(), "channel-summary");
        // One channel alone (its editor), then a summary of two others.
        QTest::mouseClick(screen->table()->viewport(), Qt::LeftButton, {},
                          screen->table()->viewport()->mapFrom(screen->table(), screen->table()->rowRect("c4").center()));
        pumpEvents();
        ASSERT_NE(screen->detail()->objectName(), "channel-summary");
        ctrlClick("c3");
        ASSERT_EQ(screen->detail()->objectName(), "channel-summary");
        VelmoraButtonFlow* buttons = summaryButtons();
        ASSERT_NE(buttons, nullptr);
        const QRect button = buttons->entryRect(buttons->indexOf(c.button));
        ASSERT_FALSE(button.isEmpty());
        ASSERT_TRUE(buttons->isVisible());
        // The whole button rectangle must lie in the visible region, so the click lands on what is
        // painted.
        EXPECT_EQ(buttons->visibleRegion().intersected(button), QRegion(button)) << "laid out where it shows";
        QTest::mouseClick(buttons, Qt::LeftButton, {}, button.center());
        int lcn = c.firstLcn;
        // For b1 the LCNs go 100 then 101; for the remove case `lcn` stays 0 and is not increased.
        for (const char* id : {"c4", "c3"}) {
            ASSERT_TRUE(waitUntil([&] { return session().count("assignChannel") > made; }));
            ++made;
            FakeCall& call = session().next("assignChannel");
            const auto& sent = call.requestAs<cv1::AssignChannelRequest>();
            EXPECT_EQ(sent.channel_id(), id);
            EXPECT_EQ(sent.bundle_id(), c.bundle);
            EXPECT_EQ(sent.lcn(), lcn);
            cv1::Channel done = channel(id, id, sent.lcn(), c.bundle);
            // The reply's version is one above the store's current one, so the store accepts it.
            done.set_version(catalog().channelById(id)->version() + 1);
            call.reply(done);
            if (lcn > 0)
                ++lcn;
        }
        pumpEvents();
        // Back to no selection for the next case.
        ctrlClick("c4");
        ctrlClick("c3");
    }
    EXPECT_EQ(session().count("assignChannel"), made);
}

// The summary paints its buttons: a tool still finds each bundle by name
// and presses it, and Tab and the arrows stop at each as at a button.
TEST_F(ChannelsScreenTest, ToolsAndTheKeyboardReachEverySummaryButton)
{
    await(catalog().reloadAll());
    open();
    ctrlClick("c1");
    ctrlClick("c2");
    VelmoraButtonFlow* buttons = summaryButtons();
    ASSERT_NE(buttons, nullptr);
    const AccessibleWalk walk = walkAccessible(window.window.get());
    EXPECT_TRUE(walk.problems.isEmpty()) << walk.problems.join("\n").toStdString();
    // The walk lists named entries as the accessible role in hex followed by the name, so each
    // button must appear with the Button role.
    for (const QString& name : {QStringLiteral("News"), QStringLiteral("Tiny"), QStringLiteral("Remove from bundle")})
        EXPECT_TRUE(walk.named.contains(QStringLiteral("0x%1 ").arg(int(QAccessible::Button), 0, 16) + name))
            << name.toStdString();

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(buttons);
    const auto focusedButton = [&] {
        QAccessibleInterface* child = buttons->hasFocus() ? group->focusChild() : nullptr;
        return child ? child->text(velmoraIdentifierText) : QStringLiteral("(left the buttons)");
    };
    buttons->setFocus(Qt::TabFocusReason);
    QStringList reached{focusedButton()};
    // Focus enters at b1. Tab and Right each step one button, Left steps back and Down acts as
    // Right. Tab from the last button leaves the group.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Tab}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        reached << focusedButton();
    }
    EXPECT_EQ(reached, QStringList({"summary-bundle-b1", "summary-bundle-b2", "summary-remove", "summary-bundle-b2",
                                    "summary-remove", "(left the buttons)"}));

    replies.hold("assignChannel");
    QAccessibleInterface* tiny = group->child(buttons->indexOf("summary-bundle-b2"));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->text(QAccessible::Name), "Tiny");
    // Pressing through the accessibility action interface moves the selection; c1 comes first
    // because it was clicked first.
    tiny->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return session().count("assignChannel") > 0; }));
    const auto& sent = session().next("assignChannel").requestAs<cv1::AssignChannelRequest>();
    EXPECT_EQ(sent.channel_id(), "c1");
    EXPECT_EQ(sent.bundle_id(), "b2");
}

// A keystroke that keeps the rows leaves the table unpainted; a new label
// of a bundle reaches its cells although the rows stay the same.
TEST_F(ChannelsScreenTest, TheTableIsGivenRowsAgainOnlyWhenWhatItShowsChanged)
{
    served.mutable_channels(0)->set_bundle_id("b1");
    replies.set("listChannels", served);
    await(catalog().reloadAll());
    open();
    const auto bundleCell = [&] {
        const int c1 = int(screen->table()->shownKeys().indexOf("c1"));
        // Column 3 is the bundle column; c1 is the only channel in b1.
        return screen->table()->cell(c1, 3).text;
    };
    ASSERT_EQ(bundleCell(), isolate("News"));
    {
        PaintCount painted(screen->table()->viewport());
        // "c" matches every channel id, so the rows stay the same and the viewport is never
        // repainted; adding "3" narrows the rows to c3, and only then is it painted.
        QTest::keyClicks(screen->searchField()->lineEdit(), "c");
        pumpEvents();
        EXPECT_EQ(screen->table()->shownKeys(), QStringList({"c1", "c2", "c3", "c4"}));
        EXPECT_EQ(painted.paints, 0) << "every row still matches";
        QTest::keyClicks(screen->searchField()->lineEdit(), "3");
        pumpEvents();
        EXPECT_EQ(screen->table()->shownKeys(), QStringList({"c3"}));
        EXPECT_GT(painted.paints, 0);
    }
    screen->searchField()->lineEdit()->clear();
    // The store's filter text is cleared as well as the search box, so all four rows come back.
    catalog().setFilters({.text = QString()});
    // Renamed here: the store loads the bundles again, not the channels.
    const quint64 channelsRevision = catalog().channelsRevision();
    const cv1::Bundle renamed = bundle("b1", "World", 100, 0);
    cv1::ListBundlesResponse bundles;
    *bundles.add_bundles() = renamed;
    replies.set("updateBundle", renamed);
    replies.set("listBundles", bundles);
    // Saving the bundle makes the store reload only the bundles, so the channels revision stays
    // the same. The table must still pick up the new label for c1's cell.
    await(catalog().saveBundle(renamed, false));
    pumpEvents();
    ASSERT_EQ(catalog().channelsRevision(), channelsRevision);
    EXPECT_EQ(screen->table()->shownKeys(), QStringList({"c1", "c2", "c3", "c4"}));
    EXPECT_EQ(bundleCell(), isolate("World"));
}

TEST_F(ChannelsScreenTest, RightClickOnAnUnselectedRowActsOnItAlone)
{
    await(catalog().reloadAll());
    open();
    for (const char* id : {"c1", "c2", "c3"})
        ctrlClick(id);
    // c4 is not among the three selected rows, so the right-click replaces the selection with c4
    // alone, and Copy id copies only it.
    rightClickRow("c4");
    EXPECT_EQ(screen->selection().keys(), QStringList({"c4"}));
    chooseMenuItem(openMenu(window.navigator), "Copy id");
    pumpEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "c4");
}

TEST_F(ChannelsScreenTest, PendingChannelClearsTheFiltersBeforeAndAfterTheFirstLoad)
{
    for (bool loadedFirst : {true, false}) {
        SCOPED_TRACE(loadedFirst);
        delete screen;
        if (loadedFirst)
            await(catalog().reloadAll());
        // The filters are set to "name c1" and Free, which would hide c4; opening it as the
        // pending object must clear them.
        catalog().setFilters({.text = QStringLiteral("name c1"), .carriage = cv1::CARRIAGE_CLASS_FREE});
        navigation.openObject(QStringLiteral("channel"), QStringLiteral("c4"));
        open();
        // The search box is empty at once, even when the list has not loaded yet.
        EXPECT_TRUE(screen->searchField()->lineEdit()->text().isEmpty());
        if (!loadedFirst)
            await(catalog().reloadAll());
        // The store's filters are cleared in both orders: the text is empty and the carriage is
        // unset.
        ASSERT_TRUE(waitUntil([&] { return catalog().text().isEmpty() && !catalog().carriage(); }));
        pumpEvents();
        EXPECT_EQ(screen->selection().keys(), QStringList({"c4"}));
        EXPECT_TRUE(screen->table()->shownKeys().contains("c4"));
    }
}

TEST_F(ChannelsScreenTest, APendingChannelIsSelectedAndScrolledIntoViewBeforeAndAfterTheFirstLoad)
{
    // Far below the rows the table shows at first.
    served.clear_channels();
    for (int i = 1; i <= 300; ++i) {
        const std::string id = "c" + std::to_string(i);
        *served.add_channels() = channel(id.c_str(), ("Name " + id).c_str(), 0, "", i);
    }
    served.set_total(300);
    replies.set("listChannels", served);
    for (bool loadedFirst : {false, true}) {
        SCOPED_TRACE(loadedFirst ? "the list was there first" : "the list arrives after the screen opens");
        delete screen;
        navigation.openObject(QStringLiteral("channel"), QStringLiteral("c250"));
        if (loadedFirst)
            await(catalog().reloadAll());
        open();
        if (!loadedFirst)
            await(catalog().reloadAll());
        pumpEvents();
        VelmoraTableView* table = screen->table();
        EXPECT_EQ(table->core().selection().keys(), QStringList({"c250"}));
        const QRect row = table->rowRect("c250");
        ASSERT_FALSE(row.isEmpty());
        const QRect shown = table->viewport()->geometry();
        // The pending row must be both selected and scrolled fully inside the viewport, whether
        // the list loaded before the screen opened or after.
        EXPECT_TRUE(shown.contains(row)) << "row at y " << row.y() << ", the rows shown end at y " << shown.bottom();
    }
}

TEST_F(ChannelsScreenTest, FilterBarNarrowsTheListAndItsAnyChoicesShowEveryChannel)
{
    // c1 is moved into b1 so the bundle filter has one match.
    served.mutable_channels(0)->set_bundle_id("b1");
    replies.set("listChannels", served);
    await(catalog().reloadAll());
    open();
    const auto choose = [&](const char* select, const QString& label) {
        screen->findChild<VelmoraSelectControl*>(select)->openMenu();
        chooseMenuItem(openMenu(window.navigator), label);
        pumpEvents();
    };
    const auto shown = [&] { return screen->table()->shownKeys(); };

    struct Step {
        const char* select;
        QString label;
        QStringList expected;
    };
    // "Any" clears a filter: the channels with no carriage class (or no
    // bundle) are listed again, not only those whose field is unset.
    for (const Step& step : {Step{"filter-carriage", "Pay", {"c4"}},
                             Step{"filter-carriage", "Any", {"c1", "c2", "c3", "c4"}},
                             Step{"filter-bundle", isolate("News"), {"c1"}},
                             Step{"filter-bundle", "Any", {"c1", "c2", "c3", "c4"}}}) {
        SCOPED_TRACE(std::string(step.select) + " " + step.label.toStdString());
        choose(step.select, step.label);
        EXPECT_EQ(shown(), step.expected);
    }
    // After "Any", no carriage filter is stored at all.
    EXPECT_FALSE(catalog().carriage().has_value());

    // "Unbundled only" contradicts any bundle: the bundle filter is off
    // while it is on, and on again after.
    auto* bundleFilter = screen->findChild<VelmoraSelectControl*>("filter-bundle");
    auto* unbundled = screen->findChild<VelmoraSwitch*>("filter-unbundled");
    const auto flip = [&] {
        QTest::mouseClick(unbundled, Qt::LeftButton, {}, unbundled->switchRect().center());
        pumpEvents();
    };
    // With the switch on, c1 (in b1) is hidden. The bundle select is disabled, and opening its
    // menu shows nothing.
    flip();
    EXPECT_EQ(shown(), QStringList({"c2", "c3", "c4"}));
    EXPECT_FALSE(bundleFilter->isSelectEnabled());
    bundleFilter->openMenu();
    EXPECT_EQ(openMenu(window.navigator), nullptr);
    flip();
    EXPECT_TRUE(bundleFilter->isSelectEnabled());
    EXPECT_EQ(shown().size(), 4);
}

TEST_F(ChannelsScreenTest, SearchBoxShowsTheStoredText)
{
    await(catalog().reloadAll());
    catalog().setFilters({.text = QStringLiteral("c2")});
    open();
    // The stored filter text is put in the search box on open and already narrows the list to one
    // of four.
    EXPECT_EQ(screen->searchField()->lineEdit()->text(), "c2");
    EXPECT_EQ(screen->navBar()->config().subtitle, "1 of 4 shown");
    // The search command moves focus to the search box.
    commands.run(Cmd::search);
    pumpEvents();
    EXPECT_TRUE(screen->searchField()->lineEdit()->hasFocus());
}

TEST_F(ChannelsScreenTest, TabGoesFromTheSearchThroughEveryFilterToTheTable)
{
    await(catalog().reloadAll());
    open();
    commands.run(Cmd::search);
    pumpEvents();
    QStringList reached;
    for (int i = 0; i < 5; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Some controls take focus on an unnamed inner widget, so its parent's name is used
        // instead.
        reached << (focused->objectName().isEmpty() && focused->parentWidget() ? focused->parentWidget()->objectName()
                                                                               : focused->objectName());
    }
    // Only the first four stops are checked: the refresh button, then the three filters in order.
    EXPECT_EQ(reached.mid(0, 4), QStringList({"channel-refresh", "filter-carriage", "filter-bundle", "filter-unbundled"}));

    // Operated from the keyboard: Space opens the carriage choices.
    auto* carriage = screen->findChild<QWidget*>("filter-carriage");
    carriage->setFocus(Qt::TabFocusReason);
    // Space on the focused carriage select opens its menu.
    QTest::keyClick(carriage, Qt::Key_Space);
    EXPECT_NE(openMenu(window.navigator), nullptr);
}

TEST_F(ChannelsScreenTest, SelectionVanishingOnReloadEmptiesTheDetail)
{
    await(catalog().reloadAll());
    open();
    ctrlClick("c2");
    EXPECT_NE(screen->detail()->objectName(), "channel-summary");
    cv1::ListChannelsResponse fewer;
    *fewer.add_channels() = channel("c1", "Name c1", 0, "", 1);
    fewer.set_total(1);
    // c2 is no longer in the server's list, so after the reload the detail falls back to the empty
    // panel.
    replies.set("listChannels", fewer);
    await(catalog().reloadAll());
    pumpEvents();
    auto* empty = qobject_cast<VelmoraEmpty*>(screen->detail());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->config().message, "Select a channel to see and edit it");
}

class ViewerChannelsTest : public ChannelsScreenTest {
protected:
    void SetUp() override
    {
        // Only the viewer role is granted, and it is set before the base SetUp reads it.
        roles = {cv1::ROLE_VIEWER};
        ChannelsScreenTest::SetUp();
    }
};

TEST_F(ViewerChannelsTest, ViewerGetsCopyOnlyAndTheRefusal)
{
    await(catalog().reloadAll());
    open();
    ctrlClick("c1");
    ctrlClick("c2");
    rightClickRow("c2");
    // Only Copy id is offered; no bundle moves appear.
    EXPECT_EQ(menuLabels(), QStringList({"Copy id"}));
    QStringList texts;
    for (VelmoraLabel* label : screen->detail()->findChildren<VelmoraLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Your role cannot change bundles.")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("2 channels selected")) << texts.join("|").toStdString();
    // The summary still shows the count, but it gives the refusal instead of any bundle button.
    EXPECT_EQ(summaryButtons(), nullptr) << "no bundle button is offered";
}

} // namespace
} // namespace quillane::test
