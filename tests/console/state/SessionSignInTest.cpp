// Signing in: the identity service first, the console's own sign-in as
// fallback, and every way an attempt ends without a session.

#include "console/state/SessionFixtures.h"

namespace quillane {
namespace {

using test::IdentityAnswer;
using SessionSignInTest = test::SessionControllerFixture;

// The identity token opens the session without a console login. Only a whoAmI call, with that
// token, is made on one client built for the fixture endpoint, and the user comes from its reply
// (owner in the fixture), which grants manageUsers.
TEST_F(SessionSignInTest, IdentityTokenOpensTheSession)
{
    answerIdentity(IdentityAnswer::accepted());
    bool feedOpenWhenPublished = true;
    // Every change notification seen while signed in overwrites the flag, so it ends with the
    // state at the last such notification. It starts true, so a run with no signed-in notification
    // also fails the check at 619.
    QObject::connect(controller.get(), &SessionController::changed, [&] {
        if (controller->signedIn())
            feedOpenWhenPublished = !session().watches().empty();
    });

    // The name and the code carry spaces and a tab that must be trimmed; the password keeps its
    // spaces (606).
    signIn("  ana \t", " pass word ", " 123456 ");

    ASSERT_EQ(identity->logins.size(), 1u);
    EXPECT_EQ(identity->logins[0].username, "ana");
    EXPECT_TRUE(identity->logins[0].password == " pass word ") << "the password is sent as typed";
    EXPECT_EQ(identity->logins[0].totp, "123456");
    ASSERT_EQ(clients.count(), 1);
    EXPECT_EQ(clients.endpoints()[0], endpoint);
    EXPECT_EQ(session().operations(), QStringList{"whoAmI"}) << "no console sign-in";
    EXPECT_TRUE(session().last("whoAmI").token() == identityToken);

    EXPECT_TRUE(controller->signedIn());
    EXPECT_EQ(controller->user()->username(), "ana");
    EXPECT_EQ(controller->username(), "ana");
    EXPECT_TRUE(controller->viaIdentity());
    EXPECT_TRUE(controller->permissions().manageUsers());
    EXPECT_EQ(saved(), (SavedSession{"ana", identityToken, true}));
    EXPECT_FALSE(feedOpenWhenPublished) << "screens see the workspace before the feed starts";
    ASSERT_EQ(session().watches().size(), 1u);
    EXPECT_TRUE(session().watches()[0]->token() == identityToken);
}

// One refusal of the identity token by the console: the whoAmI failure's code and message, and the
// message the sign-in error must carry.
struct RefusedTokenCase {
    const char* name;
    grpc::StatusCode code;
    const char* message;
    const char* expectedMessage;
};

// gtest picks up this overload, so failure output names the case instead of dumping its bytes.
void PrintTo(const RefusedTokenCase& c, std::ostream* out)
{
    *out << c.name;
}

class IdentityTokenRefused : public test::SessionControllerFixture,
                             public ::testing::WithParamInterface<RefusedTokenCase> {
};

// The console does not take the identity token: the token is given back to
// the identity service and nothing of the attempt stays.
TEST_P(IdentityTokenRefused, RevokesTheTokenAndLeavesTheControllerAsItWas)
{
    // The identity service accepts, but whoAmI fails. The token goes back through the identity
    // logout, the client is closed, and the controller keeps no user name, notice or saved
    // session.
    const RefusedTokenCase& c = GetParam();
    answerIdentity(IdentityAnswer::accepted());
    replies.fail("whoAmI", ApiError(c.code, c.message));

    const ApiError error = signInFailure();

    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.message(), c.expectedMessage);
    ASSERT_EQ(identity->logouts.size(), 1u);
    EXPECT_TRUE(identity->logouts[0] == identityToken);
    EXPECT_TRUE(session().isClosed());
    EXPECT_FALSE(controller->signedIn());
    EXPECT_FALSE(controller->viaIdentity());
    EXPECT_EQ(controller->username(), "");
    EXPECT_EQ(controller->notice(), std::nullopt) << "a refused attempt is not an ended session";
    EXPECT_TRUE(keychain.items.isEmpty());
}

// Only PERMISSION_DENIED has its message replaced, with noConsoleRoleText; the other two messages
// pass through unchanged. The lambda turns each case name into the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Refusals, IdentityTokenRefused,
    ::testing::Values(
        RefusedTokenCase{"NoConsoleRole", grpc::StatusCode::PERMISSION_DENIED, "permission denied",
                         SessionController::noConsoleRoleText},
        RefusedTokenCase{"Unreachable", grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (down).",
                         "Cannot reach the server (down)."},
        RefusedTokenCase{"TokenUnknown", grpc::StatusCode::UNAUTHENTICATED, "token not accepted",
                         "token not accepted"}),
    [](const ::testing::TestParamInfo<RefusedTokenCase>& info) { return info.param.name; });

// An identity outcome that must lead to the console's own sign-in.
struct FallbackCase {
    const char* name;
    IdentityAnswer answer;
};

void PrintTo(const FallbackCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConsoleFallback : public test::SessionControllerFixture, public ::testing::WithParamInterface<FallbackCase> {
};

// Each outcome falls back to the console login. Its request is trimmed except for the password,
// and the client carries consoleToken. One role shows that the login reply's viewer user was taken
// without a whoAmI call, and no identity logout is made because no identity token was issued.
TEST_P(ConsoleFallback, UsesTheConsolesOwnSignIn)
{
    answerIdentity(GetParam().answer);

    signIn(" ana ", " pw ", " 654321 ");

    ASSERT_EQ(clients.count(), 1);
    EXPECT_EQ(session().operations(), QStringList{"login"}) << "the reply's user is taken as it is";
    const auto& request = session().last("login").requestAs<cv1::LoginRequest>();
    EXPECT_EQ(request.username(), "ana");
    EXPECT_TRUE(request.password() == " pw ");
    EXPECT_EQ(request.totp(), "654321");
    EXPECT_TRUE(session().token() == consoleToken);
    EXPECT_TRUE(controller->signedIn());
    EXPECT_FALSE(controller->viaIdentity());
    EXPECT_EQ(controller->user()->roles_size(), 1);
    EXPECT_EQ(saved(), (SavedSession{"ana", consoleToken, false}));
    EXPECT_TRUE(identity->logouts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConsoleFallback,
    ::testing::Values(
        FallbackCase{"Unreachable", IdentityAnswer::refusedWith(grpc::StatusCode::UNAVAILABLE, "refused")},
        FallbackCase{"DeadlineExceeded", IdentityAnswer::refusedWith(grpc::StatusCode::DEADLINE_EXCEEDED)},
        FallbackCase{"UnknownPerson", IdentityAnswer::refusedWith(grpc::StatusCode::NOT_FOUND, "no such person")},
        FallbackCase{"NoSignInOffered", IdentityAnswer::refusedWith(grpc::StatusCode::UNIMPLEMENTED)},
        FallbackCase{"NoStatus", IdentityAnswer::failedWithoutStatus()}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

// These refusals end the attempt before any console client is made. For example, PERMISSION_DENIED
// with no message becomes UNAUTHENTICATED with the text "PERMISSION_DENIED", and "account locked"
// keeps its text but also becomes UNAUTHENTICATED. "Second Factor needed" maps to secondFactorText
// with the second-factor flag set, and a reply that needs enrolment becomes FAILED_PRECONDITION
// with firstSignInText.
TEST_F(SessionSignInTest, OtherIdentityRefusalsEndTheAttempt)
{
    const struct {
        const char* name;
        IdentityAnswer answer;
        grpc::StatusCode code;
        const char* message;
        bool secondFactor;
    } cases[] = {
        {"wrong password", IdentityAnswer::refusedWith(grpc::StatusCode::UNAUTHENTICATED, "wrong password"),
         grpc::StatusCode::UNAUTHENTICATED, "wrong password", false},
        {"second factor asked", IdentityAnswer::refusedWith(grpc::StatusCode::UNAUTHENTICATED, "Second Factor needed"),
         grpc::StatusCode::UNAUTHENTICATED, SessionController::secondFactorText, true},
        {"no right, no message", IdentityAnswer::refusedWith(grpc::StatusCode::PERMISSION_DENIED),
         grpc::StatusCode::UNAUTHENTICATED, "PERMISSION_DENIED", false},
        {"locked", IdentityAnswer::refusedWith(grpc::StatusCode::FAILED_PRECONDITION, "account locked"),
         grpc::StatusCode::UNAUTHENTICATED, "account locked", false},
        {"first sign-in unfinished", IdentityAnswer::mustFinishSetUp(), grpc::StatusCode::FAILED_PRECONDITION,
         SessionController::firstSignInText, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerIdentity(c.answer);
        const ApiError error = signInFailure();
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.isSecondFactorRequired(), c.secondFactor);
        // The client count is cumulative over the loop, so zero after every case shows that no
        // case created one.
        EXPECT_EQ(clients.count(), 0) << "the console was not asked";
        EXPECT_FALSE(controller->signedIn());
        EXPECT_TRUE(keychain.items.isEmpty());
    }
}

// A failed console login passes its code and message through unchanged and closes the client it
// made.
TEST_F(SessionSignInTest, FailedConsoleSignInClosesItsClient)
{
    const struct {
        const char* name;
        ApiError failure;
    } cases[] = {
        {"unreachable", ApiError(grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (down).")},
        {"wrong password", ApiError(grpc::StatusCode::UNAUTHENTICATED, "invalid credentials")},
    };
    // replies.fail replaces any earlier failure for the operation, so the second case is not
    // shadowed by the first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replies.fail("login", c.failure);
        const ApiError error = signInFailure();
        EXPECT_EQ(error.code(), c.failure.code());
        EXPECT_EQ(error.message(), c.failure.message());
        EXPECT_TRUE(session().isClosed());
        EXPECT_FALSE(controller->signedIn());
        EXPECT_EQ(controller->notice(), std::nullopt) << "a refused sign-in never ends a session";
        EXPECT_TRUE(keychain.items.isEmpty());
    }
}

// Ending the feed with UNAUTHENTICATED signs the session out and sets the notice; the next
// successful sign-in clears it.
TEST_F(SessionSignInTest, SignInClearsTheSessionEndedNotice)
{
    signIn();
    session().watches().back()->finish(ApiError(grpc::StatusCode::UNAUTHENTICATED, "expired"));
    ASSERT_TRUE(test::waitUntil([&] { return !controller->signedIn(); }));
    ASSERT_TRUE(controller->notice());

    signIn();
    EXPECT_EQ(controller->notice(), std::nullopt);
    EXPECT_TRUE(controller->signedIn());
}

// --- restore -----------------------------------------------------------------------------

TEST_F(SessionSignInTest, RestoreWithoutAUsableSavedSessionSignsNobodyIn)
{
    // Unusable saved data makes no client and leaves no restore error, so the sign-in page shows;
    // a token containing CR LF and a numeric token both count as unusable.
    const struct {
        const char* name;
        std::optional<QString> stored; // none: nothing stored
    } cases[] = {
        {"nothing stored", std::nullopt},
        {"not JSON", QString("{{{")},
        {"token with control characters", SavedSession{"ana", "tok\r\nx-evil: 1", false}.toJson()},
        {"token is a number", QString(R"({"username":"ana","token":7})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keychain.items.clear();
        if (c.stored)
            keychain.items.insert(KeychainSessionStore::key, *c.stored);
        // The connection is made per round and cut after the restore, because the lambda refers to
        // this round's vector; the check expects exactly two notifications, restoring true and
        // then false.
        std::vector<bool> restoring;
        auto connection = QObject::connect(controller.get(), &SessionController::changed,
                                           [&] { restoring.push_back(controller->restoring()); });

        test::await(controller->restore());

        QObject::disconnect(connection);
        EXPECT_EQ(restoring, (std::vector<bool>{true, false}));
        EXPECT_EQ(clients.count(), 0);
        EXPECT_FALSE(controller->signedIn());
        EXPECT_EQ(controller->restoreError(), std::nullopt);
    }
}

// The saved token opens the session with either flag, through whoAmI and one watch. Signing out at
// the end lets the next round start signed out, and session() is always the newest client.
TEST_F(SessionSignInTest, RestoreResumesTheSavedSession)
{
    for (const bool viaIdentity : {true, false}) {
        SCOPED_TRACE(viaIdentity ? "identity token" : "console token");
        keep({"ana", "tok-saved", viaIdentity});
        test::await(controller->restore());

        EXPECT_TRUE(session().last("whoAmI").token() == "tok-saved");
        EXPECT_TRUE(controller->signedIn());
        EXPECT_FALSE(controller->restoring());
        EXPECT_EQ(controller->viaIdentity(), viaIdentity);
        EXPECT_EQ(controller->username(), "ana");
        EXPECT_EQ(session().watches().size(), 1u);
        test::await(controller->signOut());
    }
}

// An UNAUTHENTICATED restore forgets the saved session silently (no notice and no restore error)
// but keeps the name for the sign-in screen.
TEST_F(SessionSignInTest, RestoreRefusedWith16ForgetsTheSavedSession)
{
    keep({"ana", "tok-old", false});
    replies.fail("whoAmI", ApiError(grpc::StatusCode::UNAUTHENTICATED, "session expired"));

    test::await(controller->restore());

    EXPECT_FALSE(controller->signedIn());
    EXPECT_EQ(saved(), std::nullopt);
    EXPECT_EQ(controller->notice(), std::nullopt) << "no banner for a session that merely ran out";
    EXPECT_EQ(controller->restoreError(), std::nullopt);
    EXPECT_EQ(controller->username(), "ana") << "the sign-in screen offers the same name";
    EXPECT_TRUE(session().isClosed());
}

// An UNAVAILABLE restore keeps the saved session and exposes the message as restoreError for a
// later attempt.
TEST_F(SessionSignInTest, UnreachableServerKeepsTheSavedSessionForTryAgain)
{
    keep({"ana", "tok-kept", true});
    replies.fail("whoAmI", ApiError(grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (Connection refused)."));

    test::await(controller->restore());

    EXPECT_FALSE(controller->signedIn());
    EXPECT_FALSE(controller->restoring());
    EXPECT_EQ(controller->restoreError(), "Cannot reach the server (Connection refused).");
    EXPECT_EQ(saved(), (SavedSession{"ana", "tok-kept", true}));
    EXPECT_TRUE(session().isClosed());

    // "Try again"
    replies = test::InstantReplies();
    cv1::WhoAmIResponse me;
    *me.mutable_user() = test::userNamed("ana");
    replies.set("whoAmI", me);
    test::await(controller->restore());
    EXPECT_TRUE(controller->signedIn());
    EXPECT_EQ(controller->restoreError(), std::nullopt);
    EXPECT_TRUE(controller->viaIdentity());
}

// discardSaved clears the restore error and the keychain, and emits at least one change
// notification.
TEST_F(SessionSignInTest, DiscardSavedForgetsAFailedRestore)
{
    keep({"ana", "tok-kept", false});
    replies.fail("whoAmI", ApiError(grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (down)."));
    test::await(controller->restore());
    ASSERT_TRUE(controller->restoreError());
    const int before = notifications;

    test::await(controller->discardSaved());

    EXPECT_EQ(controller->restoreError(), std::nullopt);
    EXPECT_EQ(saved(), std::nullopt);
    EXPECT_GT(notifications, before);
    EXPECT_FALSE(controller->signedIn());
}

} // namespace
} // namespace quillane
