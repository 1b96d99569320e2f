// Sign-in at both services, the second factor, bearer tokens and the idle
// time-out.

#include "devserver/ServerFixture.h"

#include "tools/devserver/Totp.h"

namespace quillane::devserver::test {
namespace {

using AuthTest = ServerTest;

// Lower-cases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 127.
std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Each refusal must avoid any mention of a second factor, since the sign-in screen would otherwise
// ask for a code instead of showing the error.
TEST_F(AuthTest, ConsoleSignInRefusals)
{
    struct Case {
        const char* user;
        const char* password;
        Code code;
    };
    // An unknown user and a wrong password give the same code, while a known but disabled account
    // with its right password is PERMISSION_DENIED.
    const Case cases[] = {
        {"olivia", "wrong-password", Code::UNAUTHENTICATED},
        {"nobody", "olivia-dev-pass", Code::UNAUTHENTICATED},
        {"dina", "dina-dev-pass", Code::PERMISSION_DENIED},      // disabled
        {"ivan", "ivan-dev-pass", Code::UNAUTHENTICATED},        // signs in through the identity service
        {"nora", "nora-dev-pass", Code::UNAUTHENTICATED},        // no console account at all
    };
    for (const Case& c : cases) {
        const grpc::Status status = tryLogin(c.user, c.password, "");
        EXPECT_EQ(status.error_code(), c.code) << c.user;
        // Compared in lower case so any capitalisation of the phrase also fails the check.
        EXPECT_EQ(lower(status.error_message()).find("second factor"), std::string::npos) << c.user;
    }
    cv1::LoginResponse reply;
    ASSERT_TRUE(tryLogin("olivia", "olivia-dev-pass", "", &reply).ok());
    EXPECT_FALSE(reply.token().empty());
    EXPECT_EQ(reply.user().username(), "olivia");
    // 600 seconds is the limit the idle test steps around with 9 and 11 minutes.
    EXPECT_EQ(reply.idle_timeout_seconds(), 600);
}

TEST_F(AuthTest, SecondFactor)
{
    const grpc::Status missing = tryLogin("sofia", "sofia-dev-pass", "");
    EXPECT_EQ(missing.error_code(), Code::UNAUTHENTICATED);
    EXPECT_EQ(missing.error_message(), "second factor required");

    // currentCode yields an optional; sofia has a second factor, so it is dereferenced without a
    // check.
    const std::string current = *currentCode("sofia", now());
    // Picks a six-digit code that surely differs from the current one: 000001 when the current
    // happens to be 000000.
    const std::string wrong = current == "000000" ? "000001" : "000000";
    const grpc::Status refused = tryLogin("sofia", "sofia-dev-pass", wrong);
    EXPECT_EQ(refused.error_code(), Code::UNAUTHENTICATED);
    EXPECT_EQ(lower(refused.error_message()).find("second factor"), std::string::npos)
        << "the screen shows this message instead of asking for the code again";

    // A wrong password is refused as such, even with the right code.
    EXPECT_EQ(tryLogin("sofia", "nope", current).error_message(), "Wrong user name or password.");

    EXPECT_TRUE(tryLogin("sofia", "sofia-dev-pass", current).ok());
    // The previous step still counts, two steps back no longer.
    EXPECT_TRUE(tryLogin("sofia", "sofia-dev-pass", *currentCode("sofia", now() - 30s)).ok());
    // 90 seconds back is three 30-second steps earlier, beyond the one step back still accepted.
    const std::string old = *currentCode("sofia", now() - 90s);
    // Six-digit codes can repeat between steps; if the old code equals any code still accepted,
    // its refusal can't be tested and the check is skipped.
    const bool collides =
        old == current || old == *currentCode("sofia", now() - 30s) || old == *currentCode("sofia", now() + 30s);
    if (!collides) {
        EXPECT_FALSE(tryLogin("sofia", "sofia-dev-pass", old).ok());
    }
    // An account without a second factor yields an empty optional.
    EXPECT_FALSE(currentCode("olivia", now())) << "olivia has no second factor";
}

// Times are Unix seconds; 59 seconds lies in the second 30-second step (59 / 30 = 1), which gives
// 287082.
TEST(Totp, FollowsRfc6238)
{
    // The test vectors of RFC 6238 (SHA-1), last six digits.
    const std::string secret = "12345678901234567890";
    const std::pair<std::int64_t, const char*> vectors[] = {
        {59, "287082"}, {1111111109, "081804"}, {1111111111, "050471"}, {1234567890, "005924"}, {2000000000, "279037"},
    };
    for (const auto& [seconds, code] : vectors)
        EXPECT_EQ(totpCode(secret, std::chrono::system_clock::time_point(std::chrono::seconds(seconds))), code)
            << seconds;
}

TEST_F(AuthTest, TokensOnEveryCallButTheSignIn)
{
    cv1::WhoAmIResponse me;
    // No token and an unknown token are both UNAUTHENTICATED, at the auth service and the
    // catalogue alike.
    EXPECT_EQ(auth->WhoAmI(context().get(), {}, &me).error_code(), Code::UNAUTHENTICATED);
    EXPECT_EQ(auth->WhoAmI(context("made-up").get(), {}, &me).error_code(), Code::UNAUTHENTICATED);
    cv1::ListChannelsResponse list;
    EXPECT_EQ(catalog->ListChannels(context().get(), {}, &list).error_code(), Code::UNAUTHENTICATED);

    const std::string token = login("carlo");
    ASSERT_TRUE(auth->WhoAmI(context(token).get(), {}, &me).ok());
    EXPECT_EQ(me.user().username(), "carlo");

    cv1::LogoutResponse out;
    // Logout revokes the token itself, so the same token fails right after.
    ASSERT_TRUE(auth->Logout(context(token).get(), {}, &out).ok());
    EXPECT_EQ(auth->WhoAmI(context(token).get(), {}, &me).error_code(), Code::UNAUTHENTICATED);
}

TEST_F(AuthTest, IdleTimeOutEndsTheSessionAndUseKeepsItAlive)
{
    const std::string token = login("vera");
    cv1::WhoAmIResponse me;
    // advance moves the server's clock; two 9-minute gaps stay under the 10-minute limit only
    // because each call restarts the idle time.
    advance(9min);
    ASSERT_TRUE(auth->WhoAmI(context(token).get(), {}, &me).ok()) << "within the time-out";
    advance(9min);
    ASSERT_TRUE(auth->WhoAmI(context(token).get(), {}, &me).ok()) << "the last call counts, not the sign-in";
    // 11 minutes since the last call exceeds 600 seconds, so the session expires.
    advance(11min);
    EXPECT_EQ(auth->WhoAmI(context(token).get(), {}, &me).error_code(), Code::UNAUTHENTICATED);
    advance(-11min);
    EXPECT_EQ(auth->WhoAmI(context(token).get(), {}, &me).error_code(), Code::UNAUTHENTICATED)
        << "an idle session is gone for good";
}

TEST_F(AuthTest, IdentityServiceAndItsTokens)
{
    // Signs in at the identity service directly, with no token in the context.
    auto identityLogin = [&](const std::string& user, const std::string& password, iv1::LoginResponse* reply) {
        iv1::LoginRequest request;
        request.set_username(user);
        request.set_password(password);
        return identity->Login(context().get(), request, reply);
    };
    iv1::LoginResponse reply;
    EXPECT_EQ(identityLogin("olivia", "olivia-dev-pass", &reply).error_code(), Code::NOT_FOUND)
        << "unknown here: the console's own sign-in is tried";
    EXPECT_EQ(identityLogin("ivan", "wrong", &reply).error_code(), Code::UNAUTHENTICATED);

    ASSERT_TRUE(identityLogin("ivan", "ivan-dev-pass", &reply).ok());
    EXPECT_FALSE(reply.needs_enrolment());
    cv1::WhoAmIResponse me;
    ASSERT_TRUE(auth->WhoAmI(context(reply.token()).get(), {}, &me).ok()) << "identity tokens are accepted";
    EXPECT_EQ(me.user().username(), "ivan");
    EXPECT_EQ(me.user().source(), "identity");

    ASSERT_TRUE(identityLogin("nora", "nora-dev-pass", &reply).ok());
    EXPECT_EQ(auth->WhoAmI(context(reply.token()).get(), {}, &me).error_code(), Code::PERMISSION_DENIED)
        << "an identity account without a console role";

    ASSERT_TRUE(identityLogin("felix", "felix-dev-pass", &reply).ok());
    EXPECT_TRUE(reply.needs_enrolment()) << "must finish the first sign-in at the identity service";

    // Sign-out at the identity service revokes the token at the console too.
    ASSERT_TRUE(identityLogin("ivan", "ivan-dev-pass", &reply).ok());
    // The logout carries the token in its own context; the check that follows builds a fresh
    // context with the same token.
    auto logout = context(reply.token());
    iv1::LogoutResponse out;
    ASSERT_TRUE(identity->Logout(logout.get(), {}, &out).ok());
    EXPECT_EQ(auth->WhoAmI(context(reply.token()).get(), {}, &me).error_code(), Code::UNAUTHENTICATED);

    // With the identity service marked down, its sign-in reports UNAVAILABLE.
    server->hooks().setIdentityDown(true);
    EXPECT_EQ(identityLogin("ivan", "ivan-dev-pass", &reply).error_code(), Code::UNAVAILABLE);
}

TEST_F(AuthTest, ChangePassword)
{
    const std::string token = login("mika");
    auto change = [&](const std::string& old, const std::string& fresh) {
        cv1::ChangePasswordRequest request;
        request.set_old_password(old);
        request.set_new_password(fresh);
        cv1::ChangePasswordResponse reply;
        return auth->ChangePassword(context(token).get(), request, &reply);
    };
    // Code 16 is UNAUTHENTICATED; a wrong old password gets FAILED_PRECONDITION instead.
    EXPECT_EQ(change("wrong", "a-long-new-password").error_code(), Code::FAILED_PRECONDITION)
        << "not 16: a mistyped password must not end the session";
    // By these cases the minimum length lies above 5 characters and at most 19, the length of the
    // accepted password.
    EXPECT_EQ(change("mika-dev-pass", "short").error_code(), Code::INVALID_ARGUMENT);
    ASSERT_TRUE(change("mika-dev-pass", "a-long-new-password").ok());
    EXPECT_FALSE(tryLogin("mika", "mika-dev-pass", "").ok());
    EXPECT_TRUE(tryLogin("mika", "a-long-new-password", "").ok());
    cv1::WhoAmIResponse me;
    EXPECT_TRUE(auth->WhoAmI(context(token).get(), {}, &me).ok()) << "the session goes on";
}

TEST_F(AuthTest, HooksFailDelayAndEndSessions)
{
    const std::string token = login("olivia");
    // The last argument limits the failure to one call, so the next ListBundles succeeds.
    server->hooks().fail("/velmora.console.v1.CatalogService/ListBundles", Code::INTERNAL, "boom", 1);
    cv1::ListBundlesResponse bundles;
    const grpc::Status failed = catalog->ListBundles(context(token).get(), {}, &bundles);
    EXPECT_EQ(failed.error_code(), Code::INTERNAL);
    EXPECT_EQ(failed.error_message(), "boom");
    EXPECT_TRUE(catalog->ListBundles(context(token).get(), {}, &bundles).ok()) << "failed once only";

    // The hooks log both calls with their status and user, the injected failure included.
    const auto calls = server->hooks().calls("/velmora.console.v1.CatalogService/ListBundles");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, Code::INTERNAL);
    EXPECT_EQ(calls[1].code, Code::OK);
    EXPECT_EQ(calls[1].user, "olivia");

    server->hooks().delay("/velmora.console.v1.AuthService/WhoAmI", 100ms);
    const auto before = std::chrono::steady_clock::now();
    cv1::WhoAmIResponse delayed;
    ASSERT_TRUE(auth->WhoAmI(context(token).get(), {}, &delayed).ok());
    // steady_clock measures the real delay, independent of the server clock that advance moves.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    // Removes the delay so the later WhoAmI call is not slowed.
    server->hooks().clear("/velmora.console.v1.AuthService/WhoAmI");

    // Ends olivia's sessions from the server side, without a logout call.
    server->hooks().endSessions("olivia");
    cv1::WhoAmIResponse me;
    EXPECT_EQ(auth->WhoAmI(context(token).get(), {}, &me).error_code(), Code::UNAUTHENTICATED);
}

TEST_F(AuthTest, NoSecretInTheCallLog)
{
    ASSERT_FALSE(login("sofia").empty());
    // Scans every logged call message after a full sign-in with password and TOTP code.
    for (const CallRecord& call : server->hooks().calls()) {
        EXPECT_EQ(call.message.find("sofia-dev-pass"), std::string::npos);
        // Every seeded password has the form name-dev-pass, so any "dev-" substring in a message
        // fails the check.
        EXPECT_EQ(call.message.find("dev-"), std::string::npos) << "no token";
    }
}

} // namespace
} // namespace quillane::devserver::test
