// The shell and its footer on the real widgets: sidebar entries and their
// count badges, the section's screen, the owner-only users section, and the
// footer's status, user and roles.

#include "ConsoleAppFixture.h"

#include "console/ui/Footer.h"
#include "console/ui/SectionScreens.h"
#include "kit/Navigator.h"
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
        cv1::WhoAmIResponse me;
        *me.mutable_user() = userNamed("ana", roles);
        replies.set("whoAmI", me);
        cv1::ListChannelsResponse channels;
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
        keep({"ana", "tok-saved", false});
        show();
        ASSERT_EQ(page(), RootPage::shell);
    }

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
        return "(no entry)";
    }
};

TEST_F(ShellTest, BadgesAppearOnTheFirstLoadWithoutNavigation)
{
    signedInAs({cv1::ROLE_OWNER});
    EXPECT_EQ(entryIds(), QStringList({"channels", "bundles", "packages", "publish", "audit", "users"}));
    for (const char* id : {"channels", "bundles", "packages", "publish"})
        EXPECT_EQ(badgeOf(id), "") << id;

    feedReady();
    EXPECT_EQ(badgeOf("channels"), "3");
    EXPECT_EQ(badgeOf("bundles"), "2");
    EXPECT_EQ(badgeOf("packages"), "1");
    EXPECT_EQ(badgeOf("publish"), "");
    EXPECT_EQ(shell()->sidebar()->config().selectedId, "channels");
}

TEST_F(ShellTest, BadgesCountTheFullListsNotTheFilteredOnes)
{
    signedInAs({cv1::ROLE_OWNER});
    feedReady();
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
    EXPECT_EQ(app->navigation()->section(), Section::channels);
    EXPECT_EQ(shell()->screenSection(), Section::channels);
}

TEST_F(ShellTest, ASectionChangeMakesANewScreenAndOtherNotificationsKeepIt)
{
    signedInAs({cv1::ROLE_OWNER});
    QPointer<QWidget> channels = shell()->screen();
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels->objectName(), "screen-channels");
    // The screen binds a command as a screen does, and unbinds it when it goes.
    AppCommands* commands = app->commands();
    commands->bind(Cmd::refresh, channels.data(), [] {});
    QObject::connect(channels, &QObject::destroyed, commands, [commands, owner = channels.data()] {
        commands->unbind(Cmd::refresh, owner);
    });
    settle();
    EXPECT_TRUE(menuBar().action(MenuCommand::refresh)->isEnabled());

    feedReady(); // the catalogue notifies
    app->navigation()->toggleSidebar();
    settle();
    EXPECT_EQ(shell()->screen(), channels.data());
    EXPECT_FALSE(shell()->splitView()->config().showSidebar);

    click(shell()->sidebar()->row("bundles"));
    settle();
    EXPECT_FALSE(channels) << "the old screen is deleted";
    EXPECT_EQ(shell()->screen()->objectName(), "screen-bundles");
    EXPECT_EQ(shell()->sidebar()->config().selectedId, "bundles");
    // The old screen's binding went with it; the bundles screen holds its own.
    ASSERT_TRUE(commands->has(Cmd::refresh));
    commands->unbind(Cmd::refresh, shell()->screen());
    settle();
    EXPECT_FALSE(commands->has(Cmd::refresh));
    EXPECT_FALSE(menuBar().action(MenuCommand::refresh)->isEnabled());
}

TEST_F(ShellTest, TheFocusOfALeftScreenGoesToTheEntryChosen)
{
    signedInAs({cv1::ROLE_OWNER});
    feedReady();
    auto* table = shell()->screen()->findChild<VelmoraTableView*>();
    ASSERT_TRUE(table);
    table->setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), table);

    click(shell()->sidebar()->row("packages"));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), shell()->sidebar()->row("packages"))
        << "not the sidebar's first entry, which hiding the screen would pick";
}

TEST_F(ShellTest, SectionAndSidebarOutliveASignOut)
{
    signedInAs({cv1::ROLE_OWNER});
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
    QPointer<VelmoraRoute> sheet = app->navigator()->top();
    ASSERT_NE(sheet, nullptr);

    menuBar().action(MenuCommand::goAudit)->trigger();
    settle();
    ASSERT_EQ(shell()->screenSection(), Section::audit);
    EXPECT_TRUE(sheet && !sheet->isClosing()) << "opened from the menu bar, not from the old screen";

    await(controller->signOut());
    settle();
    ASSERT_EQ(page(), RootPage::signIn);
    EXPECT_TRUE(!sheet || sheet->isClosing()) << "nothing of the session stays over the sign-in page";
}

TEST_F(ShellTest, FooterFollowsTheFeedAndNamesTheUserAndRoles)
{
    signedInAs({cv1::ROLE_OWNER, cv1::ROLE_TENANT_VIEWER});
    Footer* footer = shell()->footer();
    const VelmoraPalette& palette = VelmoraTheme::of(footer);
    EXPECT_EQ(footer->statusLabel()->text(), "Connecting");
    EXPECT_EQ(footer->dotColor(), palette.warning);
    EXPECT_EQ(footer->userLabel()->text(), "ana");
    EXPECT_EQ(footer->rolesLabel()->text(), "owner, tenant_viewer");

    feedReady();
    EXPECT_EQ(footer->statusLabel()->text(), "Live");
    EXPECT_EQ(footer->dotColor(), palette.success);

    session().watches().back()->finish(ApiError(grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (reset)."));
    settle();
    EXPECT_EQ(footer->statusLabel()->text(), "Connecting");
    EXPECT_EQ(footer->dotColor(), palette.warning);
}

TEST(FooterRoles, ProtocolNamesLowerCasedWithoutUnlistedNumbers)
{
    struct Case {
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
