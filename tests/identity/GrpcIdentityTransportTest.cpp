// The identity client over a real TLS connection to a scripted identity
// service: what goes on the wire, and how connection failures come out.

#include "identity/IdentitySignIn.h"
#include "rpc/Connections.h"
#include "support/Outage.h"
#include "support/TestIdentityServer.h"
#include "support/TestPki.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

using namespace std::chrono_literals;
using test::ScriptedReply;
using test::TestPki;

// Full RPC paths; the scripted server keys its replies and its recorded calls by them.
const std::string loginPath = "/velmora.identity.v1.AuthService/Login";
const std::string logoutPath = "/velmora.identity.v1.AuthService/Logout";

class GrpcIdentityTransportTest : public ::testing::Test {
protected:
    IdentitySignIn over(const test::TestIdentityServer& target, std::chrono::milliseconds deadline = 5s)
    {
        return over(target.endpoint(), deadline, ConnectionTimings());
    }
    IdentitySignIn over(const Endpoint& endpoint, std::chrono::milliseconds deadline, ConnectionTimings timings)
    {
        // The lambda copies endpoint and timings; every channel it makes is also kept in
        // keptChannels.
        auto makeChannel = [endpoint, timings] {
            auto channel = createIdentityChannel(TestPki::shared().caPem(), endpoint, timings);
            keptChannels().push_back(channel);
            return channel;
        };
        return IdentitySignIn(std::make_shared<GrpcIdentityTransport>(makeChannel, deadline));
    }

    // Every channel made, held for the whole run, as the product holds its
    // identity connection: a channel must not be released on the library's own
    // thread by a call that outlives the test.
    static std::vector<std::shared_ptr<grpc::Channel>>& keptChannels()
    {
        // A function-local static: one list for the whole test process, never emptied, so each
        // channel lives until exit.
        static std::vector<std::shared_ptr<grpc::Channel>> channels;
        return channels;
    }

    test::TestIdentityServer server;
};

TEST_F(GrpcIdentityTransportTest, SignInSendsTheFormWithoutBearer)
{
    iv1::LoginResponse reply;
    reply.set_token("tok-wire");
    reply.set_idle_timeout_seconds(600);
    server.reply(loginPath, ScriptedReply::with(reply));
    IdentitySignIn identity = over(server);

    // Spaces around the password check that it goes on the wire unchanged.
    const IdentityResult result = test::await(identity.login("ana", " pass word ", "654321"));

    ASSERT_TRUE(std::holds_alternative<IdentityOk>(result));
    EXPECT_TRUE(std::get<IdentityOk>(result).token == "tok-wire");
    EXPECT_EQ(std::get<IdentityOk>(result).idleTimeout, 600s);
    const auto calls = server.calls(loginPath);
    ASSERT_EQ(calls.size(), 1u);
    const auto request = calls[0].request<iv1::LoginRequest>();
    EXPECT_EQ(request.username(), "ana");
    EXPECT_TRUE(request.password() == " pass word ");
    EXPECT_EQ(request.totp(), "654321");
    // Sign-in carries no authorization header at all.
    EXPECT_EQ(calls[0].count("authorization"), 0);
    // The channel names the server by its TLS name, so the certificate check is made against that
    // name.
    EXPECT_EQ(calls[0].authority, test::TestIdentityServer::tlsName);
}

TEST_F(GrpcIdentityTransportTest, SignOutCarriesTheBearerToken)
{
    server.reply(logoutPath, ScriptedReply::with(iv1::LogoutResponse()));
    IdentitySignIn identity = over(server);

    test::await(identity.logout("tok-out"));

    const auto calls = server.calls(logoutPath);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].value("authorization") == std::optional<std::string>("Bearer tok-out"));
}

// A header value with control characters would abort the process inside
// the RPC library; such a token is never sent.
TEST_F(GrpcIdentityTransportTest, UnprintableTokenIsNeverSent)
{
    server.reply(logoutPath, ScriptedReply::with(iv1::LogoutResponse()));
    IdentitySignIn identity = over(server);

    // A CR LF that would add a header, a non-ASCII letter and an empty token: none reaches the
    // server, so the single recorded call is "tok-fine".
    for (const QString& token : {QString("tok\r\nx-evil: 1"), QString("tök"), QString()})
        EXPECT_NO_THROW(test::await(identity.logout(token)));
    test::await(identity.logout("tok-fine"));

    EXPECT_EQ(server.calls(logoutPath).size(), 1u);
}

TEST_F(GrpcIdentityTransportTest, SignOutFailureIsSwallowed)
{
    // The service refuses the logout; the call still returns normally, and exactly one call shows
    // it was not retried.
    server.reply(logoutPath, ScriptedReply::failing(grpc::StatusCode::UNAUTHENTICATED, "expired"));
    IdentitySignIn identity = over(server);
    EXPECT_NO_THROW(test::await(identity.logout("tok-old")));
    EXPECT_EQ(server.calls(logoutPath).size(), 1u);
}

TEST_F(GrpcIdentityTransportTest, ServiceDownIsUnavailable)
{
    IdentitySignIn identity = over(server);
    server.shutdown();
    const IdentityResult result = test::await(identity.login("ana", "pw", ""), 15000);
    EXPECT_TRUE(std::holds_alternative<IdentityUnavailable>(result));
}

TEST_F(GrpcIdentityTransportTest, SilenceBeyondTheDeadlineIsUnavailable)
{
    // The reply comes 3 s late against a 200 ms deadline.
    server.reply(loginPath, ScriptedReply::with(iv1::LoginResponse()).after(3s));
    IdentitySignIn identity = over(server, 200ms);
    const IdentityResult result = test::await(identity.login("ana", "pw", ""));
    EXPECT_TRUE(std::holds_alternative<IdentityUnavailable>(result));
}

TEST_F(GrpcIdentityTransportTest, ServerOfAnotherAuthorityIsUnavailable)
{
    // Same TLS name but a certificate from another authority, so the handshake fails and no call
    // is recorded.
    test::TestIdentityServer foreign(TestPki::shared().foreignServer(test::TestIdentityServer::tlsName));
    IdentitySignIn identity = over(foreign);
    const IdentityResult result = test::await(identity.login("ana", "pw", ""), 15000);
    EXPECT_TRUE(std::holds_alternative<IdentityUnavailable>(result));
    EXPECT_TRUE(foreign.calls().empty());
}

// Right after an outage of the identity service a sign-in reaches it, and
// so is never taken to the console's own sign-in as if the service were
// still away: the connection does not sit out its reconnect back-off.
TEST_F(GrpcIdentityTransportTest, ASignInRightAfterAnOutageReachesTheService)
{
    server.reply(loginPath, ScriptedReply::failing(grpc::StatusCode::UNAUTHENTICATED, "wrong password"));
    // The relay sits between client and server so the test can cut and restore the connection.
    test::TcpRelay relay(server.port());
    IdentitySignIn identity = over(relay.endpoint(server.endpoint()), 5s, test::scaledBackoff());
    auto signIn = [&] { return test::await(identity.login("ana", "pw", "")); };

    for (const test::NamedOutage& outage : test::typicalOutages()) {
        SCOPED_TRACE(outage.name);
        // Refused first, proving the service is reached before the outage.
        ASSERT_TRUE(std::holds_alternative<IdentityRefused>(signIn()));
        test::sitOut(relay, outage.plan,
                     [&] { EXPECT_TRUE(std::holds_alternative<IdentityUnavailable>(signIn())); });
        // Cleared so only the sign-in after the outage is counted.
        server.clearCalls();

        const IdentityResult result = signIn();

        ASSERT_TRUE(std::holds_alternative<IdentityRefused>(result)) << "the service was reached";
        EXPECT_EQ(std::get<IdentityRefused>(result).message, "wrong password");
        EXPECT_EQ(server.calls(loginPath).size(), 1u);
    }
}

// OK without a reply message is status 12, which means "try the console".
TEST_F(GrpcIdentityTransportTest, AnswerWithoutReplyFallsBackToTheConsole)
{
    // A default ScriptedReply answers OK with no message.
    server.reply(loginPath, ScriptedReply());
    IdentitySignIn identity = over(server);
    const IdentityResult result = test::await(identity.login("ana", "pw", ""));
    ASSERT_TRUE(std::holds_alternative<IdentityRefused>(result));
    EXPECT_TRUE(std::get<IdentityRefused>(result).consoleFallback);
}

TEST_F(GrpcIdentityTransportTest, EnrolmentNeededRevokesOverTheWire)
{
    iv1::LoginResponse reply;
    reply.set_token("tok-enrol");
    reply.set_needs_enrolment(true);
    server.reply(loginPath, ScriptedReply::with(reply));
    // The logout reply is scripted too, since the restricted token is revoked with a second call.
    server.reply(logoutPath, ScriptedReply::with(iv1::LogoutResponse()));
    IdentitySignIn identity = over(server);

    const IdentityResult result = test::await(identity.login("ana", "pw", ""));

    EXPECT_TRUE(std::holds_alternative<IdentityRestricted>(result));
    const auto logouts = server.calls(logoutPath);
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_TRUE(logouts[0].value("authorization") == std::optional<std::string>("Bearer tok-enrol"));
}

} // namespace
} // namespace quillane
