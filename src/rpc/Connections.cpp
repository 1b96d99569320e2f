#include "rpc/Connections.h"

#include "core/AppIdentity.h"
#include "update/UpdateChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <grpc/grpc.h>
#include <grpc/grpc_security_constants.h>
#include <grpcpp/security/credentials.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <mutex>

#if !defined(QUILLANE_CONSOLE_HOST) || !defined(QUILLANE_CONSOLE_PORT) || !defined(QUILLANE_CONSOLE_TLS_NAME) \
    || !defined(QUILLANE_IDENTITY_HOST) || !defined(QUILLANE_IDENTITY_PORT) || !defined(QUILLANE_IDENTITY_TLS_NAME)
#error "The server endpoints are build settings (rpc/build_settings.cmake)."
#endif

namespace quillane {

QString pilotCaPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Resources/assets/velmora-ca.crt");
}

namespace {

// True when `pem` holds nothing but certificate blocks and blank lines. The
// decoder alone passes over text and blocks of other types, such as a
// private key after the certificate.
bool onlyCertificateBlocks(const QByteArray& pem)
{
    bool inBlock = false;
    for (const QByteArray& rawLine : pem.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (inBlock)
            inBlock = line != "-----END CERTIFICATE-----";
        else if (line == "-----BEGIN CERTIFICATE-----")
            inBlock = true;
        else if (!line.isEmpty())
            return false;
    }
    return !inBlock;
}

} // namespace

void checkPilotCa(const QByteArray& pem)
{
    if (pem.trimmed().isEmpty())
        throw PilotCaError("The certificate authority of the servers is empty.");
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    int certificates = 0;
    ERR_clear_error();
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        X509_free(certificate);
        ++certificates;
    }
    // The loop ends at the end of the data (no start line) or at a broken
    // block; only the former is acceptable.
    const unsigned long error = ERR_peek_last_error();
    const bool cleanEnd = ERR_GET_LIB(error) == ERR_LIB_PEM && ERR_GET_REASON(error) == PEM_R_NO_START_LINE;
    ERR_clear_error();
    BIO_free(bio);
    if (certificates == 0 || !cleanEnd || !onlyCertificateBlocks(pem))
        throw PilotCaError("The certificate authority of the servers cannot be read.");
}

QByteArray readPilotCa(const QString& path)
{
    // A small local file: read in one go.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PilotCaError("The certificate authority of the servers cannot be read (" + path.toStdString()
                           + ": " + file.errorString().toStdString() + ").");
    QByteArray pem = file.readAll();
    if (pem.trimmed().isEmpty())
        throw PilotCaError("The certificate authority of the servers is empty.");
    return pem;
}

QCoro::Task<QByteArray> loadPilotCa(QString path)
{
    QByteArray pem = readPilotCa(path);
    checkPilotCa(pem);
    co_return pem;
}

Endpoint consoleEndpoint()
{
    return Endpoint{QStringLiteral(QUILLANE_CONSOLE_HOST), QUILLANE_CONSOLE_PORT,
                    QStringLiteral(QUILLANE_CONSOLE_TLS_NAME)};
}

Endpoint identityEndpoint()
{
    return Endpoint{QStringLiteral(QUILLANE_IDENTITY_HOST), QUILLANE_IDENTITY_PORT,
                    QStringLiteral(QUILLANE_IDENTITY_TLS_NAME)};
}

QString identityUserAgent()
{
    return QString("%1 %2 macOS").arg(AppIdentity::name, AppIdentity::version);
}

grpc::ChannelArguments connectionArguments(const Endpoint& endpoint, const QString& userAgent,
                                           const ConnectionTimings& timings)
{
    auto ms = [](std::chrono::milliseconds value) { return int(value.count()); };
    grpc::ChannelArguments args;
    // The TLS server name: sent as SNI, checked against the certificate and
    // used as the HTTP/2 authority of every call. ALPN ("grpc-exp", "h2") is
    // the library's own and needs nothing here.
    const std::string authority = endpoint.authority.toStdString();
    args.SetSslTargetNameOverride(authority);
    args.SetString(GRPC_ARG_DEFAULT_AUTHORITY, authority);
    // The library always names itself after the agent given here.
    if (!userAgent.isEmpty())
        args.SetUserAgentPrefix(userAgent.toStdString());

    // The library's connect time-out is this "minimum reconnect back-off";
    // its back-off multiplier (1.6) and jitter (0.2) are built in.
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, ms(timings.connectTimeout));
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, ms(timings.initialBackoff));
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, ms(timings.maxBackoff));
    args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, ms(timings.idleTimeout));

    // Pings only while calls are active; a change stream may be silent for
    // hours, so pings without data must not stop after the library's two.
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, ms(timings.keepAliveInterval));
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, ms(timings.keepAliveTimeout));
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    args.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);

    // Each channel has its own connection (a fresh channel means a fresh
    // connection), never a proxy from the environment, and room for a
    // full catalogue.
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    args.SetMaxReceiveMessageSize(maxReplyBytes);
    return args;
}

namespace {

// checkPilotCa, decoding each authority once however many connections are
// made with it (a process has one).
void checkOnce(const QByteArray& caPem)
{
    static std::mutex mutex;
    static QByteArray lastAccepted;
    const std::lock_guard lock(mutex);
    if (!lastAccepted.isEmpty() && caPem == lastAccepted)
        return;
    checkPilotCa(caPem);
    lastAccepted = caPem;
}

std::shared_ptr<grpc::ChannelCredentials> pinnedCredentials(const QByteArray& caPem)
{
    // Also refuses an empty root string, which would mean the system's roots.
    checkOnce(caPem);
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = caPem.toStdString();
    return grpc::SslCredentials(options);
}

} // namespace

std::shared_ptr<grpc::Channel> createConsoleChannel(const Endpoint& endpoint, const QByteArray& caPem,
                                                    const ConnectionTimings& timings)
{
    return UpdateChannel::create(endpoint.host.toStdString(), endpoint.port, pinnedCredentials(caPem),
                                 connectionArguments(endpoint, QString(), timings));
}

std::shared_ptr<grpc::Channel> createIdentityChannel(const QByteArray& caPem, const Endpoint& endpoint,
                                                     const ConnectionTimings& timings)
{
    return UpdateChannel::create(endpoint.host.toStdString(), endpoint.port, pinnedCredentials(caPem),
                                 connectionArguments(endpoint, identityUserAgent(), timings));
}

// --- RenewingChannel -------------------------------------------------------------

RenewingChannel::RenewingChannel(std::function<std::shared_ptr<grpc::Channel>()> make,
                                 std::chrono::milliseconds lifetime)
    : m_make(std::move(make)), m_lifetime(lifetime)
{
}

std::shared_ptr<grpc::Channel> RenewingChannel::current()
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_channel || now - m_born >= m_lifetime
        || m_channel->GetState(false) == GRPC_CHANNEL_TRANSIENT_FAILURE) {
        m_channel = m_make();
        m_born = now;
    }
    return m_channel;
}

void RenewingChannel::reset()
{
    m_channel.reset();
}

} // namespace quillane
