// The console's window against the development server: sign in through the
// fields, the shell goes live with the seeded counts, keyboard and sidebar
// change the section, sign out from the menu, and a second-factor sign-in.

#include "console/ui/ConsoleApp.h"
#include "console/ui/ConsoleMenuBar.h"
#include "console/ui/Footer.h"
#include "console/ui/LoginScreen.h"
#include "console/ui/Root.h"
#include "console/ui/Shell.h"
#include "e2e/WindowEndToEnd.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Navigator.h"
#include "kit/Sidebar.h"
#include "kit/TextField.h"
#include "rpc/RpcMethods.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// Drives the console's window against the development server through two sign-ins: a password
// sign-in that waits for the footer's "Live" status and the seeded sidebar counts, changes section
// by keyboard shortcut and by sidebar click, then signs out from the menu; and a second-factor
// sign-in that goes through the code field, a wrong code first. The fixture's one helper reads a
// sidebar row's badge. Each step waits on what the window shows before checking it, since the
// server answers asynchronously.
class ConsoleWindowTest : public WindowEndToEndTest {
protected:
    QString badge(const QString& id) const
    {
        // Yields an empty string while no shell is shown or the sidebar has no such row, so a wait
        // on a count keeps polling rather than dereferencing null.
        VelmoraSidebarRow* row = shell() ? shell()->sidebar()->row(id) : nullptr;
        return row ? row->item().badge : QString();
    }
};

TEST_F(ConsoleWindowTest, SignInGoLiveChangeSectionsAndSignOut)
{
    openWindow();
    signInThroughTheScreen("olivia");

    ASSERT_TRUE(waitUntil([&] { return shell()->footer()->statusLabel()->text() == "Live"; }, e2eWaitMs));
    // Only the channels count is waited for; once it has arrived, the bundles and packages counts
    // are read at once.
    ASSERT_TRUE(waitUntil([&] { return badge("channels") == "300"; }, e2eWaitMs));
    EXPECT_EQ(badge("bundles"), "12");
    EXPECT_EQ(badge("packages"), "6");
    EXPECT_EQ(shell()->footer()->userLabel()->text(), "olivia");
    EXPECT_EQ(shell()->footer()->rolesLabel()->text(), "owner");
    EXPECT_TRUE(shell()->sidebar()->row("users")) << "olivia is an owner";

    press(Qt::CTRL | Qt::Key_2);
    ASSERT_TRUE(waitUntil([&] { return shell()->screenSection() == Section::bundles; }, e2eWaitMs));
    // The click goes to the sidebar row widget itself, not through the window's coordinates.
    QTest::mouseClick(shell()->sidebar()->row("audit"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shell()->screenSection() == Section::audit; }, e2eWaitMs));
    EXPECT_EQ(shell()->sidebar()->config().selectedId, "audit");

    app->menuBar()->action(MenuCommand::signOut)->trigger();
    // Signing out returns to the sign-in page with the user name still filled in and no notice
    // banner shown.
    ASSERT_TRUE(waitFor(RootPage::signIn));
    EXPECT_FALSE(login()->noticeBanner()->isVisible());
    EXPECT_EQ(login()->userField()->lineEdit()->text(), "olivia");
    // The logout is checked through the recorded calls on its RPC path, waited for rather than
    // read at once.
    ASSERT_TRUE(waitUntil([&] { return !hooks().calls(rpc::console::logout.path).empty(); }, e2eWaitMs))
        << "the token was logged out at the server";
}

TEST_F(ConsoleWindowTest, SignInWithASecondFactor)
{
    openWindow();
    type(login()->userField(), "sofia");
    type(login()->passwordField(), QString::fromStdString(passwordOf("sofia")));
    QTest::keyClick(login()->passwordField()->lineEdit(), Qt::Key_Return);
    // The password alone does not sign this user in: the screen asks for a code, and the check
    // waits until it is no longer busy.
    ASSERT_TRUE(waitUntil([&] { return login() && login()->needsCode() && !login()->isBusy(); }, e2eWaitMs));
    EXPECT_TRUE(login()->codeField()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), login()->codeField()->lineEdit());
    EXPECT_EQ(login()->errorBanner()->config().tone, VelmoraTone::accent);

    // A wrong code: the server's own message, the code row still there.
    type(login()->codeField(), "000000");
    QTest::keyClick(login()->codeField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return login() && !login()->isBusy(); }, e2eWaitMs));
    if (login()) { // the wrong code may, rarely, be the current one
        EXPECT_NE(login()->errorBanner()->config().text, LoginScreen::codeAskedText);
        EXPECT_EQ(login()->errorBanner()->config().tone, VelmoraTone::accent);
    }

    // Only while still on the sign-in page, after the wrong code was refused, is the server's
    // current code typed; if that code was accepted, the shell is already up.
    if (app->root()->page() == RootPage::signIn) {
        type(login()->codeField(), QString::fromStdString(devserver::currentCode("sofia").value_or("")));
        QTest::keyClick(login()->codeField()->lineEdit(), Qt::Key_Return);
    }
    ASSERT_TRUE(waitFor(RootPage::shell));
    ASSERT_TRUE(waitUntil([&] { return shell()->footer()->statusLabel()->text() == "Live"; }, e2eWaitMs));
    EXPECT_EQ(shell()->footer()->rolesLabel()->text(), "engineer, catalogue");
    EXPECT_FALSE(shell()->sidebar()->row("users")) << "sofia is no owner";
}

} // namespace
} // namespace quillane::test
