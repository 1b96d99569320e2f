/*
 * Tests the package template screen. checkPackageForm is checked on its own: its order of errors
 * and its price parsing. The screen itself runs under SignedInFixture with canned replies. SetUp
 * registers the sign-in, package and bundle replies, runs the base setup, then loads the catalog
 * store, so open finds both lists ready. Each test then opens the screen under the window's home
 * and drives it by widget name or through the shared AppCommands and Navigation. It checks the
 * requests recorded by the session, the editor's key and state, and the dialogs raised.
 * PackageRightsTest repeats one scenario for several role sets and checks which controls each set
 * leaves usable.
 */
#include "console/ui/packages/PackagesScreen.h"

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/ui/admin/SignedInFixture.h"
#include "console/ui/widgets/DialogProbe.h"
#include "console/ui/widgets/EditGuard.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/List.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

// The first failing check wins, in the order id, label, then price. The id is checked only for a
// new template.
TEST(PackageFormTest, ChecksInOrder)
{
    struct Case {
        bool isNew;
        QString id, label, price;
        std::optional<QString> error;
        qint64 centavos;
    };
    const QString idRequired = "An id is required.";
    const QString labelRequired = "A label is required.";
    const QString badPrice = "The price must be an amount like 299.00.";
    const Case cases[] = {
        {true, "", "", "x", idRequired, 0},
        {true, "  ", "Basic", "1", idRequired, 0},
        {false, "", "Basic", "", std::nullopt, 0},
        {true, "basic", " ", "1", labelRequired, 0},
        {false, "", "", "12.999", labelRequired, 0},
        {true, "basic", "Basic", "12.999", badPrice, 0},
        {false, "", "Basic", "abc", badPrice, 0},
        {true, "basic", "Basic", "", std::nullopt, 0},
        {true, "basic", "Basic", "1,299", std::nullopt, 129900},
        {false, "", "Basic", "₱299.50", std::nullopt, 29950},
    };
    for (const Case& c : cases) {
        const PackageFormCheck check = checkPackageForm(c.isNew, c.id, c.label, c.price);
        EXPECT_EQ(check.error, c.error) << c.id.toStdString() << "/" << c.label.toStdString() << "/" << c.price.toStdString();
        // The price is only compared when the form passes.
        if (!c.error) {
            EXPECT_EQ(check.priceCentavos, c.centavos) << c.price.toStdString();
        }
    }
}

// Every template built here suggests 29900 centavos and carries the label "Label <id>". The
// conflict test expects that label after a reload.
cv1::PackageTemplate pkg(const char* id, qint64 version, std::initializer_list<const char*> bundles = {},
                         cv1::PackageKind kind = cv1::PACKAGE_KIND_BASE)
{
    cv1::PackageTemplate p;
    p.set_id(id);
    p.set_version(version);
    p.set_label(std::string("Label ") + id);
    p.set_kind(kind);
    p.set_suggested_price_centavos(29900);
    for (const char* b : bundles)
        p.add_bundle_ids(b);
    return p;
}

cv1::Bundle bundle(const char* id)
{
    cv1::Bundle b;
    b.set_id(id);
    b.set_version(1);
    b.set_label(std::string("Bundle ") + id);
    b.set_kind(cv1::BUNDLE_KIND_BASE);
    b.set_lcn_start(1);
    b.set_channel_count(2);
    return b;
}

class PackagesScreenTest : public SignedInFixture {
protected:
    // The whoAmI and login replies carry the same user, with the given roles, so both paths report
    // the same rights.
    void signInAs(const std::vector<cv1::Role>& held)
    {
        cv1::WhoAmIResponse me;
        *me.mutable_user() = userNamed("ana");
        for (cv1::Role role : held)
            me.mutable_user()->add_roles(role);
        replies.set("whoAmI", me);
        cv1::LoginResponse login;
        login.set_token(consoleToken);
        *login.mutable_user() = me.user();
        replies.set("login", login);
    }

    void SetUp() override
    {
        // The replies are registered before the base SetUp runs, so they are in place for any
        // request it makes.
        signInAs(roles);
        // "plus" has version 3, no bundles and an unset kind. It covers the "Not set" subtitle and
        // the default to Base.
        setPackages({pkg("basic", 1, {"b1"}), pkg("plus", 3, {}, cv1::PACKAGE_KIND_UNSPECIFIED)});
        cv1::ListBundlesResponse bundles;
        *bundles.add_bundles() = bundle("b1");
        *bundles.add_bundles() = bundle("b2");
        *bundles.add_bundles() = bundle("b3");
        replies.set("listBundles", bundles);
        SignedInFixture::SetUp();
        // Waits for the store to hold the packages and bundles before any test opens the screen.
        await(catalog().reloadAll());
    }

    // Only replaces the canned reply. The store sees the new list at its next reload.
    void setPackages(std::vector<cv1::PackageTemplate> packages)
    {
        cv1::ListPackagesResponse reply;
        for (auto& p : packages)
            *reply.add_packages() = p;
        replies.set("listPackages", reply);
    }

    CatalogStore& catalog() { return controller->workspace()->catalog(); }

    PackagesScreen* open()
    {
        // A test that opens the screen again reuses the home's layout.
        QLayout* layout = window.home()->layout() ? window.home()->layout() : new QVBoxLayout(window.home());
        layout->setContentsMargins(0, 0, 0, 0);
        // The screen reads the store, controller, commands and navigation the fixture owns. Its
        // parent is the home widget.
        screen = new PackagesScreen(&catalog(), controller.get(), &commands, &navigation, window.home());
        layout->addWidget(screen);
        screen->show();
        pumpEvents();
        return screen;
    }

    template <class W = QWidget>
    W* in(const QString& name) const
    {
        // The shown editor first: a replaced one may still be on its way out.
        if (screen->editor())
            if (W* w = screen->editor()->findChild<W*>(name))
                return w;
        return screen->findChild<W*>(name);
    }

    // Matches only a placeholder with this message that is visible within the screen. A hidden one
    // with the same text does not count.
    bool showsEmpty(const QString& text) const
    {
        for (VelmoraEmpty* empty : screen->findChildren<VelmoraEmpty*>())
            if (empty->config().message == text && empty->isVisibleTo(screen))
                return true;
        return false;
    }

    void click(const QString& name)
    {
        // Fails the test at once if no widget has this name, rather than clicking on null.
        auto* w = in(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
        // Lets the click's effects, such as queued requests and dialogs, happen before the caller
        // checks them.
        pumpEvents();
    }

    // Owner by default. PackageRightsTest replaces the roles before SetUp signs in.
    std::vector<cv1::Role> roles = {cv1::ROLE_OWNER};
    AppCommands commands;
    Navigation navigation;
    // A QPointer becomes null when the screen is deleted, as the conflict test does between
    // rounds.
    QPointer<PackagesScreen> screen;
};

TEST_F(PackagesScreenTest, ListsTemplatesAndSelectsOne)
{
    open();
    EXPECT_EQ(screen->navBar()->config().subtitle, "2 templates");
    auto* row = in<VelmoraRow>("package-plus");
    ASSERT_NE(row, nullptr);
    // An unset kind reads "Not set", and the count takes the plural form, "0 bundles". The next
    // line shows the singular, "1 bundle".
    EXPECT_EQ(row->config().subtitle, "Not set  ·  0 bundles");
    EXPECT_EQ(in<VelmoraRow>("package-basic")->config().subtitle, "Base  ·  1 bundle");
    EXPECT_TRUE(showsEmpty("Select a package"));

    click("package-plus");
    ASSERT_NE(screen->editor(), nullptr);
    // The editor key is the template id and its version joined by a dash.
    EXPECT_EQ(screen->editorKey(), "plus-3");
    EXPECT_EQ(screen->editor()->navBar()->config().subtitle, "version 3");
    // An unset kind shows and saves as Base.
    EXPECT_EQ(screen->editor()->kind(), cv1::PACKAGE_KIND_BASE);
    // The update is held, so exactly one request is recorded and can be read back.
    replies.hold("updatePackage");
    commands.run(Cmd::save);
    pumpEvents();
    ASSERT_EQ(session().count("updatePackage"), 1);
    const auto& sent = session().next("updatePackage").requestAs<cv1::UpdatePackageRequest>();
    EXPECT_EQ(sent.package().kind(), cv1::PACKAGE_KIND_BASE);
    // The save sends the version the editor was opened on, here 3.
    EXPECT_EQ(sent.expected_version(), 3);
}

TEST_F(PackagesScreenTest, PendingPackageIsSelectedOnce)
{
    // The pending object is taken when the screen opens. navigation.packageId is cleared, so it
    // selects "basic" only once.
    navigation.openObject(QStringLiteral("package"), QStringLiteral("basic"));
    open();
    EXPECT_EQ(screen->selectedId(), QString("basic"));
    EXPECT_FALSE(navigation.packageId());
    EXPECT_EQ(screen->editorKey(), "basic-1");
}

TEST_F(PackagesScreenTest, UncheckingAndRecheckingMovesTheBundleLast)
{
    setPackages({pkg("basic", 1, {"b1", "b2"})});
    await(catalog().reloadAll());
    open();
    click("package-basic");
    click("pkg-bundle-b1");
    // Unchecking b1 removes it from the list.
    EXPECT_EQ(screen->editor()->bundles(), QStringList({"b2"}));
    click("pkg-bundle-b1");
    click("pkg-bundle-b3");
    // Rechecking b1 appends it after b2, and b3 follows it. The order sent is the order of
    // checking, not the store's.
    EXPECT_EQ(screen->editor()->bundles(), QStringList({"b2", "b1", "b3"}));
    replies.hold("updatePackage");
    click("package-save");
    const auto& sent = session().next("updatePackage").requestAs<cv1::UpdatePackageRequest>();
    EXPECT_EQ(sent.package().bundle_ids_size(), 3);
    EXPECT_EQ(sent.package().bundle_ids(1), "b1");
}

TEST_F(PackagesScreenTest, BundleBoxesAreKeptAcrossStoreNotifications)
{
    open();
    click("package-basic");
    click("pkg-bundle-b2");
    // The b2 box was just clicked, so the reload must leave that same widget in place. The b3 box
    // must go.
    QPointer<QWidget> kept = in("pkg-bundle-b2");
    QPointer<QWidget> gone = in("pkg-bundle-b3");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(gone, nullptr);
    cv1::ListBundlesResponse fewer;
    *fewer.add_bundles() = bundle("b2");
    *fewer.add_bundles() = bundle("b1");
    replies.set("listBundles", fewer);
    // The new bundle list drops b3 and puts b2 before b1.
    await(catalog().reloadAll());
    pumpEvents();
    EXPECT_EQ(in("pkg-bundle-b2"), kept.data()) << "a box under the pointer was replaced";
    EXPECT_TRUE(!gone || !gone->isVisibleTo(screen));
    EXPECT_EQ(in<VelmoraCheckbox>("pkg-bundle-b2")->config().value, true);
    // Shown in the store's new order.
    auto* first = in("pkg-bundle-b2");
    auto* second = in("pkg-bundle-b1");
    EXPECT_LT(first->y(), second->y());
    // The editor's selection keeps its own order, b1 then b2, even though the boxes are now shown
    // as b2 then b1.
    EXPECT_EQ(screen->editor()->bundles(), QStringList({"b1", "b2"}));
}

TEST_F(PackagesScreenTest, SaveWhileSavingSendsNothingMore)
{
    open();
    click("package-basic");
    replies.hold("updatePackage");
    click("package-save");
    // The held update keeps the editor busy.
    ASSERT_TRUE(screen->editor()->isBusy());
    commands.run(Cmd::save);
    // Save commands sent while busy are dropped, so only the first request goes out.
    commands.run(Cmd::save);
    pumpEvents();
    EXPECT_EQ(session().count("updatePackage"), 1);
}

TEST_F(PackagesScreenTest, CreatedTemplateOpensInItsOwnEditor)
{
    open();
    commands.run(Cmd::newItem);
    pumpEvents();
    ASSERT_EQ(screen->editorKey(), "new");
    typeText(in<VelmoraTextField>("package-id"), "gold");
    typeText(in<VelmoraTextField>("package-label"), "Gold");
    typeText(in<VelmoraTextField>("package-price"), "1,299");
    // The list is replaced before the save, so the reload after creating finds "gold".
    setPackages({pkg("basic", 1), pkg("gold", 1)});
    cv1::PackageTemplate made = pkg("gold", 1);
    replies.set("createPackage", made);
    click("package-save");
    // The created template opens asynchronously, keyed by its returned id and version.
    ASSERT_TRUE(waitUntil([&] { return screen->editorKey() == "gold-1"; }));
    EXPECT_FALSE(screen->isCreating());
    EXPECT_EQ(screen->selectedId(), QString("gold"));
}

TEST_F(PackagesScreenTest, ConflictReloadsTheListOnceWhateverTheAnswer)
{
    // Reload: the stored template replaces the edits. Keep editing: the
    // editor stays with every edit, marked stale by the newer version.
    struct Case {
        QString answer;
        bool kept;
    };
    qint64 version = 1;
    // Each round starts from the version the previous round left on the server. The old screen is
    // deleted and a fresh one opened.
    for (const Case& c : {Case{"Keep editing", true}, Case{"Reload", false}}) {
        SCOPED_TRACE(c.answer.toStdString());
        delete screen;
        setPackages({pkg("basic", version), pkg("plus", 3)});
        await(catalog().reloadAll());
        open();
        click("package-basic");
        QPointer<PackageEditor> before = screen->editor();
        typeText(in<VelmoraTextField>("package-label"), "Edited");
        // Someone else saved meanwhile: the server holds the next version.
        replies.fail("updatePackage", ApiError(grpc::StatusCode::ABORTED, "version moved"));
        setPackages({pkg("basic", version + 1), pkg("plus", 3)});
        // The number of list requests before the save. Either answer must add exactly one more.
        const int lists = session().count("listPackages");
        click("package-save");
        VelmoraDialogPanel* dialog = waitForDialog(window.navigator);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialogButtons(dialog), QStringList({"Keep editing", "Reload"}));
        pressDialogButton(dialog, c.answer);
        // Waits for both the reload and the end of the busy state before checking the editor.
        ASSERT_TRUE(waitUntil([&] { return session().count("listPackages") == lists + 1 && !screen->editor()->isBusy(); }));
        pumpEvents();
        EXPECT_EQ(session().count("listPackages"), lists + 1);
        if (c.kept) {
            EXPECT_EQ(screen->editor(), before.data());
            EXPECT_TRUE(screen->editor()->isStale());
            EXPECT_EQ(in<VelmoraTextField>("package-label")->config().controller->text(), "Edited");
        } else {
            const QString key = "basic-" + QString::number(version + 1);
            ASSERT_TRUE(waitUntil([&] { return screen->editorKey() == key; }));
            EXPECT_NE(screen->editor(), before.data());
            EXPECT_EQ(in<VelmoraTextField>("package-label")->config().controller->text(), "Label basic");
        }
        // Stops the failure so the update reply is as it was. The next round sets the failure
        // again itself.
        replies.stopFailing("updatePackage");
        ++version;
    }
}

TEST_F(PackagesScreenTest, ANewVersionKeepsUnsavedEditsMarkedStaleAndFollowsACleanEditor)
{
    open();
    click("package-basic");
    // This pointer is replaced below when the clean editor follows the new version.
    QPointer<PackageEditor> editor = screen->editor();
    // Clean: the editor follows the new version.
    setPackages({pkg("basic", 2, {"b1"}), pkg("plus", 3)});
    await(catalog().reloadAll());
    pumpEvents();
    EXPECT_EQ(screen->editorKey(), "basic-2");
    editor = screen->editor();
    EXPECT_FALSE(editor->isStale());

    // Dirty: the edits stay, with the stale warning, and their save sends
    // the version they were made from.
    typeText(in<VelmoraTextField>("package-price"), "5");
    setPackages({pkg("basic", 3, {"b1"}), pkg("plus", 3)});
    await(catalog().reloadAll());
    pumpEvents();
    ASSERT_EQ(screen->editor(), editor.data());
    EXPECT_TRUE(editor->isStale());
    EXPECT_TRUE(in<VelmoraBanner>("package-stale")->isVisibleTo(screen));
    // The banner names the version now stored.
    EXPECT_TRUE(in<VelmoraBanner>("package-stale")->config().text.contains("(version 3)"));
    EXPECT_EQ(in<VelmoraTextField>("package-price")->config().controller->text(), "5");
    replies.hold("updatePackage");
    click("package-save");
    pumpEvents();
    // The stale edit can still be saved, and one update goes out.
    ASSERT_EQ(session().count("updatePackage"), 1);
}

TEST_F(PackagesScreenTest, LeavingAnEditedPackageAsksFirst)
{
    EditGuard guard;
    open();
    // With the guard set, leaving a dirty editor raises the save question instead of switching.
    screen->setEditGuard(&guard);
    click("package-basic");
    typeText(in<VelmoraTextField>("package-label"), "Edited");
    ASSERT_TRUE(screen->editor()->isDirty());

    // Another package: Cancel stays with the edit; Don't Save goes there.
    click("package-plus");
    VelmoraDialogPanel* asked = waitForDialog(window.navigator);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(dialogText(asked, "dialog-title"), "Save changes to this package?");
    pressDialogButton(asked, "Cancel");
    pumpEvents();
    EXPECT_EQ(screen->selectedId(), QString("basic"));
    EXPECT_EQ(in<VelmoraTextField>("package-label")->config().controller->text(), "Edited");

    commands.run(Cmd::newItem);
    // Starting a new template asks the same question.
    ASSERT_NE(waitForDialog(window.navigator), nullptr) << "a new package asks too";
    pressDialogButton(waitForDialog(window.navigator), "Cancel");
    pumpEvents();
    EXPECT_FALSE(screen->isCreating());

    click("package-plus");
    // "Don't Save" discards the edit and switches, and no update is sent.
    pressDialogButton(waitForDialog(window.navigator), "Don't Save");
    ASSERT_TRUE(waitUntil([&] { return screen->selectedId() == QString("plus"); }));
    EXPECT_EQ(session().count("updatePackage"), 0);
}

TEST_F(PackagesScreenTest, DeleteCancelledDoneAndRefused)
{
    open();
    click("package-basic");
    click("package-delete");
    pressDialogButton(waitForDialog(window.navigator), "Cancel");
    pumpEvents();
    // A cancelled delete sends nothing, and the editor stays.
    EXPECT_EQ(session().count("deletePackage"), 0);
    EXPECT_EQ(screen->editorKey(), "basic-1");

    // A refused delete keeps the editor and shows the server's message as its error.
    replies.fail("deletePackage", ApiError(grpc::StatusCode::FAILED_PRECONDITION, "still sold"));
    click("package-delete");
    pressDialogButton(waitForDialog(window.navigator), "Delete");
    ASSERT_TRUE(waitUntil([&] { return screen->editor() && screen->editor()->error(); }));
    EXPECT_EQ(*screen->editor()->error(), "still sold");
    EXPECT_EQ(screen->editorKey(), "basic-1");

    replies.stopFailing("deletePackage");
    // Without "basic" in the next list, the reload after a delete clears the editor and the
    // selection.
    setPackages({pkg("plus", 3)});
    click("package-delete");
    pressDialogButton(waitForDialog(window.navigator), "Delete");
    ASSERT_TRUE(waitUntil([&] { return screen->editor() == nullptr; }));
    EXPECT_EQ(screen->selectedId(), std::nullopt);
    EXPECT_TRUE(showsEmpty("Select a package"));
}

// The expected state of each control for one set of roles. Bundle boxes follow labelEnabled.
struct RightsCase {
    const char* name;
    std::vector<cv1::Role> roles;
    bool newShown, deleteShown, saveEnabled, labelEnabled, priceEnabled;
};

class PackageRightsTest : public PackagesScreenTest, public ::testing::WithParamInterface<RightsCase> {
protected:
    void SetUp() override
    {
        // The parameter's roles must be in place before the base SetUp signs in.
        roles = GetParam().roles;
        PackagesScreenTest::SetUp();
    }
};

TEST_P(PackageRightsTest, ControlsFollowTheRoles)
{
    const RightsCase& c = GetParam();
    open();
    EXPECT_EQ(in("package-new")->isVisibleTo(screen), c.newShown);
    commands.run(Cmd::newItem);
    pumpEvents();
    // Without the right to create, the new-item command does nothing.
    EXPECT_EQ(screen->isCreating(), c.newShown);
    // Selects "basic" directly, since the list row may not be clickable under every role.
    screen->select(QStringLiteral("basic"));
    pumpEvents();
    EXPECT_EQ(in("package-delete")->isVisibleTo(screen), c.deleteShown);
    EXPECT_EQ(in<VelmoraButton>("package-save")->isEnabled(), c.saveEnabled);
    EXPECT_EQ(in<VelmoraTextField>("package-label")->config().enabled, c.labelEnabled);
    EXPECT_EQ(in<VelmoraTextField>("package-price")->config().enabled, c.priceEnabled);
    EXPECT_EQ(in("pkg-bundle-b1")->isEnabled(), c.labelEnabled);
    commands.run(Cmd::save);
    pumpEvents();
    EXPECT_EQ(session().count("updatePackage"), c.saveEnabled ? 1 : 0);
    click("package-save");
    // The command and the button each send one update when saving is allowed, giving 1 and then 2
    // requests. Neither sends anything when it is not.
    EXPECT_EQ(session().count("updatePackage"), c.saveEnabled ? 2 : 0);
}

// Commercial may change the price but not the label or bundles. Viewer may change nothing.
// Catalogue may create, delete, and edit the label and bundles, but not the price. Each case is
// named by its name field.
INSTANTIATE_TEST_SUITE_P(Roles, PackageRightsTest,
                         ::testing::Values(RightsCase{"commercial", {cv1::ROLE_COMMERCIAL}, false, false, true, false, true},
                                           RightsCase{"viewer", {cv1::ROLE_VIEWER}, false, false, false, false, false},
                                           RightsCase{"catalogue", {cv1::ROLE_CATALOGUE}, true, true, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillane::test
