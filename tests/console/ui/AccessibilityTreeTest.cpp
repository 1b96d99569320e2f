// The console as assistive tools see it, in both appearances: on the
// sign-in page, on every section's screen (the channel editor and the
// package editor open), in the sheets, menus and dialogs those screens
// open, nothing that takes the focus or can be pressed lacks a role or a
// name; each data table is named; a sign-in error reads as its text and is
// heard as a notification when it shows.

#include "ConsoleAppFixture.h"

#include "console/state/Navigation.h"
#include "console/ui/ChangePassword.h"
#include "console/ui/admin/ScreenProbe.h"
#include "console/ui/admin/UserSheets.h"
#include "console/ui/bundles/AssignSheet.h"
#include "console/ui/bundles/ChangeNumberSheet.h"
#include "console/ui/bundles/RenumberActions.h"
#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/AccessibleWalk.h"
#include "kit/Sheet.h"
#include "kit/Sidebar.h"
#include "support/AccessibilityRecorder.h"

#include <QAccessible>

#include <algorithm>

using namespace quillane;
using namespace quillane::test;

namespace {

// Builds a version-1 package template with the given id and label; the catalogue's listPackages
// reply uses it for its one package "Basic".
cv1::PackageTemplate packageNamed(const char* id, const char* label)
{
    cv1::PackageTemplate p;
    p.set_id(id);
    p.set_label(label);
    p.set_version(1);
    return p;
}

// Each test runs once per brightness value. SetUp installs the style and forces the appearance to
// the parameter, and TearDown sets the override back to nullopt so later tests stop seeing the
// forced appearance.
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
        // walkAccessible gathers its findings into two lists: problems, which holds the reachable
        // controls that lack a role or a name, and named. A single join of problems prints every
        // finding in one failure message.
        const AccessibleWalk walk = walkAccessible(window.get());
        EXPECT_TRUE(walk.problems.isEmpty()) << walk.problems.join("\n").toStdString();
        for (const QString& name : expected) {
            // Matching is by suffix after a space rather than by equality, so any reached entry
            // ending in " Save" satisfies "Save". An entry ending in, say, " Auto Save" would also
            // satisfy it.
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
        // Three channels: ch-0 and ch-1 get numbers 100 and 101 in bundle b-1, while ch-2 gets
        // number 0 and no bundle. ch-2 is the unbundled channel the assign sheet is given later.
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
        // The range 100–199 holds both bundled channels' numbers.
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
        // The saved session lets show() restore straight into the shell without the sign-in page.
        // The ASSERT only returns from this helper, so the calling test still runs on after it
        // fails.
        keep({"ana", "tok-saved", false});
        show();
        ASSERT_EQ(page(), RootPage::shell);
        // Pushing READY on the newest watch is what starts the first catalogue load. The later
        // lookups such as bundleById and channelById read from that load.
        feedReady();
    }

    void go(Section section)
    {
        app->navigation()->go(section);
        // Settling after navigating lets the new section's screen be built before anything walks
        // it.
        settle();
    }

    // Presses the button named `name` and lets the sheet it opens show.
    void open(const char* name)
    {
        click(find(QString::fromLatin1(name)));
        settle();
    }

    // The accessible name of the data table `objectName`.
    QString tableName(const char* objectName)
    {
        // A missing table or interface yields the placeholder "(no table)" rather than a null. The
        // EXPECT_EQ then fails with a readable value instead of dereferencing nothing.
        auto* table = find<VelmoraTableView>(QString::fromLatin1(objectName));
        QAccessibleInterface* iface = table ? QAccessible::queryAccessibleInterface(table) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("(no table)");
    }

    // The accessible name of the widget `objectName`.
    QString nameOf(const char* objectName)
    {
        QWidget* widget = find(QString::fromLatin1(objectName));
        // Like tableName, but for any widget, with "(no widget)" as the placeholder.
        QAccessibleInterface* iface = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("(no widget)");
    }

    // Chooses the Publish view's segment `label` as a tool presses it.
    void choosePublishView(const QString& label)
    {
        // The segment is found and pressed through the accessible tree, not by a mouse click, so
        // the press action that tools use is itself exercised.
        QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(find("publish-tabs"));
        ASSERT_TRUE(tabs);
        // Children are scanned in order and the first whose name equals `label` is pressed. Null
        // children are skipped.
        for (int i = 0; i < tabs->childCount(); ++i) {
            QAccessibleInterface* segment = tabs->child(i);
            if (segment && segment->text(QAccessible::Name) == label) {
                segment->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                settle();
                return;
            }
        }
        // Reached only when no segment matched. FAIL ends this helper and marks the test failed.
        FAIL() << label.toStdString() << " not among the Publish views";
    }

    // Opens a sheet or dialog that `task` shows over the shell; it runs on
    // until the page is closed.
    template <typename T>
    void opened(QCoro::Task<T>&& task)
    {
        // The task is detached so the test never awaits it. It stays pending until its page
        // closes, which in these tests is escapeTopPage.
        detach(std::move(task));
        settle();
    }

    CatalogStore& catalog() const { return app->scope()->catalog(); }
    UsersStore& users() const { return app->scope()->users(); }

    void escapeTopPage()
    {
        // The window's navigator must have a top page to close. Escape goes to that page, and
        // settling lets it go away before the next walk starts from the screen underneath.
        auto* navigator = window->findChild<VelmoraNavigator*>();
        ASSERT_TRUE(navigator && navigator->top());
        QTest::keyClick(navigator->top(), Qt::Key_Escape);
        settle();
    }
};

TEST_P(AccessibilityTreeTest, theSignInPageAndItsErrorAreNamed)
{
    // The login reply fails with code 16 and this message, which is the text the banner must then
    // read.
    replies.fail("login", ApiError(16, "Wrong user name or password."));
    show();
    ASSERT_TRUE(login());
    expectAllNamed("sign-in", {"User name", "Password", "Sign in"});

    type(login()->userField(), "ana");
    type(login()->passwordField(), "nope");
    // The recorder starts before the click so that it captures the show event the error banner
    // raises.
    AccessibilityRecorder log;
    click(login()->submitButton());
    settle();
    QAccessibleInterface* error = QAccessible::queryAccessibleInterface(login()->errorBanner());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->role(), QAccessible::Notification);
    EXPECT_EQ(error->text(QAccessible::Name), "Wrong user name or password.");
    EXPECT_FALSE(error->state().invisible);
    // Heard as a notification that shows, which tools read out.
    const QList<AccessibilityRecorder::Heard> shown = log.heard(QAccessible::ObjectShow, login()->errorBanner());
    // Exactly one ObjectShow for the banner is required: none, or a repeat, fails.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).role, QAccessible::Notification);
    EXPECT_EQ(shown.at(0).name, "Wrong user name or password.");
    // The page is walked again with the banner shown, so the error must not leave any control
    // unnamed.
    expectAllNamed("sign-in refused");
}

TEST_P(AccessibilityTreeTest, everySectionScreenIsNamed)
{
    signedInWithCatalogue();
    expectAllNamed("channels", {"Channels", "Bundles", "Search channels", "Refresh"});
    // The filters are named by the labels beside them, not by "Choose".
    EXPECT_EQ(nameOf("filter-carriage"), "Carriage");
    EXPECT_EQ(nameOf("filter-bundle"), "Bundle");

    // A left click on row ch-0 opens the channel editor that the next walk checks.
    clickRow(find<VelmoraTableView>("channels-table"), "ch-0");
    settle();
    expectAllNamed("channel editor", {"Save"});
    // Each logo button says which variant it takes.
    EXPECT_EQ(nameOf("logo-upload-1"), QString::fromUtf8("Upload Colour logo…"));
    EXPECT_EQ(nameOf("logo-upload-2"), QString::fromUtf8("Upload White logo…"));
    EXPECT_EQ(nameOf("logo-upload-3"), QString::fromUtf8("Upload Dark logo…"));
    // A right click on ch-1 opens the row menu. Escape closes it before the table's own name is
    // checked.
    clickRow(find<VelmoraTableView>("channels-table"), "ch-1", Qt::RightButton);
    settle();
    expectAllNamed("row menu", {"Copy id", "Close menu"});
    escapeTopPage();

    EXPECT_EQ(tableName("channels-table"), "Channels");

    go(Section::bundles);
    expectAllNamed("bundles", {"New bundle"});
    go(Section::packages);
    expectAllNamed("packages", {"New package"});
    // The new-package editor is walked and then left open while navigation moves on to Publish.
    open("package-new");
    expectAllNamed("new package");
    go(Section::publish);
    expectAllNamed("publish");
    // The exports table is checked only after switching to the Export view.
    choosePublishView("Export");
    expectAllNamed("publish export");
    EXPECT_EQ(tableName("exports-table"), "Exports");
    go(Section::audit);
    expectAllNamed("audit", {"Refresh"});
    EXPECT_EQ(nameOf("audit-type"), "Object type");
    EXPECT_EQ(tableName("audit-table"), "Audit trail");
    go(Section::users);
    expectAllNamed("users", {"New user"});
    EXPECT_EQ(tableName("users-table"), "Users");
}

TEST_P(AccessibilityTreeTest, sheetsAndTheirPagesAreNamed)
{
    signedInWithCatalogue();
    go(Section::bundles);
    // The expected names wrap the bundle label with isolatedName, the same form the board uses in
    // its names, so the suffix match holds.
    expectAllNamed("bundles board", {"More for " + isolatedName(u"News"_qs), "Edit " + isolatedName(u"News"_qs)});
    open("bundle-new");
    expectAllNamed("new bundle sheet");
    escapeTopPage();
    // The board's object names carry the bundle id: edit-b-1 and menu-b-1 belong to bundle b-1.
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

    // The change password sheet is opened by direct call, with the shell and controller, rather
    // than through a menu.
    openChangePassword(shell(), controller.get());
    settle();
    expectAllNamed("change password sheet");
    escapeTopPage();
}

TEST_P(AccessibilityTreeTest, theBoardsSheetsAreNamed)
{
    signedInWithCatalogue();
    go(Section::bundles);
    // A copy of News from the store is passed to each sheet. ch-2 is offered for assigning because
    // it is unbundled, and ch-0, numbered 100, is the one whose number the sheet changes.
    const cv1::Bundle news = *catalog().bundleById("b-1");
    opened(showAssignSheet(shell(), &catalog(), news, {*catalog().channelById("ch-2")}));
    expectAllNamed("assign sheet", {"Add to " + isolatedName(u"News"_qs)});
    escapeTopPage();
    opened(showChangeNumberSheet(shell(), &catalog(), news, *catalog().channelById("ch-0")));
    expectAllNamed("change number sheet", {"Change number"});
    escapeTopPage();
    opened(showRenumberInOrder(shell(), &catalog(), news));
    expectAllNamed("renumber in order sheet", {"Renumber " + isolatedName(u"News"_qs) + " in order"});
    escapeTopPage();
}

TEST_P(AccessibilityTreeTest, theUserSheetsAreNamed)
{
    signedInWithCatalogue();
    go(Section::users);
    // Both user sheets open for ben, the viewer from the users reply, and are named after him.
    opened(showRolesSheet(shell(), &users(), userNamed("ben", {cv1::ROLE_VIEWER})));
    expectAllNamed("roles sheet", {"Roles of " + isolatedName(u"ben"_qs)});
    escapeTopPage();
    opened(showResetPassword(shell(), &users(), userNamed("ben", {cv1::ROLE_VIEWER})));
    expectAllNamed("reset password sheet", {"Reset password of " + isolatedName(u"ben"_qs)});
    escapeTopPage();
}

TEST_P(AccessibilityTreeTest, theConflictAndErrorDialogsAreNamed)
{
    signedInWithCatalogue();
    opened(showConflict(shell(), QStringLiteral("This channel")));
    expectAllNamed("conflict dialog", {"Changed by someone else", "Reload", "Keep editing"});
    escapeTopPage();
    opened(showError(shell(), ErrorMessage("The server refused the change.")));
    // Without a title argument the dialog falls back to defaultErrorTitle; the next call shows
    // that a given title takes its place.
    expectAllNamed("error dialog", {defaultErrorTitle, "OK"});
    escapeTopPage();
    opened(showError(shell(), ErrorMessage("The number is taken."), QStringLiteral("Could not renumber")));
    expectAllNamed("titled error dialog", {"Could not renumber", "OK"});
    escapeTopPage();
}

INSTANTIATE_TEST_SUITE_P(BothAppearances, AccessibilityTreeTest,
                         ::testing::Values(VelmoraBrightness::light, VelmoraBrightness::dark),
                         [](const auto& info) {
                             // The name generator suffixes each instance "dark" or "light"; any
                             // value other than dark reports as light.
                             return info.param == VelmoraBrightness::dark ? std::string("dark")
                                                                          : std::string("light");
                         });

} // namespace
