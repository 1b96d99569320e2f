// Account administration through the console's window against the
// development server: an owner creates a user with a generated password and
// a second factor, sets its roles and disables it; reads the audit trail of
// that user; changes their own password and signs in again with it.

#include "console/ui/ChangePassword.h"
#include "console/ui/ConsoleApp.h"
#include "console/ui/ConsoleMenuBar.h"
#include "console/ui/LoginScreen.h"
#include "console/ui/Root.h"
#include "console/ui/Shell.h"
#include "console/ui/admin/AuditScreen.h"
#include "console/ui/admin/UserSheets.h"
#include "console/ui/admin/UsersScreen.h"
#include "console/ui/widgets/MonospaceText.h"
#include "console/ui/widgets/ServerText.h"
#include "e2e/WindowEndToEnd.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/Navigator.h"
#include "kit/Sidebar.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

class AdminWindowTest : public WindowEndToEndTest {
protected:
    // Reads the console's own user store, not the server. Returns nullopt when there is no
    // workspace, as before sign-in, or when the name is not listed.
    std::optional<cv1::User> storedUser(const char* name) const
    {
        Workspace* workspace = app->session()->workspace();
        if (!workspace)
            return std::nullopt;
        for (const cv1::User& u : *workspace->users().users()) {
            if (u.username() == name)
                return u;
        }
        return std::nullopt;
    }

};

TEST_F(AdminWindowTest, AnOwnerManagesAnAccountReadsItsTrailAndChangesTheirPassword)
{
    openWindow();
    signInThroughTheScreen("olivia", QString::fromStdString(passwordOf("olivia")));

    // Users: a new account with a generated password and a second factor.
    goTo("users");
    ASSERT_TRUE(waitFor([&] { return find<UsersScreen>("screen-users") != nullptr; }));
    auto* users = find<UsersScreen>("screen-users");
    // Waits until the user list has loaded, so the later storedUser checks see the store update
    // rather than an empty list.
    ASSERT_TRUE(waitFor([&] { return storedUser("olivia").has_value(); }));
    click(find("user-new"));
    ASSERT_TRUE(waitFor([&] { return openSheet<NewUserSheet>() != nullptr; }));
    NewUserSheet* create = openSheet<NewUserSheet>();
    type(create->findChild<VelmoraTextField*>("user-name"), "nina");
    click(create->findChild<VelmoraSwitch*>("user-totp"));
    click(create->findChild<VelmoraButton*>("user-create"));
    // Waits for either outcome, then asserts on the result, so a refusal prints the sheet's error
    // message.
    ASSERT_TRUE(waitFor([&] { return create->showsResult() || !create->error().isEmpty(); }));
    ASSERT_TRUE(create->showsResult()) << create->error().toStdString();
    EXPECT_EQ(create->config().title, "User " + isolate("nina") + " created");
    auto* generated = create->findChild<MonospaceText*>("generated-password");
    auto* uri = create->findChild<MonospaceText*>("totp-uri");
    ASSERT_NE(generated, nullptr);
    ASSERT_NE(uri, nullptr);
    EXPECT_GE(generated->text().size(), 12);
    EXPECT_TRUE(uri->text().startsWith("otpauth://totp/"));
    click(create->findChild<VelmoraButton*>("user-done"));
    ASSERT_TRUE(waitFor([&] { return openSheet<NewUserSheet>() == nullptr; }));
    ASSERT_TRUE(waitFor([&] { return storedUser("nina").has_value(); }));
    EXPECT_TRUE(storedUser("nina")->totp_enabled());

    // Its roles: Viewer, then Engineer ticked after it.
    clickRow(users->table(), "nina");
    ASSERT_TRUE(waitFor([&] { return find("user-roles") != nullptr; }));
    click(find("user-roles"));
    ASSERT_TRUE(waitFor([&] { return openSheet<RolesSheet>() != nullptr; }));
    RolesSheet* roles = openSheet<RolesSheet>();
    click(roles->findChild<VelmoraCheckbox*>("role-4"));
    click(roles->findChild<VelmoraButton*>("roles-save"));
    ASSERT_TRUE(waitFor([&] { return openSheet<RolesSheet>() == nullptr; }));
    // Ticking one box brings the count to two, so the new account already had a role when it was
    // created.
    ASSERT_TRUE(waitFor([&] { return storedUser("nina")->roles_size() == 2; }));
    EXPECT_EQ(storedUser("nina")->roles(0), cv1::ROLE_VIEWER);
    EXPECT_EQ(storedUser("nina")->roles(1), cv1::ROLE_ENGINEER);

    // Disabled, without a question.
    auto* toggle = find<VelmoraButton>("user-toggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->label(), "Disable");
    click(toggle);
    ASSERT_TRUE(waitFor([&] { return storedUser("nina")->disabled(); }));
    // The button is looked up again on every poll instead of reusing `toggle`, and its label flips
    // once the store reports the account as disabled.
    ASSERT_TRUE(waitFor([&] { return find<VelmoraButton>("user-toggle")->label() == "Enable"; }));

    // The audit trail of that account, filtered by type and id.
    goTo("audit");
    ASSERT_TRUE(waitFor([&] { return find<AuditScreen>("screen-audit") != nullptr; }));
    auto* audit = find<AuditScreen>("screen-audit");
    // The type filter is a select control: its menu is opened, then the "User" entry is chosen.
    find<VelmoraSelectControl>("audit-type")->openMenu();
    choose("User");
    type(find<VelmoraTextField>("audit-id"), "nina");
    // Return applies the filter.
    QTest::keyClick(find<VelmoraTextField>("audit-id")->lineEdit(), Qt::Key_Return);
    Workspace* workspace = app->session()->workspace();
    ASSERT_TRUE(waitFor([&] {
        const AuditStore& store = workspace->audit();
        // At least three entries are expected, one each for the create, set_roles and disable
        // actions above.
        return !store.loading() && store.objectId() == "nina" && store.entries()->size() >= 3;
    }));
    QStringList actions;
    for (const cv1::AuditEntry& entry : *workspace->audit().entries()) {
        EXPECT_EQ(entry.object_type(), "user");
        EXPECT_EQ(entry.object_id(), "nina");
        actions << QString::fromStdString(entry.action());
    }
    EXPECT_TRUE(actions.contains("user.create") && actions.contains("user.set_roles") && actions.contains("user.disable"))
        << actions.join(", ").toStdString();
    // The highest sequence number first: the disabling.
    const QString newest = audit->table()->shownKeys().value(0);
    clickRow(audit->table(), newest);
    ASSERT_TRUE(waitFor([&] { return audit->detail()->isVisible(); }));
    EXPECT_EQ(audit->detail()->headline()->text(), "user.disable user " + isolate("nina"));
    EXPECT_TRUE(audit->detail()->before()->text().contains("nina"));
    EXPECT_TRUE(audit->detail()->after()->text().contains("nina"));
    // Before and after both name the account but must differ, since disabling changed it.
    EXPECT_NE(audit->detail()->before()->text(), audit->detail()->after()->text());

    // A new password of one's own, then a sign-in with it.
    QAction* change = app->menuBar()->action(MenuCommand::changePassword);
    // The action is enabled only while a session is open.
    ASSERT_TRUE(change->isEnabled());
    change->trigger();
    ASSERT_TRUE(waitFor([&] { return openSheet<ChangePasswordSheet>() != nullptr; }));
    ChangePasswordSheet* sheet = openSheet<ChangePasswordSheet>();
    const QString fresh = "olivia-new-pass-2";
    type(sheet->currentField(), QString::fromStdString(passwordOf("olivia")));
    type(sheet->newField(), fresh);
    type(sheet->againField(), fresh);
    QTest::keyClick(sheet->againField()->lineEdit(), Qt::Key_Return);
    // Waits for either the sheet closing or an error, then asserts the sheet closed, so a refusal
    // prints the error.
    ASSERT_TRUE(waitFor([&] { return openSheet<ChangePasswordSheet>() == nullptr || !sheet->error().isEmpty(); }));
    ASSERT_EQ(openSheet<ChangePasswordSheet>(), nullptr) << sheet->error().toStdString();
    EXPECT_EQ(app->root()->page(), RootPage::shell) << "the session goes on";

    // Signing out returns to the sign-in page. Signing in again with `fresh` shows the server
    // stored the new password.
    app->menuBar()->action(MenuCommand::signOut)->trigger();
    ASSERT_TRUE(waitFor(RootPage::signIn));
    signInThroughTheScreen("olivia", fresh);
    EXPECT_EQ(app->session()->user()->username(), "olivia");
}

} // namespace
} // namespace quillane::test
