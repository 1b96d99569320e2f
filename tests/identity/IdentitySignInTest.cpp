// How every answer of the identity service maps onto the four outcomes, and
// that sign-outs never fail.

#include "identity/IdentitySignIn.h"
#include "support/FakeIdentityTransport.h"
#include "support/Wait.h"

#include <grpcpp/support/status_code_enum.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quillane {
namespace {

using test::FakeIdentityTransport;

// A readable outcome for failure messages (tokens left out).
std::string describe(const IdentityResult& result)
{
    // Three alternatives are tested by name; anything else is read as a refusal.
    if (std::holds_alternative<IdentityOk>(result))
        return "ok";
    if (std::holds_alternative<IdentityRestricted>(result))
        return "restricted";
    if (std::holds_alternative<IdentityUnavailable>(result))
        return "unavailable";
    const auto& refused = std::get<IdentityRefused>(result);
    // std::to_string of a bool gives "1" or "0".
    return "refused(" + refused.message.toStdString() + ", secondFactor=" + std::to_string(refused.secondFactorRequired)
        + ", fallback=" + std::to_string(refused.consoleFallback) + ")";
}

class IdentitySignInTest : public ::testing::Test {
protected:
    IdentityResult signIn() { return test::await(identity.login("ana", "pw", "123456")); }

    // Shared between fixture and client, so a test scripts onLogin and reads logins and logouts
    // afterwards.
    std::shared_ptr<FakeIdentityTransport> transport = std::make_shared<FakeIdentityTransport>();
    // Declared after transport, so transport is already built when the client takes it.
    IdentitySignIn identity{transport};
};

// One status the transport throws and the outcome it must map to.
struct StatusCase {
    const char* name;
    int code;
    const char* message;
    // Expected: "unavailable" or the refusal's fields.
    bool unavailable;
    const char* expectedMessage;
    bool secondFactor;
    bool fallback;
};

// Lets gtest print a case by its name rather than its raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class IdentityStatusMapping : public IdentitySignInTest, public ::testing::WithParamInterface<StatusCase> {
};

TEST_P(IdentityStatusMapping, MapsTheStatusOntoItsOutcome)
{
    const StatusCase& c = GetParam();
    // Captures `c` by reference; the lambda runs only within signIn below.
    transport->onLogin = [&](const FakeIdentityTransport::Login&) -> iv1::LoginResponse {
        throw IdentityStatusError(c.code, c.message);
    };
    const IdentityResult result = signIn();
    if (c.unavailable) {
        EXPECT_TRUE(std::holds_alternative<IdentityUnavailable>(result)) << describe(result);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<IdentityRefused>(result)) << describe(result);
    const auto& refused = std::get<IdentityRefused>(result);
    EXPECT_EQ(refused.message, c.expectedMessage);
    EXPECT_EQ(refused.secondFactorRequired, c.secondFactor);
    EXPECT_EQ(refused.consoleFallback, c.fallback);
    // A refusal never revokes a token.
    EXPECT_TRUE(transport->logouts.empty());
}

// UNAVAILABLE and DEADLINE_EXCEEDED become unavailable; "second factor" in any case flags a second
// factor only on UNAUTHENTICATED; an empty message becomes the code's name; NOT_FOUND and
// UNIMPLEMENTED set the fallback; code 42 becomes "UNKNOWN". The last lambda names each test after
// its case.
INSTANTIATE_TEST_SUITE_P(
    Statuses, IdentityStatusMapping,
    ::testing::Values(
        StatusCase{"Unreachable", grpc::StatusCode::UNAVAILABLE, "Error connecting: refused", true, "", false,
                   false},
        StatusCase{"DeadlineExceeded", grpc::StatusCode::DEADLINE_EXCEEDED, "Deadline Exceeded", true, "", false,
                   false},
        StatusCase{"SecondFactorAnyCase", grpc::StatusCode::UNAUTHENTICATED, "A SECOND FACTOR is required", false,
                   "A SECOND FACTOR is required", true, false},
        StatusCase{"WrongPassword", grpc::StatusCode::UNAUTHENTICATED, "wrong password", false, "wrong password",
                   false, false},
        StatusCase{"UnauthenticatedWithoutMessage", grpc::StatusCode::UNAUTHENTICATED, "", false, "UNAUTHENTICATED",
                   false, false},
        StatusCase{"UnknownUserFallsBack", grpc::StatusCode::NOT_FOUND, "no such person", false, "no such person",
                   false, true},
        StatusCase{"NoSignInOfferedFallsBack", grpc::StatusCode::UNIMPLEMENTED, "", false, "UNIMPLEMENTED", false,
                   true},
        StatusCase{"NoRight", grpc::StatusCode::PERMISSION_DENIED, "not allowed", false, "not allowed", false, false},
        StatusCase{"Precondition", grpc::StatusCode::FAILED_PRECONDITION, "locked", false, "locked", false, false},
        StatusCase{"SecondFactorWordsOnAnotherCode", grpc::StatusCode::PERMISSION_DENIED, "second factor", false,
                   "second factor", false, false},
        StatusCase{"CodeOutsideTheStandardOnes", 42, "", false, "UNKNOWN", false, false}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// An exception that is not an IdentityStatusError carries no status, and counts as unavailable.
TEST_F(IdentitySignInTest, FailureWithoutStatusIsUnavailable)
{
    transport->onLogin = [](const FakeIdentityTransport::Login&) -> iv1::LoginResponse {
        throw std::runtime_error("socket closed");
    };
    const IdentityResult result = signIn();
    EXPECT_TRUE(std::holds_alternative<IdentityUnavailable>(result)) << describe(result);
}

TEST_F(IdentitySignInTest, AcceptedSignInCarriesTokenAndIdleTimeout)
{
    transport->onLogin = [](const FakeIdentityTransport::Login&) {
        return FakeIdentityTransport::signedIn("tok-ok", 1800);
    };
    const IdentityResult result = signIn();
    ASSERT_TRUE(std::holds_alternative<IdentityOk>(result)) << describe(result);
    EXPECT_TRUE(std::get<IdentityOk>(result).token == "tok-ok");
    // 1800 seconds, from the idle timeout the reply carries.
    EXPECT_EQ(std::get<IdentityOk>(result).idleTimeout, std::chrono::seconds(1800));
    ASSERT_EQ(transport->logins.size(), 1u);
    EXPECT_EQ(transport->logins[0].username, "ana");
    EXPECT_EQ(transport->logins[0].totp, "123456");
    EXPECT_TRUE(transport->logouts.empty());
}

struct RestrictionCase {
    const char* name;
    bool mustChangePassword;
    bool needsEnrolment;
    bool logoutFails;
};

void PrintTo(const RestrictionCase& c, std::ostream* out)
{
    *out << c.name;
}

class IdentityRestriction : public IdentitySignInTest, public ::testing::WithParamInterface<RestrictionCase> {
};

// The token of an account that must finish its set-up is given back at once,
// and the outcome stays "restricted" even when that fails.
TEST_P(IdentityRestriction, RevokesTheTokenAndReportsRestricted)
{
    const RestrictionCase& c = GetParam();
    // Set before the sign-in, so the revoke inside it fails in the LogoutFails case.
    transport->logoutFails = c.logoutFails;
    transport->onLogin = [&](const FakeIdentityTransport::Login&) {
        iv1::LoginResponse reply = FakeIdentityTransport::signedIn("tok-limited");
        reply.set_must_change_password(c.mustChangePassword);
        reply.set_needs_enrolment(c.needsEnrolment);
        return reply;
    };
    const IdentityResult result = signIn();
    EXPECT_TRUE(std::holds_alternative<IdentityRestricted>(result)) << describe(result);
    // Exactly one logout, with the restricted token, even when that logout fails.
    ASSERT_EQ(transport->logouts.size(), 1u);
    EXPECT_TRUE(transport->logouts[0] == "tok-limited");
}

INSTANTIATE_TEST_SUITE_P(Restrictions, IdentityRestriction,
                         ::testing::Values(RestrictionCase{"NewPassword", true, false, false},
                                           RestrictionCase{"Enrolment", false, true, false},
                                           RestrictionCase{"Both", true, true, false},
                                           RestrictionCase{"LogoutFails", false, true, true}),
                         [](const ::testing::TestParamInfo<RestrictionCase>& info) { return info.param.name; });

TEST_F(IdentitySignInTest, LogoutSwallowsEveryFailure)
{
    // logoutFails records the token and then fails; logoutFailsAtOnce fails before recording,
    // which is why only "tok-a" is logged.
    transport->logoutFails = true;
    EXPECT_NO_THROW(test::await(identity.logout("tok-a")));
    transport->logoutFails = false;
    transport->logoutFailsAtOnce = true;
    EXPECT_NO_THROW(test::await(identity.logout("tok-b")));
    ASSERT_EQ(transport->logouts.size(), 1u);
    EXPECT_TRUE(transport->logouts[0] == "tok-a");
}

// A sign-in still running when its client goes away completes all the same.
TEST_F(IdentitySignInTest, OutcomeArrivesAfterTheClientIsGone)
{
    transport->onLogin = [](const FakeIdentityTransport::Login&) {
        return FakeIdentityTransport::signedIn("tok-late");
    };
    // The fixture still holds the transport, so only the client goes away.
    auto client = std::make_unique<IdentitySignIn>(transport);
    QCoro::Task<IdentityResult> running = client->login("ana", "pw", "");
    client.reset();
    // The task was started before the reset and is awaited only afterwards.
    const IdentityResult result = test::await(std::move(running));
    EXPECT_TRUE(std::holds_alternative<IdentityOk>(result)) << describe(result);
}

} // namespace
} // namespace quillane
