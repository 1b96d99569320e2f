// The two connections: pinned trust, names, options, the application header
// and the update signals of every reply.

#include "console/api/GrpcConsoleApi.h"
#include "rpc/Connections.h"
#include "rpc/RpcCall.h"

#include "support/ApiTesting.h"
#include "support/TestConsoleServer.h"
#include "support/TestIdentityServer.h"
#include "support/TestPki.h"
#include "support/Wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace quillane {
namespace {

using test::await;
using test::ScriptedReply;
using test::TestPki;
using namespace std::chrono_literals;

// Paths under which the test servers are told how to reply and under which their recorded calls
// are looked up.
const char* const listBundlesPath = rpc::console::listBundles.path;
const char* const identityLoginPath = rpc::identity::login.path;

// A 5 s deadline, so a call that cannot complete fails the test instead of hanging it.
rpc::CallOptions shortCall()
{
    rpc::CallOptions options;
    options.timeout = 5s;
    return options;
}

// Runs one ListBundles call on a raw channel, without GrpcConsoleApi, and returns its final
// status. Callers may pass options that carry extra metadata.
grpc::Status listBundlesStatus(const std::shared_ptr<grpc::Channel>& channel, rpc::CallOptions options = shortCall())
{
    return await(rpc::call(channel, rpc::console::listBundles, cv1::ListBundlesRequest(), options)).status;
}

// The same for the identity service's Login call, always with the short deadline.
grpc::Status identityLoginStatus(const std::shared_ptr<grpc::Channel>& channel)
{
    return await(rpc::call(channel, rpc::identity::login, iv1::LoginRequest(), shortCall())).status;
}

// --- trust ------------------------------------------------------------------------

struct TrustCase {
    const char* name;
    // Produces the certificate pair the test server presents; it is called inside the loop, so
    // each case gets its own server.
    std::function<test::PemPair()> serverCertificate;
    // The CA PEM the client pins for this case.
    std::function<QByteArray()> trustedCa;
    const char* refusal; // the cause the user reads; none when the server is trusted
};

TEST(Connections, TrustOnlyThePinnedCaAndTheTlsName)
{
    // Only the first case pairs a certificate from the pinned CA with the expected TLS name. Each
    // of the others changes one thing: the issuer, the name, or the pinned root.
    const TrustCase cases[] = {
        {"pinned CA, right name", [] { return TestPki::shared().server(test::TestConsoleServer::tlsName); },
         [] { return TestPki::shared().caPem(); }, nullptr},
        {"foreign CA, right name", [] { return TestPki::shared().foreignServer(test::TestConsoleServer::tlsName); },
         [] { return TestPki::shared().caPem(); }, "certificate not trusted"},
        {"pinned CA, wrong name", [] { return TestPki::shared().wrongNameServer(); },
         [] { return TestPki::shared().caPem(); }, "wrong server name"},
        {"server of another root the client does not pin",
         [] { return TestPki::shared().server(test::TestConsoleServer::tlsName); },
         [] { return TestPki::shared().foreignCaPem(); }, "certificate not trusted"},
    };
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestConsoleServer server(c.serverCertificate());
        server.reply(listBundlesPath, ScriptedReply::with(cv1::ListBundlesResponse()));
        GrpcConsoleApi api(c.trustedCa(), server.endpoint(), [] {});
        // A trusted server must answer; the empty reply is awaited without an exception.
        if (!c.refusal) {
            EXPECT_NO_THROW(await(api.listBundles()));
            continue;
        }
        // failureOf returns the ApiError the call failed with.
        const ApiError error = test::failureOf(api.listBundles());
        EXPECT_EQ(error.code(), grpc::StatusCode::UNAVAILABLE);
        // The refusal becomes a short cause inside the fixed prefix. For example, a foreign CA
        // gives "Cannot reach the server (Error connecting: certificate not trusted)."
        EXPECT_EQ(error.message().toStdString(), std::string("Cannot reach the server (Error connecting: ") + c.refusal + ").");
        // The handshake is refused before any RPC reaches the server, so it records no call.
        EXPECT_TRUE(server.calls().empty());
    }
}

TEST(Connections, IdentityConnectionRefusesAForeignServer)
{
    // The identity channel pins the same way: a server certificate from the foreign CA is refused
    // with UNAVAILABLE, and the server records nothing.
    test::TestIdentityServer server(TestPki::shared().foreignServer(test::TestIdentityServer::tlsName));
    auto channel = createIdentityChannel(TestPki::shared().caPem(), server.endpoint());
    EXPECT_EQ(identityLoginStatus(channel).error_code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_TRUE(server.calls().empty());
}

TEST(Connections, AnUnusableCaIsRefusedBeforeAnyConnection)
{
    // An empty or whitespace-only CA throws PilotCaError from each way of building a connection.
    // The endpoint values are irrelevant because the throw comes first.
    for (const QByteArray& ca : {QByteArray(), QByteArray(" \n")}) {
        EXPECT_THROW(createConsoleChannel(Endpoint{"127.0.0.1", 1, "x"}, ca), PilotCaError);
        EXPECT_THROW(createIdentityChannel(ca), PilotCaError);
        EXPECT_THROW(GrpcConsoleApi(ca, Endpoint{"127.0.0.1", 1, "x"}, [] {}), PilotCaError);
    }
    // Start-up reads the asset without decoding it: the connections decode
    // it, also after a good one was accepted.
    const QByteArray good = TestPki::shared().caPem();
    EXPECT_NO_THROW(createIdentityChannel(good));
    // Rejected inputs: text that is not PEM, a private key, the good CA followed by a certificate
    // block with a broken body, and the good CA cut in half.
    for (const QByteArray& ca : {QByteArray("hello"), TestPki::shared().server("x.test").privateKeyPem,
                                 good + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
                                 good.left(good.size() / 2)}) {
        // constData() prints the rejected bytes in the failure message, so the failing case can be
        // told apart.
        EXPECT_THROW(createConsoleChannel(Endpoint{"127.0.0.1", 1, "x"}, ca), PilotCaError) << ca.constData();
        EXPECT_THROW(createIdentityChannel(ca), PilotCaError) << ca.constData();
    }
}

// --- the CA asset -------------------------------------------------------------------

TEST(PilotCa, LoadsOnlyCertificates)
{
    const QByteArray ca = TestPki::shared().caPem();
    const QByteArray both = ca + TestPki::shared().foreignCaPem();
    const QByteArray key = TestPki::shared().server("x.test").privateKeyPem;
    QByteArray crlf = both;
    // Every line end becomes CRLF, checking that Windows line ends in a two-CA file are accepted.
    crlf.replace("\n", "\r\n");
    struct Case {
        const char* name;
        std::optional<QByteArray> content; // none: no file
        // Whether loadPilotCa must return the file's bytes instead of throwing PilotCaError.
        bool accepted;
    };
    // In this table, acceptance needs every byte to belong to certificate blocks or blank lines. A
    // key, stray text, a NUL byte, a broken block or truncation anywhere rejects the whole file.
    const Case cases[] = {
        {"the CA", ca, true},
        {"two CAs", both, true},
        {"two CAs with CRLF line ends and blank lines", "\r\n" + crlf + "\r\n\r\n", true},
        {"missing file", std::nullopt, false},
        {"empty file", QByteArray(), false},
        {"blank file", QByteArray("\n \n"), false},
        {"not PEM", QByteArray("hello"), false},
        {"a key, not a certificate", key, false},
        // The decoder passes over blocks of other types and text.
        {"the CA followed by a key", ca + key, false},
        {"a key followed by the CA", key + ca, false},
        {"a key between two CAs", ca + key + TestPki::shared().foreignCaPem(), false},
        {"text before the CA", "Subject: CN=Pilot CA\n" + ca, false},
        {"a NUL byte and a key after the CA", ca + QByteArray(1, '\0') + key, false},
        {"a broken block after the CA",
         ca + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", false},
        {"a truncated CA", ca.left(ca.size() / 2), false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("ca.crt");
        // Every case reuses one path. Removing the file first makes the "missing file" case real
        // and keeps the previous case's content out of it.
        QFile::remove(path);
        if (c.content) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // QFile closes when it leaves the if block, so the bytes are on disk before
            // loadPilotCa reads them.
            file.write(*c.content);
        }
        // The accepted content comes back byte for byte, with CRLF and blank lines kept rather
        // than re-encoded.
        if (c.accepted)
            EXPECT_EQ(await(loadPilotCa(path)), *c.content);
        else
            EXPECT_THROW(await(loadPilotCa(path)), PilotCaError);
    }
}

// Start-up's read refuses only what it can tell without decoding.
TEST(PilotCa, ReadsAnyContentButNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ca.crt");
    // readPilotCa throws for a missing file.
    EXPECT_THROW(readPilotCa(path), PilotCaError) << "missing file";
    // Empty and whitespace-only files are refused, which needs no decoding.
    for (const QByteArray& content : {QByteArray(), QByteArray("\n \n")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closed before the read, so the write has reached the file.
        file.close();
        EXPECT_THROW(readPilotCa(path), PilotCaError) << "blank file";
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    // Content that is not a certificate passes this read unchanged; only the connections decode it
    // and refuse it.
    EXPECT_EQ(readPilotCa(path), QByteArray("hello"));
}

TEST(PilotCa, TheBundleShipsAUsableCa)
{
    // The asset path inside the built bundle, formed by string-literal concatenation with the
    // QUILLANE_BUNDLE_DIR macro.
    const QString asset = QStringLiteral(QUILLANE_BUNDLE_DIR "/Contents/Resources/assets/velmora-ca.crt");
    const QByteArray pem = await(loadPilotCa(asset));
    // The shipped CA must carry no private key, neither inside the PEM nor as a sibling key file.
    EXPECT_FALSE(pem.contains("PRIVATE KEY"));
    EXPECT_FALSE(QFile::exists(QStringLiteral(QUILLANE_BUNDLE_DIR "/Contents/Resources/assets/velmora-ca.key")));
}

// --- names, agents, proxies, limits -------------------------------------------------------

TEST(Connections, AuthorityIsTheTlsNameAndOnlyIdentityCallsNameTheApp)
{
    test::TestConsoleServer console;
    console.reply(listBundlesPath, ScriptedReply::with(cv1::ListBundlesResponse()));
    test::TestIdentityServer identity;
    identity.reply(identityLoginPath, ScriptedReply::with(iv1::LoginResponse()));

    ASSERT_TRUE(listBundlesStatus(createConsoleChannel(console.endpoint(), TestPki::shared().caPem())).ok());
    // Both servers reply with empty responses, so each records exactly one call whose metadata can
    // be inspected.
    ASSERT_TRUE(identityLoginStatus(createIdentityChannel(TestPki::shared().caPem(), identity.endpoint())).ok());

    const test::RecordedCall consoleCall = console.calls().at(0);
    const test::RecordedCall identityCall = identity.calls().at(0);
    // The :authority of each call is the service's TLS name, not the dialled address.
    EXPECT_EQ(consoleCall.authority, "console.quillane.test");
    EXPECT_EQ(identityCall.authority, "identity.quillane.test");
    // rfind(prefix, 0) == 0 means the identity user-agent starts with the app name and version
    // followed by the platform. The console user-agent must not mention the app at all.
    EXPECT_EQ(identityCall.value("user-agent").value_or("").rfind("Quillane 1.0.0 macOS ", 0), 0u)
        << identityCall.value("user-agent").value_or("");
    EXPECT_EQ(consoleCall.value("user-agent").value_or("").find("Quillane"), std::string::npos)
        << consoleCall.value("user-agent").value_or("");
}

TEST(Connections, ProxiesFromTheEnvironmentAreIgnored)
{
    test::TestConsoleServer server;
    server.reply(listBundlesPath, ScriptedReply::with(cv1::ListBundlesResponse()));
    // A port that just had a listener and no longer has one.
    const int deadPort = [] {
        test::TestConsoleServer gone;
        return gone.port();
    }();
    const std::string proxy = "http://127.0.0.1:" + std::to_string(deadPort);
    const char* const variables[] = {"grpc_proxy", "https_proxy", "http_proxy"};
    // All three proxy variables point at the dead port; if the channel honoured any of them, the
    // call would fail.
    for (const char* variable : variables)
        setenv(variable, proxy.c_str(), 1);
    const grpc::Status status = listBundlesStatus(createConsoleChannel(server.endpoint(), TestPki::shared().caPem()));
    // Unset at once, so later tests in the same process see no proxy.
    for (const char* variable : variables)
        unsetenv(variable);
    EXPECT_TRUE(status.ok()) << status.error_message();
}

TEST(Connections, AReplyAboveTheLibraryDefaultLimitIsAccepted)
{
    test::TestConsoleServer server;
    cv1::ListChannelsResponse big;
    // 3000 channels with 2000-byte names make more than 6,000,000 bytes. The assertion below
    // confirms the reply exceeds 5 MiB, above gRPC's default 4 MiB receive limit.
    for (int i = 0; i < 3000; ++i) {
        cv1::Channel* channel = big.add_channels();
        channel->set_id("ch-" + std::to_string(i));
        channel->mutable_profile()->set_display_name(std::string(2000, 'x'));
    }
    ASSERT_GT(big.ByteSizeLong(), 5u * 1024 * 1024);
    server.reply(rpc::console::listChannels.path, ScriptedReply::with(big));
    GrpcConsoleApi api(TestPki::shared().caPem(), server.endpoint(), [] {});
    EXPECT_EQ(await(api.listChannels(cv1::ListChannelsRequest())).channels_size(), 3000);
}

// The user reads a short cause after the fixed prefix; never the library's
// own text with addresses, ports and OpenSSL error codes.
TEST(Connections, AClosedPortIsRefused)
{
    // The endpoint of a server that has already shut down, so the connection is refused.
    const Endpoint endpoint = [] {
        test::TestConsoleServer gone;
        return gone.endpoint();
    }();
    GrpcConsoleApi api(TestPki::shared().caPem(), endpoint, [] {});
    const ApiError error = test::failureOf(api.listBundles());
    EXPECT_EQ(error.code(), grpc::StatusCode::UNAVAILABLE);
    // The library's own text is replaced by the single cause "refused".
    EXPECT_EQ(error.message().toStdString(), "Cannot reach the server (Error connecting: refused).");
}

// A peer that takes the connection and never answers the TLS handshake.
TEST(Connections, ASilentPeerTimesOut)
{
    QTcpServer silent;
    // Accepts TCP connections but never speaks TLS.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    GrpcConsoleApi::Options options;
    // The 200 ms connect timeout, not the 3 s call deadline, must end the call, and it is reported
    // as "timed out".
    options.timings.connectTimeout = 200ms;
    options.callTimeout = 3s;
    GrpcConsoleApi api(TestPki::shared().caPem(),
                       Endpoint{QStringLiteral("127.0.0.1"), int(silent.serverPort()), test::TestConsoleServer::tlsName},
                       [] {}, options);
    const ApiError error = test::failureOf(api.listBundles(), 10000);
    EXPECT_EQ(error.code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(error.message().toStdString(), "Cannot reach the server (Error connecting: timed out).");
}

// A server's own status 14 is not a connection failure: its text stays.
TEST(Connections, AServersOwnUnavailableKeepsItsText)
{
    test::TestConsoleServer server;
    // The server sends status 14 itself, so its own text is kept inside the same prefix instead of
    // being mapped to a connection cause.
    server.reply(listBundlesPath, ScriptedReply::failing(grpc::StatusCode::UNAVAILABLE, "down for maintenance"));
    GrpcConsoleApi api(TestPki::shared().caPem(), server.endpoint(), [] {});
    const ApiError error = test::failureOf(api.listBundles());
    EXPECT_EQ(error.code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(error.message().toStdString(), "Cannot reach the server (down for maintenance).");
}

// Notes the thread that destroys it.
struct EndProbe {
    // Shared, so the test can still read the slot after the probe is destroyed. It stays null
    // until the destructor stores a thread.
    std::shared_ptr<std::atomic<QThread*>> endedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    ~EndProbe() { endedOn->store(QThread::currentThread()); }
};

TEST(Connections, WhatAFinishedCallHoldsEndsOnTheMainThread)
{
    // A finished call may hold the last reference to its channel (the test
    // drops its own at once) and to state of the main thread: none of it may
    // end on the library's thread, inside the completion. Unary calls run as
    // such calls too. One call answers, the other runs into its deadline.
    test::TestConsoleServer server;
    // The 20 ms delay makes the reply arrive after startStream has returned.
    server.reply(listBundlesPath, ScriptedReply::with(cv1::ListBundlesResponse()).after(20ms));
    auto answeredProbe = std::make_shared<EndProbe>();
    auto expiredProbe = std::make_shared<EndProbe>();
    // Copies of the slots that stay readable after the probes have moved into the handlers.
    const auto answeredEnd = answeredProbe->endedOn;
    const auto expiredEnd = expiredProbe->endedOn;
    std::atomic<int> finished = 0;
    {
        // The channel exists only in this block, so after it the two running calls hold the last
        // references.
        auto channel = createConsoleChannel(server.endpoint(), TestPki::shared().caPem());
        auto start = [&](const char* path, google::protobuf::MessageLite&& request, rpc::CallOptions options,
                         std::shared_ptr<EndProbe> probe) {
            rpc::StreamHandlers handlers;
            // Each handler keeps the probe alive, so the probe ends only when the call's handlers
            // are destroyed.
            handlers.onMessage = [probe](grpc::ByteBuffer&) { return grpc::Status::OK; };
            // Counts completions and returns an empty std::function.
            handlers.onDone = [probe = std::move(probe), &finished](grpc::Status, int) -> std::function<void()> {
                ++finished;
                return {};
            };
            std::vector<grpc::ByteBuffer> requests;
            // The request is encoded to a ByteBuffer up front, because startStream takes a list of
            // encoded requests.
            requests.push_back(rpc::encode(request));
            rpc::startStream(channel, path, std::move(requests), options, std::move(handlers));
        };
        rpc::CallOptions brief;
        brief.timeout = 100ms;
        start(listBundlesPath, cv1::ListBundlesRequest(), shortCall(), std::move(answeredProbe));
        // No reply is scripted for watch, so this call ends only by its 100 ms deadline.
        start(rpc::console::watch.path, cv1::WatchRequest(), brief, std::move(expiredProbe));
    }
    // Waits until both calls have finished and both probes have been destroyed. The checks below
    // then require that to have happened on the main thread.
    ASSERT_TRUE(test::waitUntil([&] { return finished == 2 && *answeredEnd && *expiredEnd; }));
    EXPECT_EQ(answeredEnd->load(), qApp->thread());
    EXPECT_EQ(expiredEnd->load(), qApp->thread());
}

TEST(Connections, CallsShareOneConnectionUntilItsLifetimeEnds)
{
    test::TestConsoleServer server;
    // The 50 ms delay keeps both calls open at the same time.
    server.reply(listBundlesPath, ScriptedReply::with(cv1::ListBundlesResponse()).after(50ms));
    {
        GrpcConsoleApi api(TestPki::shared().caPem(), server.endpoint(), [] {});
        auto first = api.listBundles();
        auto second = api.listBundles();
        await(std::move(first));
        await(std::move(second));
        const auto calls = server.calls();
        // The same peer address for both calls means they shared one connection.
        EXPECT_EQ(calls.at(0).peer, calls.at(1).peer) << "two calls at once on a fresh client open one connection";
    }

    // Past the lifetime a new call moves to a fresh connection, while the
    // running change stream stays on the old one.
    server.clearCalls();
    GrpcConsoleApi::Options expiring;
    // A zero lifetime makes the connection expire at once, so the next unary call must open a new
    // one.
    expiring.connectionLifetime = 0ms;
    GrpcConsoleApi api(TestPki::shared().caPem(), server.endpoint(), [] {}, expiring);
    auto stream = std::make_shared<test::ServerStream>();
    server.reply(rpc::console::watch.path, ScriptedReply::streaming(stream));
    std::vector<std::string> events;
    auto subscription = api.watch({[&](const cv1::ChangeEvent& e) { events.push_back(e.object_id()); }, {}});
    ASSERT_TRUE(stream->waitUntilOpen());
    await(api.listBundles());
    // Different peers show that ListBundles took a new connection while watch kept the first.
    EXPECT_NE(server.calls(rpc::console::watch.path).at(0).peer, server.calls(listBundlesPath).at(0).peer);
    cv1::ChangeEvent event;
    event.set_object_id("still-open");
    // An event pushed after the switch still arrives, so the old connection kept the stream alive.
    stream->push(event);
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0], "still-open");
}

// --- the application header and update signals ------------------------------------------

TEST(UpdateChannel, EveryCallOfBothConnectionsNamesTheBuildWhileAReceiverIsInstalled)
{
    test::TestConsoleServer console;
    console.reply(listBundlesPath, ScriptedReply::with(cv1::ListBundlesResponse()));
    test::TestIdentityServer identity;
    identity.reply(identityLoginPath, ScriptedReply::with(iv1::LoginResponse()));
    // Made before any receiver exists: the header follows the installation.
    auto consoleChannel = createConsoleChannel(console.endpoint(), TestPki::shared().caPem());
    auto identityChannel = createIdentityChannel(TestPki::shared().caPem(), identity.endpoint());

    listBundlesStatus(consoleChannel);
    identityLoginStatus(identityChannel);
    // With no receiver installed, no call on either connection carries the header.
    EXPECT_EQ(console.calls().at(0).count("x-velmora-app"), 0);
    EXPECT_EQ(identity.calls().at(0).count("x-velmora-app"), 0);

    // Installing a receiver turns the header on even for channels made before it existed.
    test::RecordingReceiver receiver;
    rpc::CallOptions withOwnValue = shortCall();
    // The caller's own value for the header is replaced: the call must carry exactly one such
    // header, holding the build's value.
    withOwnValue.metadata.emplace_back("x-velmora-app", "someone-else/0.1");
    listBundlesStatus(consoleChannel, withOwnValue);
    identityLoginStatus(identityChannel);
    for (const test::RecordedCall& call : {console.calls().at(1), identity.calls().at(1)}) {
        EXPECT_EQ(call.count("x-velmora-app"), 1) << call.method;
        // The value is the app name, a slash, the version, a plus sign and the build number.
        EXPECT_EQ(call.value("x-velmora-app"), "quillane/1.0.0+10") << call.method;
    }
}

struct SignalCase {
    const char* name;
    // How the server answers ListBundles in this case.
    ScriptedReply reply;
    // The last signals the receiver must hold: latest build, minimum build, and refusal text.
    ServerSignals expected;
};

TEST(UpdateChannel, SignalsOfHeadersTrailersAndRefusalsReachTheReceiver)
{
    const cv1::ListBundlesResponse empty;
    // Only the build number is kept, so "1.0.1+11" gives 11 and " 12 " is trimmed to 12. A
    // FAILED_PRECONDITION text starting "app-update-required:" yields what follows, without the
    // leading space, and an empty rest gives an empty string rather than none.
    const SignalCase cases[] = {
        {"latest build in the headers", ScriptedReply::with(empty).header("x-velmora-app-latest", "1.0.1+11"),
         ServerSignals{11, std::nullopt, std::nullopt}},
        {"minimum build in the trailers", ScriptedReply::with(empty).trailer("x-velmora-app-minimum", " 12 "),
         ServerSignals{std::nullopt, 12, std::nullopt}},
        {"refusal", ScriptedReply::failing(grpc::StatusCode::FAILED_PRECONDITION,
                                           "app-update-required: Bitte aktualisieren \xE2\x80\x93 jetzt 100%"),
         ServerSignals{std::nullopt, std::nullopt, QString::fromUtf8("Bitte aktualisieren \xE2\x80\x93 jetzt 100%")}},
        {"refusal with a minimum in its trailers",
         ScriptedReply::failing(grpc::StatusCode::FAILED_PRECONDITION, "app-update-required:")
             .trailer("x-velmora-app-minimum", "11"),
         ServerSignals{std::nullopt, 11, QString("")}},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestConsoleServer server;
        server.reply(listBundlesPath, c.reply);
        test::RecordingReceiver receiver;
        GrpcConsoleApi api(TestPki::shared().caPem(), server.endpoint(), [] {});
        // A refused call throws ApiError to its caller; the other cases return normally.
        try {
            await(api.listBundles());
        } catch (const ApiError& error) {
            EXPECT_EQ(error.code(), grpc::StatusCode::FAILED_PRECONDITION)
                << "a refused call still fails for its caller";
        }
        ASSERT_TRUE(test::waitUntil([&] { return !receiver.received.empty(); }));
        // Signals arrive asynchronously, so extra event processing lets any later delivery show up
        // before the count is checked.
        test::pumpEvents(30);
        // A trailers-only reply may be read as headers and as trailers.
        EXPECT_LE(receiver.received.size(), 2u);
        // The last delivery must match the expected signals.
        EXPECT_EQ(receiver.received.back(), c.expected);
    }
}

TEST(UpdateChannel, RepliesWithoutSignalsAndRetiredReceiversGetNothing)
{
    test::TestConsoleServer server;
    // A latest version without "+build" and an unrelated trailer produce no signal.
    server.reply(listBundlesPath, ScriptedReply::with(cv1::ListBundlesResponse())
                                      .header("x-velmora-app-latest", "1.0.1")
                                      .trailer("x-other", "1"));
    GrpcConsoleApi api(TestPki::shared().caPem(), server.endpoint(), [] {});
    {
        test::RecordingReceiver receiver;
        await(api.listBundles());
        test::pumpEvents(50);
        // The receiver must hear nothing from this reply.
        EXPECT_TRUE(receiver.received.empty());
    }

    // A receiver that is replaced while a call runs hears nothing of it, nor
    // does its successor: the call was made for the first.
    server.reply(listBundlesPath, ScriptedReply::with(cv1::ListBundlesResponse())
                                      .header("x-velmora-app-latest", "1.0.1+12")
                                      .after(100ms));
    test::RecordingReceiver first;
    auto running = api.listBundles();
    test::RecordingReceiver second; // installs itself over `first`
    await(std::move(running));
    test::pumpEvents(50);
    // The call belongs to the receiver that was installed when it started, and that receiver has
    // been replaced, so neither receiver hears it.
    EXPECT_TRUE(first.received.empty());
    EXPECT_TRUE(second.received.empty());
    // A call started after the swap reaches `second`, which gets latestBuild 12 from "1.0.1+12".
    await(api.listBundles());
    ASSERT_TRUE(test::waitUntil([&] { return !second.received.empty(); }));
    EXPECT_EQ(second.received[0].latestBuild, 12);
}

} // namespace
} // namespace quillane
