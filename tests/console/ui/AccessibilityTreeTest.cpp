// The console as assistive tools see it, in both appearances: on the
// sign-in page, on every section's screen (the channel editor and the
// package editor open), in the sheets and menus those screens open, nothing
// that takes the focus or can be pressed lacks a role or a name; a sign-in
// error reads as its text.

#include "ConsoleAppFixture.h"

#include "console/state/Navigation.h"
#include "console/ui/ChangePassword.h"
#include "console/ui/admin/ScreenProbe.h"
#include "kit/AccessibleWalk.h"
#include "kit/Sheet.h"
#include "kit/Sidebar.h"

#include <QAccessible>

#include <algorithm>

using namespace quillane;
using namespace quillane::test;

namespace {

cv1::PackageTemplate packageNamed(const char* id, const char* label)
{
    cv1::PackageTemplate p;
    p.set_id(id);
    p.set_label(label);
    p.set_version(1);
    return p;
}

class AccessibilityTreeTest : public ConsoleAppFixture, public ::testing::WithParamInterface<VelmoraBrightness> {
protected:
    void SetUp() override
    {
        VelmoraTheme::installStyle();
        VelmoraAppearance::instance()->setOverride(GetParam());
    }
    void TearDown() override { VelmoraAppearance::instance()->setOverride(std::nullopt); }

    // Walks the window; every control it reaches has a role and a name,
    // and among the elements it reaches are those named `expected`.
    void expectAllNamed(const QString& where, const QStringList& expected = {})
    {
        SCOPED_TRACE(where.toStdString());
        const AccessibleWalk walk = walkAccessible(window.get());
        EXPECT_TRUE(walk.problems.isEmpty()) << walk.problems.join("\n").toStdString();
        for (const QString& name : expected) {
            EXPECT_TRUE(std::any_of(walk.named.begin(), walk.named.end(),
                                    [&](const QString& c) { return c.endsWith(QLatin1Char(' ') + name); }))
                << name.toStdString() << " not reached among " << walk.named.join(", ").toStdString();
        }
    }

    // An owner's session over a small catalogue, its change feed ready.
    void signedInWithCatalogue()
    {
        cv1::WhoAmIResponse me;
        *me.mutable_user() = userNamed("ana", {cv1::ROLE_OWNER});
        replies.set("whoAmI", me);
        cv1::ListChannelsResponse channels;
        for (int i = 0; i < 3; ++i) {
            cv1::Channel* c = channels.add_channels();
            c->set_id("ch-" + std::to_string(i));
            c->set_lcn(i < 2 ? 100 + i : 0);
            c->set_bundle_id(i < 2 ? "b-1" : "");
            c->set_version(1);
            c->mutable_profile()->set_display_name("Channel " + std::to_string(i));
        }
        replies.set("listChannels", channels);
        cv1::ListBundlesResponse bundles;
        cv1::Bundle* news = bundles.add_bundles();
        news->set_id("b-1");
        news->set_label("News");
        news->set_lcn_start(100);
        news->set_lcn_end(199);
        news->set_version(1);
        replies.set("listBundles", bundles);
        cv1::ListPackagesResponse packages;
        *packages.add_packages() = packageNamed("p-1", "Basic");
        replies.set("listPackages", packages);
        cv1::ListUsersResponse users;
        *users.add_users() = userNamed("ana", {cv1::ROLE_OWNER});
        *users.add_users() = userNamed("ben", {cv1::ROLE_VIEWER});
        replies.set("listUsers", users);
        keep({"ana", "tok-saved", false});
        show();
        ASSERT_EQ(page(), RootPage::shell);
        feedReady();
    }

    void go(Section section)
    {
        app->navigation()->go(section);
        settle();
    }

    // Presses the button named `name` and lets the sheet it opens show.
    void open(const char* name)
    {
        click(find(QString::fromLatin1(name)));
        settle();
    }

    void escapeTopPage()
    {
        auto* navigator = window->findChild<VelmoraNavigator*>();
        ASSERT_TRUE(navigator && navigator->top());
        QTest::keyClick(navigator->top(), Qt::Key_Escape);
        settle();
    }
};

TEST_P(AccessibilityTreeTest, theSignInPageAndItsErrorAreNamed)
{
    replies.fail("login", ApiError(16, "Wrong user name or password."));
    show();
    ASSERT_TRUE(login());
    expectAllNamed("sign-in", {"User name", "Password", "Sign in"});

    type(login()->userField(), "ana");
    type(login()->passwordField(), "nope");
    click(login()->submitButton());
    settle();
    QAccessibleInterface* error = QAccessible::queryAccessibleInterface(login()->errorBanner());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->role(), QAccessible::StaticText);
    EXPECT_EQ(error->text(QAccessible::Name), "Wrong user name or password.");
    EXPECT_FALSE(error->state().invisible);
    expectAllNamed("sign-in refused");
}

TEST_P(AccessibilityTreeTest, everySectionScreenIsNamed)
{
    signedInWithCatalogue();
    expectAllNamed("channels", {"Channels", "Bundles", "Search channels", "Refresh"});

    clickRow(find<VelmoraTableView>("channels-table"), "ch-0");
    settle();
    expectAllNamed("channel editor", {"Save"});
    clickRow(find<VelmoraTableView>("channels-table"), "ch-1", Qt::RightButton);
    settle();
    expectAllNamed("row menu", {"Copy id", "Close menu"});
    escapeTopPage();

    go(Section::bundles);
    expectAllNamed("bundles", {"New bundle"});
    go(Section::packages);
    expectAllNamed("packages", {"New package"});
    open("package-new");
    expectAllNamed("new package");
    go(Section::publish);
    expectAllNamed("publish");
    go(Section::audit);
    expectAllNamed("audit", {"Refresh"});
    go(Section::users);
    expectAllNamed("users", {"New user"});
}

TEST_P(AccessibilityTreeTest, sheetsAndTheirPagesAreNamed)
{
    signedInWithCatalogue();
    go(Section::bundles);
    expectAllNamed("bundles board", {"More for News", "Edit News"});
    open("bundle-new");
    expectAllNamed("new bundle sheet");
    escapeTopPage();
    open("edit-b-1");
    expectAllNamed("bundle sheet", {"Delete"});
    escapeTopPage();
    open("menu-b-1");
    expectAllNamed("column menu", {"Renumber in order"});
    escapeTopPage();

    go(Section::users);
    open("user-new");
    expectAllNamed("new user sheet");
    escapeTopPage();

    openChangePassword(shell(), controller.get());
    settle();
    expectAllNamed("change password sheet");
    escapeTopPage();
}

INSTANTIATE_TEST_SUITE_P(BothAppearances, AccessibilityTreeTest,
                         ::testing::Values(VelmoraBrightness::light, VelmoraBrightness::dark),
                         [](const auto& info) {
                             return info.param == VelmoraBrightness::dark ? std::string("dark")
                                                                          : std::string("light");
                         });

} // namespace
