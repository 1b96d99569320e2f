#pragma once
// A tiny HTTPS/1.1 server on 127.0.0.1 for the update store tests. Each
// request is handed to `onRequest`, which answers (or stalls) as the test
// wants through the socket.

#include "support/TestPki.h"

#include <QList>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace quillane::test {

class LocalHttpsServer {
public:
    explicit LocalHttpsServer(const PemPair& identity);
    ~LocalHttpsServer();

    QUrl url(const QString& path = QStringLiteral("/manifest.json")) const;
    int requestCount() const { return m_requests; }
    // The head of the request being answered ("GET /path HTTP/1.1...").
    const QByteArray& requestHead() const { return m_requestHead; }

    // Called once the head of a request has arrived.
    std::function<void(QSslSocket& socket)> onRequest;

    // Answers with `status`, a Content-Length and `body`.
    static void respond(QSslSocket& socket, int status, const QByteArray& body,
                        const QByteArray& extraHeaders = {});
    // Sends the head of a 200 answer announcing `contentLength` bytes.
    static void sendHead(QSslSocket& socket, qint64 contentLength);

private:
    void accept();

    QSslServer m_server;
    QList<QPointer<QSslSocket>> m_sockets;
    int m_requests = 0;
    QByteArray m_requestHead;
};

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort();

// A TCP server that accepts connections and never says anything (a TLS
// handshake with it never completes).
class SilentServer {
public:
    SilentServer();
    QUrl url() const;

private:
    QTcpServer m_server;
};

} // namespace quillane::test
