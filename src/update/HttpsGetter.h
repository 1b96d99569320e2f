#pragma once
// One HTTPS GET at a time, for the update store: the manifest (to memory)
// and the release archive (to a file). Runs on the main thread's event loop
// and never blocks it.

#include <QByteArray>
#include <QCoroTask>
#include <QIODevice>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quillane {

struct HttpsTimeouts {
    // From the start until the TLS connection stands.
    std::chrono::milliseconds connect;
    // From the request until the response head has arrived.
    std::chrono::milliseconds answer;
    // From the head, or the previous chunk of the body, to the next chunk.
    std::chrono::milliseconds betweenChunks;
};

// True for a valid https address with a host: the only kind the getter
// will fetch.
bool isSecureAddress(const QUrl& url);

// Why a GET failed. Callers turn the kind into their own user-facing text;
// `detail` is the system's message where there is one.
class HttpsError : public std::runtime_error {
public:
    enum class Kind {
        notSecure,   // the address is not a valid https address
        timedOut,    // no response head or no next chunk in time
        unreachable, // a network failure, including a connect time-out
        untrusted,   // the TLS handshake failed (certificate, name, protocol)
        status,      // an answer other than 200, redirects included
        tooLarge,    // the body passed the caller's byte limit
        notText,     // the body is not UTF-8 where text was expected
        other,       // any other failure of the transfer
    };

    HttpsError(Kind kind, const QString& detail, int status = 0);

    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }
    int status() const { return m_status; }

private:
    Kind m_kind;
    QString m_detail;
    int m_status;
};

class HttpsGetter {
public:
    // Roots to trust instead of the system's store (tests); none means the
    // platform's ordinary root store. An empty list is refused.
    using TrustedRoots = std::optional<QList<QSslCertificate>>;
    // Receives each chunk of the body as it arrives. Throwing stops the
    // transfer; the exception is what the GET then throws.
    using ChunkSink = std::function<void(const QByteArray& chunk)>;

    explicit HttpsGetter(HttpsTimeouts timeouts, TrustedRoots roots = std::nullopt);

    const HttpsTimeouts& timeouts() const { return m_timeouts; }

    // GETs `url` and streams the body of a 200 answer into `onChunk`.
    // Redirects are not followed: they are answers other than 200. No proxy
    // is used. Fails with HttpsError, or with what `onChunk` threw. The
    // getter's settings are copied at the start, so it may go away while
    // the transfer runs.
    QCoro::Task<> stream(QUrl url, ChunkSink onChunk) const;

    // The whole body in memory; more than `maxBytes` fails with tooLarge
    // (exactly `maxBytes` is allowed).
    QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes) const;

    // The body as strictly decoded UTF-8 text (notText otherwise).
    QCoro::Task<QString> fetchText(QUrl url, qint64 maxBytes) const;

    // Writes the body to `file` chunk by chunk and returns the byte count.
    // A chunk that would take the count past `maxBytes` fails with tooLarge
    // before it is written; `onProgress` hears the count after each written
    // chunk. A failed write throws std::runtime_error. `file` must stay
    // open until the task ends.
    QCoro::Task<qint64> fetchToFile(QUrl url, QIODevice& file, qint64 maxBytes,
                                    std::function<void(qint64 received)> onProgress = {}) const;

private:
    HttpsTimeouts m_timeouts;
    TrustedRoots m_roots;
};

} // namespace quillane
