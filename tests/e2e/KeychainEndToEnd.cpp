// The console's window with a keychain that does not answer (a keyring
// waiting for its unlock prompt, a secret service that hangs): start-up
// gives up on the saved session and shows the sign-in page, signing in and
// out go on without the keychain, and what it is finally asked leaves no
// session saved after the sign-out.

#include "console/ui/ConsoleMenuBar.h"
#include "e2e/WindowEndToEnd.h"
#include "kit/TextField.h"

#include <QAction>
#include <QLineEdit>

namespace quillane::test {
namespace {

using namespace std::chrono_literals;

class KeychainEndToEnd : public WindowEndToEndTest {
protected:
    KeychainEndToEnd()
    {
        keychain.holdAnswers = true;
        adjustStartup = [](StartupSettings& settings) { settings.session.keychainWait = 200ms; };
    }
};

TEST_F(KeychainEndToEnd, AKeychainThatDoesNotAnswerHoldsNothingUp)
{
    keychain.items.insert(KeychainSessionStore::key, SavedSession{"olivia", "tok-saved", false}.toJson());

    openWindow(); // the sign-in page, once the wait for the keychain is over
    EXPECT_EQ(keychain.heldKinds(), std::vector<QString>{"read"});

    signInThroughTheScreen("olivia");
    app->menuBar()->action(MenuCommand::signOut)->trigger();
    ASSERT_TRUE(waitFor(RootPage::signIn));
    EXPECT_EQ(login()->userField()->lineEdit()->text(), "olivia");

    // The keychain answers at last, one request at a time.
    EXPECT_EQ(keychain.heldKinds(), std::vector<QString>{"read"});
    for (const QString kind : {"read", "write", "remove"}) {
        SCOPED_TRACE(kind.toStdString());
        ASSERT_TRUE(waitFor([&] { return keychain.heldKinds() == std::vector<QString>{kind}; }));
        ASSERT_TRUE(keychain.answerHeld());
    }
    EXPECT_TRUE(keychain.items.isEmpty()) << "no session is left saved after signing out";
    test::pumpEvents();
    EXPECT_FALSE(app->session()->signedIn()) << "the late saved session is not resumed";
    EXPECT_NE(login(), nullptr);
}

} // namespace
} // namespace quillane::test
