/*
 * Implements the end-to-end fixture. It builds the development server's test configuration from
 * the shared test PKI, starts the server, and writes the CA certificate into the fixture's
 * temporary directory before each test body runs. startConsole runs the product's start-up against
 * the server once and keeps the controller. signIn and client both sign in with the seeded
 * password and the current second-factor code: signIn goes through that controller, client through
 * a bare gRPC client. The destructor waits for the keychain, deletes the controller, stops the
 * server and pumps events on either side, so late call endings are handled on this thread.
 */
#include "e2e/EndToEnd.h"

#include "console/Startup.h"
#include "support/TestPki.h"

#include <QFile>

namespace quillane::test {

namespace {

using namespace std::chrono_literals;

devserver::KeyPair keyPair(const PemPair& pem)
{
    return {pem.certificatePem.toStdString(), pem.privateKeyPem.toStdString()};
}

} // namespace

devserver::DevServer::Config devServerConfig()
{
    const TestPki& pki = TestPki::shared();
    auto config = devserver::DevServer::Config::forTests(keyPair(pki.server("console.quillane.test")),
                                                         keyPair(pki.server("identity.quillane.test")));
    config.heartbeat = 500ms;
    return config;
}

std::string passwordOf(const std::string& username)
{
    for (const devserver::SeededAccount& account : devserver::seededAccounts()) {
        if (account.username == username)
            return account.password;
    }
    // The failure is recorded but the test goes on; the empty password then makes the sign-in fail
    // as well.
    ADD_FAILURE() << "no seeded account " << username;
    return {};
}

EndToEndTest::EndToEndTest(const std::function<void(devserver::DevServer::Config&)>& adjust)
{
    auto config = devServerConfig();
    if (adjust)
        adjust(config);
    m_server = std::make_unique<devserver::DevServer>(config);
    m_server->start();
    // If the file cannot be opened, no certificate is written.
    QFile ca(caPath());
    if (ca.open(QIODevice::WriteOnly))
        ca.write(TestPki::shared().caPem());
}

EndToEndTest::~EndToEndTest()
{
    // What the session asked of the keychain last (a sign-out's delete) is
    // answered before the test ends.
    waitUntil([&] { return keychain.unanswered() == 0; });
    // The controller goes first (it closes its client), then the server.
    delete m_controller;
    pumpEvents(20);
    m_server->stop();
    // Calls still on their way end with the server; their endings are
    // handed to this thread, which takes them before the test ends.
    pumpEvents(200);
}

QString EndToEndTest::caPath() const
{
    return m_dir.filePath("velmora-ca.crt");
}

SessionController* EndToEndTest::startConsole()
{
    // Once per test: later calls give back the same controller.
    if (m_controller)
        return m_controller;
    StartupSettings settings;
    settings.caPath = caPath();
    settings.identityEndpoint = m_server->identityEndpoint();
    settings.session.endpoint = m_server->consoleEndpoint();
    // Short gather and reconnect delays keep the real waits in a test brief.
    settings.session.workspace.gatherDelay = 20ms;
    settings.session.workspace.reconnectDelays = {50ms};
    settings.installUpdater = nullptr;
    if (adjustStartup)
        adjustStartup(settings);
    m_controller = await(startSession(&owner, &keychain, settings), e2eWaitMs);
    // Cleared of any Qt parent, so the destructor's delete is the only one that frees it.
    if (m_controller)
        m_controller->setParent(nullptr);
    return m_controller;
}

void EndToEndTest::signIn(const std::string& username)
{
    SessionController* controller = startConsole();
    ASSERT_NE(controller, nullptr);
    // An account without a second factor has no code and signs in with an empty one.
    const std::string code = devserver::currentCode(username).value_or(std::string());
    await(controller->signIn(QString::fromStdString(username), QString::fromStdString(passwordOf(username)),
                             QString::fromStdString(code)),
          e2eWaitMs);
    ASSERT_TRUE(controller->signedIn()) << username;
}

std::unique_ptr<GrpcConsoleApi> EndToEndTest::client(const std::string& username)
{
    QFile ca(caPath());
    (void)ca.open(QIODevice::ReadOnly);
    auto api = std::make_unique<GrpcConsoleApi>(ca.readAll(), m_server->consoleEndpoint(), [] {});
    const std::string code = devserver::currentCode(username).value_or(std::string());
    const cv1::LoginResponse login =
        await(api->login(QString::fromStdString(username), QString::fromStdString(passwordOf(username)),
                         QString::fromStdString(code)),
              e2eWaitMs);
    api->setToken(QString::fromStdString(login.token()));
    return api;
}

} // namespace quillane::test
