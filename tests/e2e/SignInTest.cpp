// Sign-in paths of the session controller against the development server:
// the identity service first, the console's own sign-in as fallback, the
// second factor, and the end of a session by the server.

#include "e2e/EndToEnd.h"

#include "rpc/ApiError.h"

namespace quillane::test {
namespace {

using SignInTest = EndToEndTest;

// Awaits a sign-in expected to fail and returns the ApiError it threw; an empty code means none is
// sent.
ApiError signInFailure(SessionController* controller, const QString& user, const QString& password,
                       const QString& code = {})
{
    try {
        await(controller->signIn(user, password, code), e2eWaitMs);
    } catch (const ApiError& error) {
        return error;
    }
    // A sign-in that succeeds is a non-fatal failure; the ApiError with code -1 makes the caller's
    // later checks fail instead of crashing.
    ADD_FAILURE() << "signed in";
    return ApiError(-1, {});
}

TEST_F(SignInTest, SecondFactorThenSignedIn)
{
    SessionController* controller = startConsole();
    const ApiError asked = signInFailure(controller, "sofia", "sofia-dev-pass");
    EXPECT_TRUE(asked.isSecondFactorRequired());
    const ApiError wrong = signInFailure(controller, "sofia", "sofia-dev-pass", "000000");
    // The server's code may happen to be "000000", which would make the wrong code right, so the
    // checks run only when it differs.
    if (*devserver::currentCode("sofia") != "000000") {
        EXPECT_EQ(wrong.code(), grpc::StatusCode::UNAUTHENTICATED);
        EXPECT_FALSE(wrong.isSecondFactorRequired()) << "the screen shows the message";
    }
    // After two refused attempts the account still signs in, through the console's own sign-in
    // rather than the identity service.
    signIn("sofia");
    EXPECT_FALSE(controller->viaIdentity());
}

TEST_F(SignInTest, IdentityAccounts)
{
    SessionController* controller = startConsole();
    // The identity service accepts this account without a second factor.
    await(controller->signIn("ivan", "ivan-dev-pass", ""), e2eWaitMs);
    ASSERT_TRUE(controller->signedIn());
    EXPECT_TRUE(controller->viaIdentity());
    await(controller->signOut(), e2eWaitMs);

    // An identity account without a console role is refused with the controller's own message.
    const ApiError noRole = signInFailure(controller, "nora", "nora-dev-pass");
    EXPECT_EQ(noRole.code(), grpc::StatusCode::PERMISSION_DENIED);
    EXPECT_EQ(noRole.message(), QString(SessionController::noConsoleRoleText));

    const ApiError restricted = signInFailure(controller, "felix", "felix-dev-pass");
    EXPECT_EQ(restricted.code(), grpc::StatusCode::FAILED_PRECONDITION);

    // With the identity service down, the console's own sign-in is used.
    hooks().setIdentityDown(true);
    // Once the identity service is down, the same controller falls back to the console's sign-in.
    await(controller->signIn("olivia", "olivia-dev-pass", ""), e2eWaitMs);
    EXPECT_TRUE(controller->signedIn());
    EXPECT_FALSE(controller->viaIdentity());
}

TEST_F(SignInTest, TheServerEndsTheSession)
{
    signIn("carlo");
    SessionController* controller = startConsole();
    // The workspace must be live, so the change stream is open, before the server ends the
    // sessions; status 16 is gRPC's UNAUTHENTICATED.
    ASSERT_TRUE(waitUntil([&] { return controller->workspace()->status() == WatchStatus::live; }, e2eWaitMs));
    hooks().endSessions("carlo");
    ASSERT_TRUE(waitUntil([&] { return !controller->signedIn(); }, e2eWaitMs)) << "the change stream ends with 16";
    EXPECT_EQ(controller->notice(), QString(SessionController::sessionEndedText));
    // Ending the session also empties the keychain.
    EXPECT_TRUE(keychain.items.isEmpty());
}

} // namespace
} // namespace quillane::test
