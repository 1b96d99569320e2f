// After an outage of the server, the next call reaches it as soon as it is
// back: a connection whose attempts failed does not sit out its reconnect
// back-off (up to 120 s) failing every call at once.

#include "console/api/GrpcConsoleApi.h"
#include "rpc/RpcMethods.h"

#include "support/ApiTesting.h"
#include "support/Outage.h"
#include "support/TestConsoleServer.h"
#include "support/TestPki.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace quillane {
namespace {

using namespace std::chrono_literals;
using test::ScriptedReply;
using test::TestPki;

TEST(Outage, TheFirstCallAfterTheServerIsBackReachesIt)
{
    test::TestConsoleServer server;
    server.reply(rpc::console::listBundles.path, ScriptedReply::with(cv1::ListBundlesResponse()));
    test::TcpRelay relay(server.port());
    GrpcConsoleApi::Options options;
    options.timings = test::scaledBackoff();
    GrpcConsoleApi api(TestPki::shared().caPem(), relay.endpoint(server.endpoint()), [] {}, options);

    for (const test::NamedOutage& outage : test::typicalOutages()) {
        SCOPED_TRACE(outage.name);
        ASSERT_NO_THROW(test::await(api.listBundles()));
        server.clearCalls();

        int failed = 0;
        test::sitOut(relay, outage.plan, [&] {
            const ApiError error = test::failureOf(api.listBundles());
            EXPECT_EQ(error.code(), 14);
            // The first may still meet the connection that is being cut.
            if (failed++ > 0) {
                EXPECT_EQ(error.message().toStdString(), "Cannot reach the server (Error connecting: refused).");
            }
        });
        EXPECT_TRUE(server.calls().empty());

        QElapsedTimer clock;
        clock.start();
        EXPECT_NO_THROW(test::await(api.listBundles()));
        EXPECT_LT(clock.elapsed(), 1000) << "the server is reached at once";
        EXPECT_EQ(server.calls().size(), 1u);
    }
}

// A call made while a connection attempt that began before it is under way
// is not failed by that attempt: here the server hung, the first call's
// attempt waits on it, and the server is restarted (cutting what it had
// taken) after the second call was made. The first call fails with its own
// attempt; the second reaches the server, which sees it once.
TEST(Outage, ACallIsNotFailedByAConnectionAttemptThatBeganBeforeIt)
{
    test::TestConsoleServer server;
    server.reply(rpc::console::listBundles.path, ScriptedReply::with(cv1::ListBundlesResponse()));
    test::TcpRelay relay(server.port());
    GrpcConsoleApi api(TestPki::shared().caPem(), relay.endpoint(server.endpoint()), [] {});

    relay.freeze();
    auto first = api.listBundles();
    ASSERT_TRUE(test::waitUntil([&] { return relay.held() == 1; }));
    auto second = api.listBundles();
    relay.thaw();

    EXPECT_EQ(test::failureOf(std::move(first)).code(), 14);
    EXPECT_NO_THROW(test::await(std::move(second)));
    EXPECT_EQ(server.calls(rpc::console::listBundles.path).size(), 1u);
}

// A request that may have reached the server is never sent again: a change
// whose connection is cut while the server works on it fails, and the server
// has it once.
TEST(Outage, AChangeWhoseConnectionIsCutIsNotSentAgain)
{
    test::TestConsoleServer server;
    server.reply(rpc::console::updateBundle.path, ScriptedReply::with(cv1::Bundle()).after(10'000ms));
    server.reply(rpc::console::listBundles.path, ScriptedReply::with(cv1::ListBundlesResponse()));
    test::TcpRelay relay(server.port());
    GrpcConsoleApi api(TestPki::shared().caPem(), relay.endpoint(server.endpoint()), [] {});

    auto change = api.updateBundle(cv1::Bundle(), 3);
    ASSERT_TRUE(server.waitForCalls(rpc::console::updateBundle.path, 1));
    relay.stop();
    EXPECT_EQ(test::failureOf(std::move(change)).code(), 14);
    relay.start();
    // Any second attempt would have been sent before the failure was seen.
    EXPECT_NO_THROW(test::await(api.listBundles()));
    EXPECT_EQ(server.calls(rpc::console::updateBundle.path).size(), 1u);
}

// A peer that takes the connection and never answers the TLS handshake, at
// a call made after the connection had failed: the call waits for one
// connection attempt, up to the connect time-out, and then fails.
TEST(Outage, ACallAfterFailedAttemptsWaitsForOneAttempt)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const Endpoint endpoint{QStringLiteral("127.0.0.1"), int(silent.serverPort()), test::TestConsoleServer::tlsName};
    test::TcpRelay relay(endpoint.port);
    GrpcConsoleApi::Options options;
    options.timings = test::scaledBackoff();
    options.timings.connectTimeout = 300ms;
    options.callTimeout = 5s;
    GrpcConsoleApi api(TestPki::shared().caPem(), relay.endpoint(endpoint), [] {}, options);

    relay.stop();
    EXPECT_EQ(test::failureOf(api.listBundles()).message().toStdString(),
              "Cannot reach the server (Error connecting: refused).");
    relay.start();
    const ApiError error = test::failureOf(api.listBundles(), 10000);
    EXPECT_EQ(error.message().toStdString(), "Cannot reach the server (Error connecting: timed out).");
}

} // namespace
} // namespace quillane
