/*
 * Runs the development server in process for each test and connects blocking gRPC stubs to it. The
 * constructor builds a test configuration from certificates in the shared test PKI and a clock the
 * test controls, then connect() starts the server and opens one TLS channel to each of its two
 * ports, console and identity. restart() stops the server, lets the test change the kept
 * configuration, and reconnects, which replaces the server, both channels and every stub together.
 * The helpers sign in with seeded passwords and current one-time codes and read the catalogue,
 * reporting failures through gtest rather than throwing.
 */
#include "devserver/ServerFixture.h"

namespace quillane::devserver::test {

namespace {

KeyPair keyPair(const quillane::test::PemPair& pem)
{
    return {pem.certificatePem.toStdString(), pem.privateKeyPem.toStdString()};
}

std::shared_ptr<grpc::Channel> channelTo(int port, const std::string& tlsName)
{
    grpc::SslCredentialsOptions tls;
    // Trusts only the test CA, so the server must present a certificate issued by the test PKI.
    tls.pem_root_certs = quillane::test::TestPki::shared().caPem().toStdString();
    grpc::ChannelArguments arguments;
    arguments.SetSslTargetNameOverride(tlsName);
    // Keeps a proxy configured in the environment from carrying these loopback calls.
    arguments.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    return grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), grpc::SslCredentials(tls), arguments);
}

} // namespace

ServerTest::ServerTest() : m_now(std::chrono::system_clock::now())
{
    const auto& pki = quillane::test::TestPki::shared();
    m_config = DevServer::Config::forTests(keyPair(pki.server("console.quillane.test")),
                                           keyPair(pki.server("identity.quillane.test")));
    // The server reads time through the fixture, so advance() moves the server's clock while real
    // time does not.
    m_config.clock = [this] { return now(); };
    m_config.idleTimeout = 10min;
    // A short heartbeat lets a quiet watch stream produce a heartbeat well within the 20-second
    // deadline that context() sets.
    m_config.heartbeat = 200ms;
    connect();
}

void ServerTest::restart(const std::function<void(DevServer::Config&)>& adjust)
{
    // connect() replaces the server and every stub, so any stub pointer a test kept from before
    // the restart no longer refers to the live stubs.
    server->stop();
    adjust(m_config);
    connect();
}

void ServerTest::connect()
{
    server = std::make_unique<DevServer>(m_config);
    // start() runs before the port reads below, and the channels are built from those ports.
    server->start();
    consoleChannel = channelTo(server->consolePort(), "console.quillane.test");
    identityChannel = channelTo(server->identityPort(), "identity.quillane.test");
    auth = cv1::AuthService::NewStub(consoleChannel);
    catalog = cv1::CatalogService::NewStub(consoleChannel);
    assets = cv1::AssetService::NewStub(consoleChannel);
    publish = cv1::PublishService::NewStub(consoleChannel);
    audit = cv1::AuditService::NewStub(consoleChannel);
    users = cv1::UserService::NewStub(consoleChannel);
    watch = cv1::WatchService::NewStub(consoleChannel);
    identity = iv1::AuthService::NewStub(identityChannel);
}

ServerTest::~ServerTest()
{
    // Stops the server explicitly while the fixture still exists, because the server's clock calls
    // back into this object.
    server->stop();
}

void ServerTest::advance(std::chrono::milliseconds by)
{
    // The server's threads call now() through the clock while the test thread calls advance(), so
    // both take this lock.
    std::lock_guard lock(m_clockMutex);
    m_now += by;
}

std::chrono::system_clock::time_point ServerTest::now() const
{
    std::lock_guard lock(m_clockMutex);
    return m_now;
}

std::unique_ptr<grpc::ClientContext> ServerTest::context(const std::string& token)
{
    auto context = std::make_unique<grpc::ClientContext>();
    // The deadline uses the real clock, so advance() cannot expire calls that are still running.
    context->set_deadline(std::chrono::system_clock::now() + 20s);
    // With an empty token no authorization header is sent, which lets tests check unauthenticated
    // calls.
    if (!token.empty())
        context->AddMetadata("authorization", "Bearer " + token);
    return context;
}

grpc::Status ServerTest::tryLogin(const std::string& username, const std::string& password, const std::string& totp,
                                  cv1::LoginResponse* reply)
{
    cv1::LoginRequest request;
    request.set_username(username);
    request.set_password(password);
    request.set_totp(totp);
    cv1::LoginResponse ignored;
    // The stub needs a response object, so a null reply is written into a local value and
    // discarded. The temporary context lives until the blocking call returns.
    return auth->Login(context().get(), request, reply ? reply : &ignored);
}

std::string ServerTest::login(const std::string& username)
{
    std::string password;
    // The last matching seeded account wins. An unknown name leaves the password empty, so the
    // login fails through the check below.
    for (const SeededAccount& account : seededAccounts()) {
        if (account.username == username)
            password = account.password;
    }
    cv1::LoginResponse reply;
    // The one-time code is computed at the fixture's clock time. An account with no second factor
    // yields nullopt, which is sent as an empty code.
    const grpc::Status status = tryLogin(username, password, currentCode(username, now()).value_or(""), &reply);
    // EXPECT rather than ASSERT, so a refusal still returns a token, which is empty.
    EXPECT_TRUE(status.ok()) << username << ": " << status.error_message();
    return reply.token();
}

cv1::Channel ServerTest::channel(const std::string& token, const std::string& id)
{
    cv1::GetChannelRequest request;
    request.set_id(id);
    cv1::Channel reply;
    const grpc::Status status = catalog->GetChannel(context(token).get(), request, &reply);
    EXPECT_TRUE(status.ok()) << status.error_message();
    return reply;
}

std::vector<cv1::Channel> ServerTest::channels(const std::string& token)
{
    cv1::ListChannelsResponse reply;
    const grpc::Status status = catalog->ListChannels(context(token).get(), {}, &reply);
    EXPECT_TRUE(status.ok()) << status.error_message();
    return {reply.channels().begin(), reply.channels().end()};
}

cv1::Channel ServerTest::firstIn(const std::string& token, const std::string& bundleId)
{
    for (const cv1::Channel& c : channels(token)) {
        // Channels with an lcn of zero or less count as unnumbered and are skipped.
        if (c.bundle_id() == bundleId && c.lcn() > 0)
            return c;
    }
    // Records a failure and returns an empty channel, so the caller keeps running.
    ADD_FAILURE() << "no numbered channel in " << bundleId;
    return {};
}

cv1::Bundle ServerTest::bundle(const std::string& token, const std::string& id)
{
    cv1::ListBundlesResponse reply;
    EXPECT_TRUE(catalog->ListBundles(context(token).get(), {}, &reply).ok());
    for (const cv1::Bundle& b : reply.bundles()) {
        if (b.id() == id)
            return b;
    }
    ADD_FAILURE() << "no bundle " << id;
    return {};
}

} // namespace quillane::devserver::test
