/*
 * Runs a loopback HTTPS listener on a port the system picks, so update tests can play the store's
 * side. The constructor loads the certificate and EC key, connects new connections to accept() and
 * only then listens. accept() keeps each socket and buffers its bytes until the blank line that
 * ends a request head, then records the head, counts the request and calls onRequest. respond and
 * sendHead only write, so the test decides inside onRequest what is sent and when. closedPort and
 * SilentServer give addresses that refuse a connection or never finish a handshake.
 */
#include "LocalHttpsServer.h"

#include <QSslConfiguration>
#include <QSslKey>

#include <stdexcept>

namespace quillane::test {

LocalHttpsServer::LocalHttpsServer(const PemPair& identity)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(identity.certificatePem, QSsl::Pem));
    tls.setPrivateKey(QSslKey(identity.privateKeyPem, QSsl::Ec, QSsl::Pem));
    // The server asks no certificate of the client; only the client checks the server.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
    // The server itself is the context object, so the connection ends when m_server is destroyed
    // and `this` is never called afterwards.
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] { accept(); });
    // Port 0 lets the system choose a free port, which url() reads back with serverPort().
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot listen on 127.0.0.1");
}

LocalHttpsServer::~LocalHttpsServer()
{
    // A QPointer turns null once its socket is deleted, so only sockets still alive are aborted.
    for (const QPointer<QSslSocket>& socket : m_sockets) {
        if (socket)
            socket->abort();
    }
}

QUrl LocalHttpsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void LocalHttpsServer::accept()
{
    while (QTcpSocket* next = m_server.nextPendingConnection()) {
        auto* socket = qobject_cast<QSslSocket*>(next);
        m_sockets.append(socket);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A head split across several reads waits here until the blank line arrives; once
            // found, the buffer is cleared so the next head is searched from scratch.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            m_requestHead = buffer->left(end);
            buffer->clear();
            ++m_requests;
            if (onRequest)
                onRequest(*socket);
        });
    }
}

void LocalHttpsServer::respond(QSslSocket& socket, int status, const QByteArray& body, const QByteArray& extraHeaders)
{
    // extraHeaders must end with its own CRLF, since the final CRLF closes the head; for example,
    // status 404 with body "gone" gives "Content-Length: 4".
    socket.write("HTTP/1.1 " + QByteArray::number(status) + " Test\r\nContent-Type: application/json\r\n"
                 + "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n");
    socket.write(body);
}

void LocalHttpsServer::sendHead(QSslSocket& socket, qint64 contentLength)
{
    // Only the head is written; the caller then writes exactly contentLength bytes, or fewer to
    // leave the answer unfinished.
    socket.write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(contentLength) + "\r\n\r\n");
}

quint16 closedPort()
{
    // Binding port 0 and closing again yields a port that nothing is listening on afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

SilentServer::SilentServer()
{
    // This QTcpServer never reads or writes, so a TLS client that connects waits for a handshake
    // that never comes.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot listen on 127.0.0.1");
}

QUrl SilentServer::url() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/manifest.json").arg(m_server.serverPort()));
}

} // namespace quillane::test
