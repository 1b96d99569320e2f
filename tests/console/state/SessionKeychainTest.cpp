// The keychain never holds the session up: a keyring waiting for its unlock
// prompt, a secret service that never answers, one that refuses. Sign-in and
// the end of a session go on without it while its requests keep their order;
// a restore waits for it only so long.

#include "console/state/SessionFixtures.h"

#include <QFile>
#include <QTemporaryDir>

namespace quillane {
namespace {

using namespace std::chrono_literals;
using test::IdentityAnswer;
using test::waitUntil;

class SessionKeychainTest : public test::SessionControllerFixture {
protected:
    using Kinds = std::vector<QString>;
};

// The user name of the last sign-in is kept in the settings, so that a
// start whose saved session cannot be read (the keyring's prompt cancelled,
// the keyring locked) still knows it; the password and the tokens never go
// there.
TEST_F(SessionKeychainTest, TheLastUserNameIsKeptInTheSettingsWithoutTheSecrets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("settings.ini");
    for (const bool viaIdentity : {true, false}) {
        SCOPED_TRACE(viaIdentity ? "identity sign-in" : "console sign-in");
        QFile::remove(file);
        keychain.failReads = false;
        makeController(file);
        EXPECT_EQ(controller->username(), "");
        answerIdentity(viaIdentity ? IdentityAnswer::accepted() : IdentityAnswer::refusedWith(14));
        signIn("  olivia ", "s3cret-Pass", " 123456 ");
        ASSERT_TRUE(controller->signedIn());
        test::await(controller->signOut());
        ASSERT_TRUE(waitUntil([&] { return keychain.unanswered() == 0; }));

        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        const QByteArray text = kept.readAll();
        EXPECT_TRUE(text.contains("olivia")) << text.toStdString();
        for (const char* secret : {"s3cret-Pass", "123456", identityToken, consoleToken})
            EXPECT_FALSE(text.contains(secret)) << secret;

        // The next start: the keychain refuses to read (its prompt cancelled).
        keep(SavedSession{"olivia", consoleToken, false});
        keychain.failReads = true;
        makeController(file);
        EXPECT_EQ(controller->username(), "olivia");
        test::await(controller->restore());
        EXPECT_FALSE(controller->signedIn());
        EXPECT_FALSE(controller->restoreError());
        EXPECT_EQ(controller->username(), "olivia") << "the sign-in page offers it";
        keychain.items.clear();
    }
    // Without settings nothing is kept between runs.
    keychain.failReads = true;
    makeController();
    test::await(controller->restore());
    EXPECT_EQ(controller->username(), "");
}

TEST_F(SessionKeychainTest, TheSessionOpensWhileTheKeychainHasNotAnswered)
{
    for (const bool viaIdentity : {true, false}) {
        SCOPED_TRACE(viaIdentity ? "identity sign-in" : "console sign-in");
        keychain.holdAnswers = true;
        answerIdentity(viaIdentity ? IdentityAnswer::accepted() : IdentityAnswer::refusedWith(14));

        signIn();

        EXPECT_TRUE(controller->signedIn());
        EXPECT_EQ(keychain.heldKinds(), Kinds{"write"});
        EXPECT_EQ(saved(), std::nullopt);
        ASSERT_TRUE(keychain.answerHeld());
        EXPECT_EQ(saved(), (SavedSession{"ana", viaIdentity ? identityToken : consoleToken, viaIdentity}));

        test::await(controller->signOut());
        ASSERT_TRUE(keychain.answerHeld());
        EXPECT_EQ(saved(), std::nullopt);
    }
}

// However a session ends, its delete is asked for only once the sign-in's
// write has been answered: a keyring that took the delete first and the
// write after it would keep a session nobody signed out of.
TEST_F(SessionKeychainTest, TheEndOfASessionDeletesAfterAPendingWrite)
{
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"signing out", [this] { test::await(controller->signOut()); }},
        {"the server ending it", [this] { session().watches().back()->finish(ApiError(16, "expired")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keychain.holdAnswers = true;
        signIn();

        c.end();

        ASSERT_TRUE(waitUntil([&] { return !controller->signedIn(); })) << "the keychain is not waited for";
        test::pumpEvents();
        EXPECT_EQ(keychain.heldKinds(), Kinds{"write"}) << "the delete waits for the write";
        ASSERT_TRUE(keychain.answerHeld());
        EXPECT_EQ(keychain.heldKinds(), Kinds{"remove"});
        ASSERT_TRUE(keychain.answerHeld());
        EXPECT_EQ(saved(), std::nullopt);
        EXPECT_TRUE(keychain.held.empty());
    }
}

TEST_F(SessionKeychainTest, ARefusingKeychainLeavesTheSessionUnsavedAndSaysNothing)
{
    keychain.failWrites = true;
    keychain.failReads = true;

    EXPECT_NO_THROW(signIn());

    EXPECT_TRUE(controller->signedIn());
    EXPECT_EQ(controller->notice(), std::nullopt);
    EXPECT_TRUE(keychain.items.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return keychain.writes == 1; }));
    test::await(controller->signOut());

    // The next start finds nothing and shows the sign-in page at once.
    test::await(controller->restore());
    EXPECT_FALSE(controller->signedIn());
    EXPECT_EQ(controller->restoreError(), std::nullopt);
    EXPECT_EQ(clients.count(), 1) << "only the sign-in's client";
}

TEST_F(SessionKeychainTest, RestoreGivesUpOnAKeychainThatDoesNotAnswer)
{
    // Known from an earlier sign-in of this run.
    signIn();
    test::await(controller->signOut());
    keep({"ana", "tok-saved", false});
    keychain.holdAnswers = true;
    const int clientsBefore = clients.count();

    auto restoring = controller->restore();
    test::pumpEvents();
    EXPECT_TRUE(controller->restoring());
    EXPECT_EQ(keychainTimers.delays(), (std::vector<std::chrono::milliseconds>{10s}));

    ASSERT_TRUE(keychainTimers.fireNext());
    test::await(std::move(restoring));
    EXPECT_FALSE(controller->restoring());
    EXPECT_FALSE(controller->signedIn());
    EXPECT_EQ(controller->restoreError(), std::nullopt) << "the sign-in page, not the unreachable-server view";
    EXPECT_EQ(controller->username(), "ana");

    // A late answer changes nothing.
    ASSERT_TRUE(keychain.answerHeld());
    test::pumpEvents();
    EXPECT_EQ(clients.count(), clientsBefore);
    EXPECT_FALSE(controller->signedIn());
}

TEST_F(SessionKeychainTest, RestoreThatGetsItsAnswerInTimeStopsWaiting)
{
    keep({"ana", "tok-saved", true});
    keychain.holdAnswers = true;

    auto restoring = controller->restore();
    test::pumpEvents();
    ASSERT_TRUE(keychain.answerHeld());
    test::await(std::move(restoring));

    EXPECT_TRUE(controller->signedIn());
    EXPECT_EQ(keychainTimers.activeCount(), 0) << "the wait ended with the answer";
}

} // namespace
} // namespace quillane
