// The shell and its footer on the real widgets: sidebar entries and their
// count badges, the section's screen, the owner-only users section, the
// focus that follows the chosen section, and the footer's status, user and
// roles.

#include "ConsoleAppFixture.h"

#include "console/ui/Footer.h"
#include "console/ui/SectionScreens.h"
#include "console/ui/bundles/BoardColumn.h"
#include "console/ui/bundles/BundlesScreen.h"
#include "console/ui/channels/ChannelsScreen.h"
#include "console/ui/widgets/DialogProbe.h"
#include "kit/Navigator.h"
#include "kit/Sheet.h"
#include "kit/Sidebar.h"
#include "kit/SplitView.h"
#include "kit/Table.h"

using namespace quillane;
using namespace quillane::test;

namespace {

class ShellTest : public ConsoleAppFixture {
protected:
    // A signed-in console whose catalogue answers with 3 channels,
    // 2 bundles and 1 package.
    void signedInAs(std::initializer_list<cv1::Role> roles)
    {
        // Every reply is registered before show(), so the restore's whoAmI and the first catalogue
        // loads find their answers; the list sizes 3, 2 and 1 are the badge texts the tests later
        // expect.
        cv1::WhoAmIResponse me;
        *me.mutable_user() = userNamed("ana", roles);
        replies.set("whoAmI", me);
        cv1::ListChannelsResponse channels;
        // Ids ch-0, ch-1 and ch-2: three channels, hence the "3" badge.
        for (int i = 0; i < 3; ++i)
            channels.add_channels()->set_id("ch-" + std::to_string(i));
        replies.set("listChannels", channels);
        cv1::ListBundlesResponse bundles;
        bundles.add_bundles()->set_id("b-1");
        bundles.add_bundles()->set_id("b-2");
        replies.set("listBundles", bundles);
        cv1::ListPackagesResponse packages;
        packages.add_packages()->set_id("p-1");
        replies.set("listPackages", packages);
        // The kept session makes show() go through the restore's whoAmI rather than the sign-in
        // screen.
        keep({"ana", "tok-saved", false});
        show();
        // ASSERT_EQ inside a void helper only returns from the helper, so a test calling it goes
        // on after a failed sign-in and its later checks fail too.
        ASSERT_EQ(page(), RootPage::shell);
    }

    // Reads the entries from the config the sidebar was built with, in its order, not from the row
    // widgets.
    QStringList entryIds() const
    {
        QStringList ids;
        for (const VelmoraSidebarItem& item : shell()->sidebar()->config().items)
            ids << item.id;
        return ids;
    }
    QString badgeOf(const QString& id) const
    {
        for (const VelmoraSidebarItem& item : shell()->sidebar()->config().items) {
            if (item.id == id)
                return item.badge;
        }
        // Differs from the empty badge, so a missing entry fails an EXPECT_EQ against "" instead
        // of passing it.
        return "(no entry)";
    }
};

TEST_F(ShellTest, BadgesAppearOnTheFirstLoadWithoutNavigation)
{
    // Before feedReady no list has arrived, so the counted entries carry empty badges rather than
    // a count.
    signedInAs({cv1::ROLE_OWNER});
    EXPECT_EQ(entryIds(), QStringList({"channels", "bundles", "packages", "publish", "audit", "users"}));
    // Audit and users carry no count, so only these four are checked.
    for (const char* id : {"channels", "bundles", "packages", "publish"})
        EXPECT_EQ(badgeOf(id), "") << id;

    // The badges fill as soon as the feed is ready, with no click in the sidebar, and channels
    // stays the selected entry.
    feedReady();
    EXPECT_EQ(badgeOf("channels"), "3");
    EXPECT_EQ(badgeOf("bundles"), "2");
    EXPECT_EQ(badgeOf("packages"), "1");
    // Publish keeps an empty badge even once the feed is ready.
    EXPECT_EQ(badgeOf("publish"), "");
    EXPECT_EQ(shell()->sidebar()->config().selectedId, "channels");
}

TEST_F(ShellTest, BadgesCountTheFullListsNotTheFilteredOnes)
{
    signedInAs({cv1::ROLE_OWNER});
    feedReady();
    // A text that matches none of the ids empties the filtered list, while the full list of 3
    // still feeds the badge.
    app->scope()->catalog().setFilters({.text = "no channel matches this"});
    settle();
    EXPECT_TRUE(app->scope()->catalog().filtered().empty());
    EXPECT_EQ(badgeOf("channels"), "3");
}

TEST_F(ShellTest, WithoutTheOwnerRoleThereIsNoUsersEntryAndNoUsersScreen)
{
    signedInAs({cv1::ROLE_CATALOGUE});
    EXPECT_EQ(entryIds(), QStringList({"channels", "bundles", "packages", "publish", "audit"}));
    // Left on the users section by an owner's session: moved to channels.
    app->navigation()->go(Section::users);
    settle();
    // The navigation state itself is moved, not only the screen shown.
    EXPECT_EQ(app->navigation()->section(), Section::channels);
    EXPECT_EQ(shell()->screenSection(), Section::channels);
}

TEST_F(ShellTest, ASectionChangeMakesANewScreenAndOtherNotificationsKeepIt)
{
    signedInAs({cv1::ROLE_OWNER});
    // A QPointer turns null when its widget is deleted, which is how the test later sees the old
    // screen go.
    QPointer<QWidget> channels = shell()->screen();
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels->objectName(), "screen-channels");
    // The screen binds a command as a screen does, and unbinds it when it goes.
    AppCommands* commands = app->commands();
    commands->bind(Cmd::refresh, channels.data(), [] {});
    // The raw owner is captured at connect time so unbind receives the same owner that bind used.
    QObject::connect(channels, &QObject::destroyed, commands, [commands, owner = channels.data()] {
        commands->unbind(Cmd::refresh, owner);
    });
    settle();
    // A command bound by the screen is what enables the refresh action in the menu bar.
    EXPECT_TRUE(menuBar().action(MenuCommand::refresh)->isEnabled());

    feedReady(); // the catalogue notifies
    app->navigation()->toggleSidebar();
    settle();
    // Neither the catalogue's notification nor the sidebar toggle replaces the screen: the very
    // same widget stays.
    EXPECT_EQ(shell()->screen(), channels.data());
    EXPECT_FALSE(shell()->splitView()->config().showSidebar);

    // Choosing another entry makes a new screen for bundles and deletes the channels one.
    click(shell()->sidebar()->row("bundles"));
    settle();
    EXPECT_FALSE(channels) << "the old screen is deleted";
    EXPECT_EQ(shell()->screen()->objectName(), "screen-bundles");
    EXPECT_EQ(shell()->sidebar()->config().selectedId, "bundles");
    // The old screen's binding went with it; the bundles screen holds its own.
    ASSERT_TRUE(commands->has(Cmd::refresh));
    // With the bundles screen's own binding removed nothing holds refresh any more, which shows
    // that the old screen's binding was already gone; the menu action turns disabled.
    commands->unbind(Cmd::refresh, shell()->screen());
    settle();
    EXPECT_FALSE(commands->has(Cmd::refresh));
    EXPECT_FALSE(menuBar().action(MenuCommand::refresh)->isEnabled());
}

TEST_F(ShellTest, TheFocusOfALeftScreenGoesToTheEntryChosen)
{
    signedInAs({cv1::ROLE_OWNER});
    feedReady();
    // The focus is put inside the channels screen so that the screen being left is the one holding
    // it.
    auto* table = shell()->screen()->findChild<VelmoraTableView*>();
    ASSERT_TRUE(table);
    table->setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), table);

    // The click replaces the screen that held the focus; the focus has to land on the clicked row.
    click(shell()->sidebar()->row("packages"));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), shell()->sidebar()->row("packages"))
        << "not the sidebar's first entry, which hiding the screen would pick";
}

// Every way the chosen section changes, from the bundles section chosen by
// keyboard (its entry holds the focus): the focus ends on the entry chosen,
// never on the bundles entry, where Space would go back. Pages fade out as
// in the console, so a sheet that goes with the screen gives the focus back
// after the section changed.
enum class Path { shortcut, sheetClosed, saveInQuestion, discardInQuestion, screenSendsElsewhere };

// name labels the case in test names and messages; chosen is the section the path has to end on.
struct FocusCase {
    const char* name;
    Path path;
    Section chosen;
};

// Prints only the name, so a failing case is shown by its label rather than as raw bytes.
void PrintTo(const FocusCase& c, std::ostream* out)
{
    *out << c.name;
}

class SectionFocusTest : public ConsoleAppFixture, public ::testing::WithParamInterface<FocusCase> {
protected:
    void SetUp() override
    {
        cv1::ListChannelsResponse channels;
        channels.add_channels()->set_id("c1");
        // The one channel c1 is the object the screenSendsElsewhere path opens.
        showOwnerWithNews(channels);

        VelmoraSidebarRow* bundlesEntry = entry(Section::bundles);
        bundlesEntry->setFocus(Qt::TabFocusReason);
        // Space on the focused bundles entry chooses it by keyboard, so the entry keeps the focus:
        // the state every path starts from.
        QTest::keyClick(bundlesEntry, Qt::Key_Space);
        settle();
        ASSERT_EQ(shell()->screenSection(), Section::bundles);
        ASSERT_EQ(QApplication::focusWidget(), bundlesEntry);
        // From here on pages fade for transitionMs, so the waits below see routes close and give
        // the focus back.
        VelmoraRoute::setTransitionOverride(transitionMs);
    }

    static constexpr int transitionMs = 20;

    VelmoraSidebarRow* entry(Section section) const { return shell()->sidebar()->row(sectionName(section)); }

    // Opens the sheet of bundle b1 from the board, as a click on its column does.
    VelmoraSheet* openSheet()
    {
        auto* screen = qobject_cast<BundlesScreen*>(shell()->screen());
        // Returns null instead of asserting, because an ASSERT cannot be used in a function that
        // returns a value; callers assert on the result.
        if (!screen || !screen->column("b1"))
            return nullptr;
        // Calls the column's edit callback directly, as a click on the column would.
        screen->column("b1")->config().onEdit();
        return waitForSheet();
    }

    VelmoraSheet* waitForSheet() const
    {
        VelmoraSheet* sheet = nullptr;
        waitUntil([&] {
            VelmoraRoute* top = app->navigator()->top();
            // A closing route is skipped, so a sheet that is still fading out is never taken for
            // the new one.
            sheet = top && !top->isClosing() ? qobject_cast<VelmoraSheet*>(top->view()) : nullptr;
            // The sheet counts only once its fade-in is complete, at progress 1.0.
            return sheet && top->transitionProgress() == 1.0;
        });
        return sheet;
    }

    void answer(const QString& button)
    {
        VelmoraDialogPanel* question = waitForDialog(app->navigator());
        ASSERT_NE(question, nullptr);
        // The question's page must be fully shown before its button is pressed.
        waitUntil([&] { return app->navigator()->top()->transitionProgress() == 1.0; });
        pressDialogButton(question, button);
    }

    void takePath(Path path)
    {
        // The shortcut is Ctrl with Key_1 plus the section's value: a section whose value is 3
        // gives Ctrl+4.
        const QKeyCombination keyOfChosen(Qt::ControlModifier, Qt::Key(Qt::Key_1 + int(GetParam().chosen)));
        switch (path) {
        case Path::shortcut:
            press(keyOfChosen);
            break;
        case Path::sheetClosed:
            // The sheet belongs to the bundles screen, so the section change closes it along with
            // the screen, and its fade ends after the change.
            ASSERT_NE(openSheet(), nullptr);
            press(keyOfChosen);
            break;
        case Path::saveInQuestion:
        case Path::discardInQuestion: {
            VelmoraSheet* sheet = openSheet();
            ASSERT_NE(sheet, nullptr);
            auto* label = sheet->findChild<VelmoraTextField*>("bundle-label");
            ASSERT_NE(label, nullptr);
            label->lineEdit()->selectAll();
            // The typed label makes the sheet's edits unsaved, so the shortcut brings up the save
            // question instead of leaving at once.
            type(label, "News edited");
            press(keyOfChosen);
            answer(path == Path::saveInQuestion ? "Save" : "Don't Save");
            break;
        }
        case Path::screenSendsElsewhere: {
            auto* newBundle = shell()->screen()->findChild<VelmoraButton*>("bundle-new");
            ASSERT_NE(newBundle, nullptr);
            // The focus sits on a button inside the screen, not on the entry, and opening c1 moves
            // to the channels section.
            newBundle->setFocus(Qt::TabFocusReason);
            app->navigation()->openObject(u"channel", "c1");
            break;
        }
        }
        // Until every page has faded out and given the focus back.
        ASSERT_TRUE(waitUntil([&] { return app->navigator()->routes().isEmpty(); }));
        // Lets the events queued by the last route's closing run before the checks.
        settle();
    }
};

TEST_P(SectionFocusTest, TheFocusFollowsTheChosenSection)
{
    const FocusCase& c = GetParam();
    takePath(c.path);
    ASSERT_EQ(shell()->screenSection(), c.chosen);
    EXPECT_NE(QApplication::focusWidget(), entry(Section::bundles)) << "left on the old entry";
    EXPECT_EQ(QApplication::focusWidget(), entry(c.chosen));
    // Only the Save path may reach the server, with exactly one updateBundle; every other path
    // sends none.
    EXPECT_EQ(session().count("updateBundle"), c.path == Path::saveInQuestion ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPath, SectionFocusTest,
    ::testing::Values(FocusCase{"shortcut", Path::shortcut, Section::publish},
                      FocusCase{"sheetClosedWithTheScreen", Path::sheetClosed, Section::channels},
                      FocusCase{"saveInTheQuestion", Path::saveInQuestion, Section::audit},
                      FocusCase{"dontSaveInTheQuestion", Path::discardInQuestion, Section::packages},
                      FocusCase{"aScreenSendsTheUserElsewhere", Path::screenSendsElsewhere, Section::channels}),
    [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, AChannelOpenedFromAnotherSectionIsSelectedAndInView)
{
    signedInAs({cv1::ROLE_OWNER});
    cv1::ListChannelsResponse channels;
    // 300 rows with row indexes 1 to 300 put ch-250 far down the table, so it can be in view only
    // if the table scrolled to it.
    for (int i = 1; i <= 300; ++i) {
        cv1::Channel* c = channels.add_channels();
        c->set_id("ch-" + std::to_string(i));
        c->mutable_technical()->set_row_index(i);
    }
    // Replaces the 3-channel reply set by signedInAs before the feed loads.
    replies.set("listChannels", channels);
    feedReady();
    app->navigation()->go(Section::publish);
    settle();

    // Opening from publish switches the section to channels and must select the single row asked
    // for.
    app->navigation()->openObject(u"channel", "ch-250");
    settle();
    auto* screen = qobject_cast<ChannelsScreen*>(shell()->screen());
    ASSERT_NE(screen, nullptr);
    VelmoraTableView* table = screen->table();
    EXPECT_EQ(table->core().selection().keys(), QStringList({"ch-250"}));
    const QRect row = table->rowRect("ch-250");
    // QRect::contains with a rectangle needs the whole row inside, not just part of it.
    EXPECT_TRUE(table->viewport()->geometry().contains(row)) << "row at y " << row.y();
}

TEST_F(ShellTest, SectionAndSidebarOutliveASignOut)
{
    signedInAs({cv1::ROLE_OWNER});
    // Both the section and the hidden sidebar have to survive the sign-out and the new sign-in
    // through the screen.
    app->navigation()->go(Section::audit);
    app->navigation()->toggleSidebar();
    await(controller->signOut());
    settle();
    signInThroughTheScreen("ana", "pw");
    ASSERT_EQ(page(), RootPage::shell);
    EXPECT_EQ(shell()->screenSection(), Section::audit);
    EXPECT_FALSE(shell()->splitView()->config().showSidebar);
}

TEST_F(ShellTest, PagesOpenedFromTheMenuBarOutliveASectionChangeAndGoWithTheSession)
{
    signedInAs({cv1::ROLE_OWNER});
    menuBar().action(MenuCommand::changePassword)->trigger();
    settle();
    // The change-password page is watched through a QPointer across the section change and the
    // sign-out.
    QPointer<VelmoraRoute> sheet = app->navigator()->top();
    ASSERT_NE(sheet, nullptr);

    menuBar().action(MenuCommand::goAudit)->trigger();
    settle();
    ASSERT_EQ(shell()->screenSection(), Section::audit);
    EXPECT_TRUE(sheet && !sheet->isClosing()) << "opened from the menu bar, not from the old screen";

    await(controller->signOut());
    settle();
    ASSERT_EQ(page(), RootPage::signIn);
    // A page that is gone or on its way out both count as no longer shown.
    EXPECT_TRUE(!sheet || sheet->isClosing()) << "nothing of the session stays over the sign-in page";
}

TEST_F(ShellTest, FooterFollowsTheFeedAndNamesTheUserAndRoles)
{
    signedInAs({cv1::ROLE_OWNER, cv1::ROLE_TENANT_VIEWER});
    Footer* footer = shell()->footer();
    const VelmoraPalette& palette = VelmoraTheme::of(footer);
    // Before the feed is ready the footer says Connecting with the warning colour; roles come in
    // the order the user carries them.
    EXPECT_EQ(footer->statusLabel()->text(), "Connecting");
    EXPECT_EQ(footer->dotColor(), palette.warning);
    EXPECT_EQ(footer->userLabel()->text(), "ana");
    EXPECT_EQ(footer->rolesLabel()->text(), "owner, tenant_viewer");

    feedReady();
    EXPECT_EQ(footer->statusLabel()->text(), "Live");
    EXPECT_EQ(footer->dotColor(), palette.success);

    // Ending the last watch stream with UNAVAILABLE brings the footer back to Connecting rather
    // than ending the session.
    session().watches().back()->finish(ApiError(grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (reset)."));
    settle();
    EXPECT_EQ(footer->statusLabel()->text(), "Connecting");
    EXPECT_EQ(footer->dotColor(), palette.warning);
}

TEST(FooterRoles, ProtocolNamesLowerCasedWithoutUnlistedNumbers)
{
    struct Case {
        // Plain ints, so a case can hold 977, a number with no name in the enum.
        std::vector<int> roles;
        QString text;
    };
    const Case cases[] = {
        {{}, ""},
        {{cv1::ROLE_OWNER, cv1::ROLE_ENGINEER}, "owner, engineer"},
        {{cv1::ROLE_ENGINEER, cv1::ROLE_OWNER}, "engineer, owner"},
        {{cv1::ROLE_TENANT_VIEWER}, "tenant_viewer"},
        {{cv1::ROLE_VIEWER, 977, cv1::ROLE_COMMERCIAL}, "viewer, commercial"},
    };
    for (const Case& c : cases) {
        cv1::User user;
        for (int role : c.roles)
            user.add_roles(static_cast<cv1::Role>(role));
        EXPECT_EQ(footerRolesText(user), c.text);
    }
}

} // namespace
