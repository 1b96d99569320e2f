#include "tools/devserver/DevServer.h"

#include "tools/devserver/Services.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <iostream>
#include <stdexcept>
#include <thread>

namespace quillane::devserver {

// Members are destroyed in reverse order, so the servers go before the services registered with
// them.
struct DevServer::Running {
    std::vector<std::unique_ptr<grpc::Service>> services;
    std::unique_ptr<grpc::Server> console;
    std::unique_ptr<grpc::Server> identity;
    int consolePort = 0;
    int identityPort = 0;
    // Writes changed data to the state file while the server runs.
    std::thread saver;
    // Starts at 0 while the core's revision starts at 1, so the first save after start writes the
    // state even when no call changed it.
    std::uint64_t savedRevision = 0;
};

namespace {

// `bound` receives the port actually bound, which is how a wanted port of 0 becomes the system's
// pick; 0 after BuildAndStart means binding failed.
std::unique_ptr<grpc::Server> listen(const KeyPair& certificate, int wanted, int& bound,
                                     const std::vector<grpc::Service*>& services, const char* what)
{
    if (certificate.certificatePem.empty() || certificate.privateKeyPem.empty())
        throw std::runtime_error(std::string("no certificate and key for the ") + what);
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back({certificate.privateKeyPem, certificate.certificatePem});
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:" + std::to_string(wanted), grpc::SslServerCredentials(tls), &bound);
    // A port that another program holds must fail here, not be shared.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.SetMaxReceiveMessageSize(64 * 1024 * 1024);
    builder.SetMaxSendMessageSize(64 * 1024 * 1024);
    // Let clients ping the change stream's connection as often as they like.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 1000);
    // Zero allowed strikes lifts the limit, so frequent client pings do not close the connection.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
    for (grpc::Service* service : services)
        builder.RegisterService(service);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || bound == 0) {
        // A wanted port of 0 is picked by the system, so only a fixed port gets the in-use hint.
        if (wanted == 0)
            throw std::runtime_error(std::string("cannot listen on 127.0.0.1 for the ") + what);
        throw std::runtime_error("port " + std::to_string(wanted) + " on 127.0.0.1 is in use; the " + what
                                 + " needs it. Stop the program that holds it (ss -ltnp 'sport = :"
                                 + std::to_string(wanted) + "') and try again.");
    }
    return server;
}

// Saves, and says so on the server's error output when it cannot: the
// server goes on serving.
void saveReporting(Core& core, std::uint64_t& saved)
{
    try {
        core.saveIfChanged(saved);
    } catch (const std::exception& error) {
        std::cerr << "quillane-devserver: " << error.what() << std::endl;
    }
}

} // namespace

// Every other setting keeps its default: system-picked ports, the standard seed and an empty state
// file, so data stays in memory.
DevServer::Config DevServer::Config::forTests(KeyPair console, KeyPair identity)
{
    Config config;
    config.consoleCertificate = std::move(console);
    config.identityCertificate = std::move(identity);
    return config;
}

DevServer::DevServer(Config config) : m_config(std::move(config)) {}

DevServer::~DevServer()
{
    stop();
}

// Calling start while running does nothing. Each start builds a new core, so a restart after stop
// reloads or reseeds the state. If the identity service cannot bind, the console server is shut
// down before the error propagates.
void DevServer::start()
{
    if (m_running)
        return;
    m_core = std::make_shared<Core>(m_config);
    auto running = std::make_unique<Running>();
    Core& core = *m_core;
    auto add = [&](std::unique_ptr<grpc::Service> service) {
        running->services.push_back(std::move(service));
        return running->services.back().get();
    };
    const std::vector<grpc::Service*> console = {
        add(makeConsoleAuthService(core)), add(makeCatalogService(core)), add(makeAssetService(core)),
        add(makePublishService(core)),     add(makeAuditService(core)),   add(makeUserService(core)),
        add(makeWatchService(core)),
    };
    const std::vector<grpc::Service*> identity = {add(makeIdentityAuthService(core))};
    running->console = listen(m_config.consoleCertificate, m_config.consolePort, running->consolePort, console,
                              "console server");
    try {
        running->identity = listen(m_config.identityCertificate, m_config.identityPort, running->identityPort,
                                   identity, "identity service");
    } catch (...) {
        running->console->Shutdown();
        throw;
    }
    if (!m_config.stateFile.empty()) {
        // The thread holds a pointer into Running; stop joins it before Running is reset. pause
        // returns false once stopping, which ends the loop.
        running->saver = std::thread([&core, saved = &running->savedRevision] {
            while (core.pause(core.config.saveInterval))
                saveReporting(core, *saved);
        });
    }
    m_running = std::move(running);
}

void DevServer::stop()
{
    if (!m_running)
        return;
    {
        // The flag is set under stopMutex before the notify, so a pause about to wait cannot miss
        // it.
        std::lock_guard lock(m_core->stopMutex);
        m_core->stopping = true;
    }
    m_core->stopSignal.notify_all();
    // Closing the hub lets open streams end, so Wait below does not block on them.
    m_core->hub.close();
    const auto deadline = std::chrono::system_clock::now() + std::chrono::seconds(2);
    m_running->console->Shutdown(deadline);
    m_running->identity->Shutdown(deadline);
    m_running->console->Wait();
    m_running->identity->Wait();
    // Joined before the final save, so the two never update savedRevision at once.
    if (m_running->saver.joinable()) {
        m_running->saver.join();
        saveReporting(*m_core, m_running->savedRevision);
    }
    m_running.reset();
}

bool DevServer::running() const
{
    return m_running != nullptr;
}

int DevServer::consolePort() const
{
    return m_running ? m_running->consolePort : 0;
}

int DevServer::identityPort() const
{
    return m_running ? m_running->identityPort : 0;
}

Endpoint DevServer::consoleEndpoint(const std::string& tlsName) const
{
    return {QStringLiteral("127.0.0.1"), consolePort(), QString::fromStdString(tlsName)};
}

Endpoint DevServer::identityEndpoint(const std::string& tlsName) const
{
    return {QStringLiteral("127.0.0.1"), identityPort(), QString::fromStdString(tlsName)};
}

Hooks& DevServer::hooks()
{
    // Throws only before the first start; after stop the kept core still holds the hooks.
    if (!m_core)
        throw std::logic_error("the development server has not been started");
    return m_core->hooks;
}

} // namespace quillane::devserver
