#include "update/HttpsGetter.h"

#include "update/Utf8.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace quillane {

namespace {

// Qt buffers at most this much of a body we have not read yet, so a fast
// server cannot fill memory behind the byte limits of the callers.
constexpr qint64 readBufferBytes = 256 * 1024;

HttpsError mapNetworkError(QNetworkReply::NetworkError error, const QString& message,
                           const QStringList& sslErrors)
{
    using Kind = HttpsError::Kind;
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return HttpsError(Kind::untrusted, sslErrors.isEmpty() ? message : sslErrors.join(QStringLiteral("; ")));
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return HttpsError(Kind::unreachable, message);
    default:
        return HttpsError(Kind::other, message);
    }
}

// One GET: owns its network access manager (so nothing is shared between
// transfers and the connection is closed at the end), watches the phases
// with one timer, and resumes the awaiting coroutine once it has an outcome.
class Transfer {
public:
    Transfer(const QUrl& url, const HttpsTimeouts& timeouts, const HttpsGetter::TrustedRoots& roots,
             HttpsGetter::ChunkSink sink)
        : m_timeouts(timeouts), m_sink(std::move(sink)), m_manager(new QNetworkAccessManager)
    {
        m_manager->setProxy(QNetworkProxy::NoProxy);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { onTimeout(); });

        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (roots)
            tls.setCaCertificates(*roots);
        request.setSslConfiguration(tls);

        m_timer.start(m_timeouts.connect);
        m_reply = m_manager->get(request);
        m_reply->setReadBufferSize(readBufferBytes);
        QObject::connect(m_reply, &QNetworkReply::encrypted, &m_context, [this] { onConnected(); });
        QObject::connect(m_reply, &QNetworkReply::requestSent, &m_context, [this] { onConnected(); });
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, &m_context, [this] { onHead(); });
        QObject::connect(m_reply, &QNetworkReply::readyRead, &m_context, [this] { onData(); });
        QObject::connect(m_reply, &QNetworkReply::sslErrors, &m_context, [this](const QList<QSslError>& errors) {
            for (const QSslError& error : errors)
                m_sslErrors.append(error.errorString());
        });
        QObject::connect(m_reply, &QNetworkReply::finished, &m_context, [this] { onFinished(); });
    }

    ~Transfer()
    {
        m_phase = Phase::done;
        m_timer.stop();
        if (m_reply) {
            QObject::disconnect(m_reply, nullptr, &m_context, nullptr);
            if (m_reply->isRunning())
                m_reply->abort();
        }
        m_manager.release()->deleteLater();
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // co_await transfer.completion(): resumes when the transfer has ended;
    // rethrows its failure.
    auto completion()
    {
        struct Awaiter {
            Transfer* transfer;
            bool await_ready() const noexcept { return transfer->m_phase == Phase::done; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { transfer->m_waiter = waiter; }
            void await_resume() const
            {
                if (transfer->m_failure)
                    std::rethrow_exception(transfer->m_failure);
            }
        };
        return Awaiter{this};
    }

private:
    enum class Phase { connecting, waitingForHead, receiving, done };

    void onConnected()
    {
        if (m_phase != Phase::connecting)
            return;
        m_phase = Phase::waitingForHead;
        m_timer.start(m_timeouts.answer);
    }

    void onHead()
    {
        if (m_phase != Phase::connecting && m_phase != Phase::waitingForHead)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return; // not the response head yet
        // The status is judged here, before Qt maps some of them to errors.
        if (status.toInt() != 200) {
            fail(HttpsError(HttpsError::Kind::status, QString(), status.toInt()));
            return;
        }
        m_phase = Phase::receiving;
        m_timer.start(m_timeouts.betweenChunks);
    }

    void onData()
    {
        if (m_phase != Phase::receiving)
            onHead();
        if (m_phase != Phase::receiving)
            return;
        const QByteArray chunk = m_reply->readAll();
        if (chunk.isEmpty())
            return;
        m_timer.start(m_timeouts.betweenChunks);
        try {
            m_sink(chunk);
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void onFinished()
    {
        if (m_phase == Phase::done)
            return;
        if (m_reply->error() != QNetworkReply::NoError) {
            fail(mapNetworkError(m_reply->error(), m_reply->errorString(), m_sslErrors));
            return;
        }
        onData(); // judges a head not seen yet and takes what is left of the body
        if (m_phase == Phase::receiving)
            end(nullptr);
        else if (m_phase != Phase::done)
            fail(HttpsError(HttpsError::Kind::other, QStringLiteral("The answer had no HTTP status.")));
    }

    void onTimeout()
    {
        if (m_phase == Phase::connecting)
            fail(HttpsError(HttpsError::Kind::unreachable, QStringLiteral("Connection timed out")));
        else if (m_phase != Phase::done)
            fail(HttpsError(HttpsError::Kind::timedOut, QStringLiteral("No answer in time")));
    }

    void fail(const HttpsError& error) { fail(std::make_exception_ptr(error)); }

    void fail(std::exception_ptr failure)
    {
        end(std::move(failure));
        // Aborting emits finished() at once; the phase is already done, so
        // that is ignored.
        if (m_reply->isRunning())
            m_reply->abort();
    }

    // Records the outcome and resumes the waiting coroutine on a later turn
    // of the event loop, outside the reply's signal handlers. The coroutine
    // destroys this transfer when it continues, so the resumption is posted
    // to the application object and only checks, through a weak reference,
    // that the transfer still exists.
    void end(std::exception_ptr failure)
    {
        m_phase = Phase::done;
        m_failure = std::move(failure);
        m_timer.stop();
        QTimer::singleShot(0, QCoreApplication::instance(), [alive = std::weak_ptr<Transfer*>(m_alive)] {
            const std::shared_ptr<Transfer*> transfer = alive.lock();
            if (!transfer)
                return;
            if (auto waiter = std::exchange((*transfer)->m_waiter, {}))
                waiter.resume();
        });
    }

    HttpsTimeouts m_timeouts;
    HttpsGetter::ChunkSink m_sink;
    QObject m_context; // receiver of every connection; going away cuts them
    QTimer m_timer;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QNetworkReply* m_reply = nullptr; // owned by m_manager
    Phase m_phase = Phase::connecting;
    QStringList m_sslErrors;
    std::exception_ptr m_failure;
    std::coroutine_handle<> m_waiter;
    const std::shared_ptr<Transfer*> m_alive = std::make_shared<Transfer*>(this);
};

} // namespace

bool isSecureAddress(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

HttpsError::HttpsError(Kind kind, const QString& detail, int status)
    : std::runtime_error((detail.isEmpty() && kind == Kind::status
                              ? QStringLiteral("The server answered %1.").arg(status)
                              : detail)
                             .toStdString()),
      m_kind(kind), m_detail(detail), m_status(status)
{
}

HttpsGetter::HttpsGetter(HttpsTimeouts timeouts, TrustedRoots roots)
    : m_timeouts(timeouts), m_roots(std::move(roots))
{
    // An empty root list would trust nothing at best and, in some TLS
    // stacks, fall back to the system roots; neither is what a caller means.
    if (m_roots && m_roots->isEmpty())
        throw std::invalid_argument("HttpsGetter: the list of trusted roots is empty");
}

QCoro::Task<> HttpsGetter::stream(QUrl url, ChunkSink onChunk) const
{
    if (!isSecureAddress(url))
        throw HttpsError(HttpsError::Kind::notSecure, QStringLiteral("The address is not a secure web address."));
    // Everything the transfer needs is copied before the first wait.
    Transfer transfer(url, m_timeouts, m_roots, std::move(onChunk));
    co_await transfer.completion();
}

QCoro::Task<QByteArray> HttpsGetter::fetch(QUrl url, qint64 maxBytes) const
{
    QByteArray body;
    co_await stream(std::move(url), [&body, maxBytes](const QByteArray& chunk) {
        if (body.size() + chunk.size() > maxBytes)
            throw HttpsError(HttpsError::Kind::tooLarge,
                             QStringLiteral("The answer is larger than %1 bytes.").arg(maxBytes));
        body.append(chunk);
    });
    co_return body;
}

QCoro::Task<QString> HttpsGetter::fetchText(QUrl url, qint64 maxBytes) const
{
    const QByteArray body = co_await fetch(std::move(url), maxBytes);
    std::optional<QString> text = utf8::decode(body);
    if (!text)
        throw HttpsError(HttpsError::Kind::notText, QStringLiteral("The answer is not valid UTF-8 text."));
    co_return std::move(*text);
}

QCoro::Task<qint64> HttpsGetter::fetchToFile(QUrl url, QIODevice& file, qint64 maxBytes,
                                             std::function<void(qint64)> onProgress) const
{
    qint64 received = 0;
    co_await stream(std::move(url), [&](const QByteArray& chunk) {
        if (received + chunk.size() > maxBytes)
            throw HttpsError(HttpsError::Kind::tooLarge,
                             QStringLiteral("The answer is larger than %1 bytes.").arg(maxBytes));
        if (file.write(chunk) != chunk.size())
            throw std::runtime_error(QStringLiteral("Cannot write the download (%1).")
                                         .arg(file.errorString())
                                         .toStdString());
        received += chunk.size();
        if (onProgress)
            onProgress(received);
    });
    co_return received;
}

} // namespace quillane
