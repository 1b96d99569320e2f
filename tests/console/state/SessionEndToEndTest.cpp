// The whole session over real TLS connections to the test servers: start-up,
// sign-in with the identity service down, the change feed, and the end of
// the session when the server refuses the token.

#include "console/Startup.h"
#include "rpc/ApiError.h"
#include "rpc/RpcMethods.h"
#include "support/MemoryKeychain.h"
#include "support/SessionPrinting.h"
#include "support/TestConsoleServer.h"
#include "support/TestIdentityServer.h"
#include "support/TestPki.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace quillane {
namespace {

using namespace std::chrono_literals;
using test::ScriptedReply;
using test::waitUntil;

namespace paths = rpc::console;
// The longest wait in this file, used for every step that crosses a real TLS connection or waits
// on a server reply; the waitUntil at 127 and the pumps use the helpers' own defaults instead.
constexpr int networkWaitMs = 20000;

// Each test gets its own temporary directory, both test servers, a fresh stream and an empty
// in-memory keychain. The constructor points `settings` at all of them before any test body runs,
// so a test can still change `settings` or shut a server down before it calls start().
class SessionEndToEndTest : public ::testing::Test {
protected:
    SessionEndToEndTest()
    {
        // Start-up takes the certificate authority as a file path, so the shared test CA is
        // written into the temporary directory; if the file cannot be opened nothing is written,
        // but `caPath` still points at it.
        const QString caPath = dir.filePath("velmora-ca.crt");
        QFile file(caPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(test::TestPki::shared().caPem());
        settings.caPath = caPath;
        settings.identityEndpoint = identityServer.endpoint();
        settings.session.endpoint = console.endpoint();
        settings.installUpdater = nullptr;
        // Short workspace delays keep the tests' waits small: 20 ms for gathering and a single 50
        // ms reconnect delay.
        settings.session.workspace.gatherDelay = 20ms;
        settings.session.workspace.reconnectDelays = {50ms};

        // Each list call answers with exactly one item, so a loaded catalogue holds one channel
        // (checked at 111). The watch call is answered through `stream`, which the tests push
        // events into and observe for open and cancel.
        cv1::ListChannelsResponse channels;
        channels.add_channels()->set_id("ch-1");
        console.reply(paths::listChannels.path, ScriptedReply::with(channels));
        cv1::ListBundlesResponse bundles;
        bundles.add_bundles()->set_id("b-1");
        console.reply(paths::listBundles.path, ScriptedReply::with(bundles));
        cv1::ListPackagesResponse packages;
        packages.add_packages()->set_id("p-1");
        console.reply(paths::listPackages.path, ScriptedReply::with(packages));
        console.reply(paths::watch.path, ScriptedReply::streaming(stream));
    }

    // ASSERT cannot be used in a function that returns a value, so this only records a null
    // controller and each caller asserts the result itself.
    SessionController* start()
    {
        SessionController* controller = test::await(startSession(&owner, &keychain, settings));
        EXPECT_NE(controller, nullptr);
        return controller;
    }

    // The object type stays empty for events such as ready, which name no type.
    static cv1::ChangeEvent event(cv1::ChangeEventKind kind, const std::string& type = {})
    {
        cv1::ChangeEvent change;
        change.set_kind(kind);
        change.set_object_type(type);
        return change;
    }

    // Members are destroyed in reverse order, so this directory and the CA file in it go last,
    // after everything that reads the file.
    QTemporaryDir dir;
    test::TestConsoleServer console;
    test::TestIdentityServer identityServer;
    std::shared_ptr<test::ServerStream> stream = std::make_shared<test::ServerStream>();
    test::MemoryKeychain keychain;
    StartupSettings settings;
    // Declared last so it is destroyed first: whatever start-up parents to it goes before the
    // keychain, stream and servers.
    QObject owner;
};

TEST_F(SessionEndToEndTest, ConsoleSignInFeedAndExpiry)
{
    // With the identity server down, sign-in must fall back to the console's own login, which is
    // scripted to return "tok-e2e" before the controller starts.
    identityServer.shutdown();
    cv1::LoginResponse login;
    login.set_token("tok-e2e");
    login.mutable_user()->set_username("ana");
    console.reply(paths::login.path, ScriptedReply::with(login));
    SessionController* controller = start();
    ASSERT_NE(controller, nullptr);

    test::await(controller->restore());
    ASSERT_FALSE(controller->signedIn()) << "nothing was saved";

    // Sign-in gets the long wait because the attempt first fails against the closed identity
    // server before it reaches the console.
    test::await(controller->signIn("ana", "pw", ""), networkWaitMs);
    ASSERT_TRUE(controller->signedIn());
    EXPECT_FALSE(controller->viaIdentity()) << "the identity service is down";
    // The saved session holds the console token with the identity flag false, because the token
    // came from the console login.
    EXPECT_EQ(SavedSession::fromJson(keychain.items.value(KeychainSessionStore::key)),
              (SavedSession{"ana", "tok-e2e", false}));

    // The feed opens with the session's token; the catalogue waits for ready.
    ASSERT_TRUE(stream->waitUntilOpen(networkWaitMs));
    // Exactly one watch call, carrying the session token as a bearer authorization value; no
    // channel list has been called yet, because the catalogue loads only after ready.
    const auto watchCalls = console.calls(paths::watch.path);
    ASSERT_EQ(watchCalls.size(), 1u);
    EXPECT_TRUE(watchCalls[0].value("authorization") == std::optional<std::string>("Bearer tok-e2e"));
    EXPECT_TRUE(console.calls(paths::listChannels.path).empty());

    // Ready starts the catalogue load; loaded() turns true only once the list replies have
    // arrived, and the feed then reports live.
    stream->push(event(cv1::CHANGE_EVENT_KIND_READY));
    CatalogStore& catalog = controller->workspace()->catalog();
    ASSERT_TRUE(waitUntil([&] { return catalog.loaded(); }, networkWaitMs));
    EXPECT_EQ(catalog.channels()->size(), 1u);
    EXPECT_EQ(controller->workspace()->status(), WatchStatus::live);

    // A package change reloads the packages and nothing else.
    stream->push(event(cv1::CHANGE_EVENT_KIND_UPDATED, "package"));
    // The second listPackages call is the reload, since the first was the initial load. The short
    // event pump gives any other reload time to start before channels and bundles are checked at
    // one call each.
    ASSERT_TRUE(console.waitForCalls(paths::listPackages.path, 2, networkWaitMs));
    test::pumpEvents(50);
    EXPECT_EQ(console.calls(paths::listChannels.path).size(), 1u);
    EXPECT_EQ(console.calls(paths::listBundles.path).size(), 1u);

    // The server no longer takes the token: the bundle reload ends the session.
    console.reply(paths::listBundles.path, ScriptedReply::failing(grpc::StatusCode::UNAUTHENTICATED, "expired"));
    stream->push(event(cv1::CHANGE_EVENT_KIND_DELETED, "bundle"));
    // The refusal signs the session out on its own, sets the session-ended notice, cancels the
    // feed and empties the keychain, yet keeps the user name.
    ASSERT_TRUE(waitUntil([&] { return !controller->signedIn(); }, networkWaitMs));
    EXPECT_EQ(controller->notice(), QString(SessionController::sessionEndedText));
    EXPECT_TRUE(stream->waitUntilCancelled(networkWaitMs)) << "the feed was stopped";
    // Polled rather than checked directly, because the keychain removal can still be in progress
    // after signedIn() has turned false.
    ASSERT_TRUE(waitUntil([&] { return keychain.items.isEmpty(); }));
    EXPECT_EQ(controller->username(), "ana");
}

// A saved identity session is checked with whoAmI using the saved token. Signing out then calls
// only the identity service's logout with that same token, never the console's logout, and empties
// the keychain.
TEST_F(SessionEndToEndTest, RestoreAndSignOutAtTheIdentityService)
{
    keychain.items.insert(KeychainSessionStore::key, SavedSession{"ana", "tok-saved", true}.toJson());
    cv1::WhoAmIResponse me;
    me.mutable_user()->set_username("ana");
    console.reply(paths::whoAmI.path, ScriptedReply::with(me));
    identityServer.reply(rpc::identity::logout.path, ScriptedReply::with(iv1::LogoutResponse()));
    SessionController* controller = start();
    ASSERT_NE(controller, nullptr);

    test::await(controller->restore(), networkWaitMs);
    ASSERT_TRUE(controller->signedIn());
    EXPECT_TRUE(controller->viaIdentity());
    const auto whoAmI = console.calls(paths::whoAmI.path);
    ASSERT_EQ(whoAmI.size(), 1u);
    EXPECT_TRUE(whoAmI[0].value("authorization") == std::optional<std::string>("Bearer tok-saved"));

    test::await(controller->signOut(), networkWaitMs);
    EXPECT_FALSE(controller->signedIn());
    const auto logouts = identityServer.calls(rpc::identity::logout.path);
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_TRUE(logouts[0].value("authorization") == std::optional<std::string>("Bearer tok-saved"));
    EXPECT_TRUE(console.calls(paths::logout.path).empty());
    EXPECT_TRUE(keychain.items.isEmpty());
}

// With the console down, the restore fails with a "Cannot reach the server (" message and the
// saved session stays in the keychain for another attempt.
TEST_F(SessionEndToEndTest, RestoreWithTheServerDownKeepsTheSession)
{
    keychain.items.insert(KeychainSessionStore::key, SavedSession{"ana", "tok-saved", false}.toJson());
    console.shutdown();
    SessionController* controller = start();
    ASSERT_NE(controller, nullptr);

    test::await(controller->restore(), networkWaitMs);

    EXPECT_FALSE(controller->signedIn());
    ASSERT_TRUE(controller->restoreError());
    EXPECT_TRUE(controller->restoreError()->startsWith("Cannot reach the server (")) << controller->restoreError()->toStdString();
    EXPECT_TRUE(keychain.items.contains(KeychainSessionStore::key));
}

// A CA path that does not exist makes startSession throw PilotCaError, and start-up leaves nothing
// parented to `owner`.
TEST_F(SessionEndToEndTest, StartUpStopsWithoutAUsableCertificateAuthority)
{
    settings.caPath = dir.filePath("missing.crt");
    EXPECT_THROW(test::await(startSession(&owner, &keychain, settings)), PilotCaError);
    EXPECT_TRUE(owner.children().isEmpty());
}

// Start-up reads the asset but leaves decoding it to the connections: with
// certificates that cannot be used it still goes on, and then neither the
// restore nor a sign-in reaches a server.
TEST_F(SessionEndToEndTest, CertificatesThatCannotBeUsedReachNoServer)
{
    const QByteArray ca = test::TestPki::shared().caPem();
    // Two unusable assets are tried: plain text, and a valid PEM cut in half. Each round rewrites
    // the CA file, saves a session and starts a new controller.
    for (const QByteArray& unusable : {QByteArray("hello"), ca.left(ca.size() / 2)}) {
        QFile file(settings.caPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(unusable);
        file.close();
        keychain.items.insert(KeychainSessionStore::key, SavedSession{"ana", "tok-saved", false}.toJson());
        SessionController* controller = start();
        ASSERT_NE(controller, nullptr);

        test::await(controller->restore(), networkWaitMs);
        EXPECT_FALSE(controller->signedIn());
        ASSERT_TRUE(controller->restoreError());
        // The restore and the sign-in report the same message, and neither server records any call
        // (205–206).
        EXPECT_EQ(controller->restoreError()->toStdString(), "The certificate authority of the servers cannot be read.");

        // The sign-in must throw ApiError; if it returns, ADD_FAILURE marks the test failed. Any
        // other exception escapes and fails the test as well.
        try {
            test::await(controller->signIn("ana", "pw", ""), networkWaitMs);
            ADD_FAILURE() << "signed in";
        } catch (const ApiError& error) {
            EXPECT_EQ(error.message().toStdString(), "The certificate authority of the servers cannot be read.");
        }
        EXPECT_TRUE(console.calls().empty());
        EXPECT_TRUE(identityServer.calls().empty());
        // Deleted before the next round, so each round's controller is built from that round's
        // file.
        delete controller;
    }
}

} // namespace
} // namespace quillane
