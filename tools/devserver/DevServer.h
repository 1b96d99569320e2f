#pragma once
// The local development server: the console server and the identity service
// in one process, over TLS on 127.0.0.1, with a deterministic seeded
// catalogue. Developer tooling only; it guards nothing but this loopback
// machine.
//
// The data lives in memory, or in a state file that outlives the process
// (Config::stateFile).
//
// In a test (tests/e2e/EndToEnd.h does this for the end-to-end tests):
//     DevServer server(DevServer::Config::forTests(consoleKeys, identityKeys));
//     server.start();                       // ports picked by the system
//     server.consoleEndpoint(), server.identityEndpoint()
//     server.hooks().fail(rpc::console::diff.path, grpc::StatusCode::INTERNAL, "boom");
//     server.stop();
//
// The gRPC handlers run on the server's own threads; every public method
// here is thread-safe.

#include "rpc/Endpoint.h"
#include "wire/Wire.h"

#include <grpcpp/support/status.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::devserver {

// A certificate (chain) and its private key, both PEM.
struct KeyPair {
    std::string certificatePem;
    std::string privateKeyPem;
};

// The size of the seeded catalogue.
struct SeedSize {
    int channels = 300;
    int bundles = 12;

    static SeedSize standard() { return {}; }
    // For performance checks.
    static SeedSize large() { return {20'000, 500}; }
};

// A seeded account as scripts and tests need it. The passwords are fixed
// development passwords; they guard only this loopback server.
struct SeededAccount {
    std::string username;
    std::string password;
    std::vector<cv1::Role> roles; // console roles; empty when it has none
    std::string note;             // "identity", "disabled", "second factor", ...
};

// Every seeded account, in a fixed order.
const std::vector<SeededAccount>& seededAccounts();

// The current second-factor code of a seeded account, or none when it has
// no second factor.
std::optional<std::string> currentCode(const std::string& username,
                                       std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// A call as the server saw it.
struct CallRecord {
    std::string method; // full path, for example "/velmora.console.v1.AuthService/WhoAmI"
    std::string user;   // the signed-in user, empty when none
    grpc::StatusCode code = grpc::StatusCode::OK;
    std::string message; // the status message (never a secret)
};

class Hooks {
public:
    virtual ~Hooks() = default;
    // Every later call of `method` fails with `code` and `message`, before
    // anything else is checked; `times` < 0 means until cleared.
    virtual void fail(const std::string& method, grpc::StatusCode code, std::string message, int times = -1) = 0;
    // Every later call of `method` waits `delay` before it is served.
    virtual void delay(const std::string& method, std::chrono::milliseconds delay) = 0;
    virtual void clear(const std::string& method) = 0;
    virtual void clearAll() = 0;
    // The identity service answers every call with status 14 while down.
    virtual void setIdentityDown(bool down) = 0;
    // Ends every session (or those of `username`); their change streams end
    // with status 16 and later calls with their tokens are refused with 16.
    virtual void endSessions(const std::string& username = {}) = 0;
    // The calls served so far (both services), oldest first.
    virtual std::vector<CallRecord> calls() const = 0;
    virtual std::vector<CallRecord> calls(const std::string& method) const = 0;
    virtual void clearCalls() = 0;
};

class DevServer {
public:
    struct Config {
        // 127.0.0.1 only; port 0 lets the system pick.
        int consolePort = 0;
        int identityPort = 0;
        KeyPair consoleCertificate;
        KeyPair identityCertificate;
        SeedSize seed;
        // A session unused for this long is ended.
        std::chrono::milliseconds idleTimeout{std::chrono::minutes(30)};
        // Between heartbeats of a quiet change stream.
        std::chrono::milliseconds heartbeat{std::chrono::seconds(15)};
        // Where the server keeps its data between runs (see StateFile.h);
        // empty keeps it in memory only. A state saved there is taken up
        // instead of the starting data, unless `startFresh`, which seeds and
        // replaces it.
        std::string stateFile;
        bool startFresh = false;
        // How often changed data is written to `stateFile`; it is written
        // once more when the server stops.
        std::chrono::milliseconds saveInterval{std::chrono::seconds(1)};
        // The server's clock (tests move it to check time-outs and codes).
        std::function<std::chrono::system_clock::time_point()> clock = [] {
            return std::chrono::system_clock::now();
        };

        static Config forTests(KeyPair console, KeyPair identity);
    };

    explicit DevServer(Config config);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds both ports and starts serving. Throws std::runtime_error when a
    // port cannot be bound ("port 9300 is in use" and the like) or a saved
    // state cannot be read.
    void start();
    // Ends open calls and streams and closes the ports. Idempotent.
    void stop();
    bool running() const;

    int consolePort() const;
    int identityPort() const;
    // 127.0.0.1, the bound port and the TLS name given.
    Endpoint consoleEndpoint(const std::string& tlsName = "console.quillane.test") const;
    Endpoint identityEndpoint(const std::string& tlsName = "identity.quillane.test") const;

    Hooks& hooks();

    struct Core;

private:
    struct Running;

    Config m_config;
    std::shared_ptr<Core> m_core;
    std::unique_ptr<Running> m_running;
};

} // namespace quillane::devserver
