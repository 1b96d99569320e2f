#pragma once
// End-to-end tests: the real console code against the in-process
// development server over TLS (a test PKI, ports picked by the system).
//
// How to use it:
//   - Derive a fixture from EndToEndTest (or use it as is with TEST_F). The
//     server is started, seeded and ready before the test body runs.
//   - startConsole() runs the product's start-up (startSession) against the
//     server with an in-memory keychain and yields the SessionController.
//     signIn("olivia") signs in through it with the seeded account's
//     password (and the current code for an account with a second factor).
//     Then the workspace, its stores and its watcher are the real ones.
//   - client() gives a bare GrpcConsoleApi already signed in as a user, for
//     making changes "by someone else" while the console under test watches.
//   - server().hooks() fails or delays methods, takes the identity service
//     down, ends sessions and reads the call log (DevServer.h).
//   - Wait with test::waitUntil / test::await and e2eWaitMs: every step
//     crosses real sockets and gRPC threads. Never sleep.
//   - A screen's own end-to-end test file goes next to this one (one
//     program, test_e2e); the real window is built on top of startConsole().

#include "console/Startup.h"
#include "console/api/GrpcConsoleApi.h"
#include "console/state/SessionController.h"
#include "support/MemoryKeychain.h"
#include "support/Wait.h"
#include "tools/devserver/DevServer.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace quillane::test {

// Waits across the network: generous, since a slow machine only makes a
// passing test slower.
inline constexpr int e2eWaitMs = 20'000;

// The server's configuration for tests: the shared test PKI's certificates
// for both TLS names, ports picked by the system, a short heartbeat.
devserver::DevServer::Config devServerConfig();

// The seeded password of `username`.
std::string passwordOf(const std::string& username);

class EndToEndTest : public ::testing::Test {
protected:
    // Starts the server with devServerConfig(), changed by `adjust` first.
    explicit EndToEndTest(const std::function<void(devserver::DevServer::Config&)>& adjust = {});
    ~EndToEndTest() override;

    devserver::DevServer& server() { return *m_server; }
    devserver::Hooks& hooks() { return m_server->hooks(); }

    // The console's start-up against the server, once per test; yields the
    // session controller (owned by the fixture).
    SessionController* startConsole();
    // Signs in through the session controller with the seeded password (and
    // the current code where the account has a second factor). Fails the
    // test when the sign-in fails.
    void signIn(const std::string& username);

    // A bare client of the console server, signed in as `username` at the
    // console's own sign-in.
    std::unique_ptr<GrpcConsoleApi> client(const std::string& username);

    // The path of the test CA written for the console's start-up.
    QString caPath() const;

    MemoryKeychain keychain;
    QObject owner;
    // Changes the start-up settings of startConsole() (for example the
    // endpoints) just before it runs.
    std::function<void(StartupSettings&)> adjustStartup;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<devserver::DevServer> m_server;
    SessionController* m_controller = nullptr;
};

} // namespace quillane::test
