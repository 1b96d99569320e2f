/*
 * Starts a TLS server child with a certificate and key from the shared test PKI, written to a
 * private folder. It waits up to 30 seconds for a ready line naming the server's port. On
 * destruction it closes the child's input and reaps it, killing it after 5 seconds. The
 * constructor kills the child and throws when no valid ready line comes, so every constructed
 * object holds a port from the child's ready line.
 */
#include "ServerProcess.h"

#include "support/TestPki.h"

#include <QDeadlineTimer>
#include <QFile>

#include <stdexcept>
#include <string>

namespace quillane::bench {

namespace {

constexpr int startMs = 30'000;
constexpr int stopMs = 5'000;

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    return file.fileName();
}

// The port of the ready line "<anything> ready <port>", 0 until it comes.
int readyPort(const QByteArray& line)
{
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() < 2 || words[words.size() - 2] != "ready")
        return 0;
    bool ok = false;
    const int port = words.back().toInt(&ok);
    // A port outside 1 to 65535 counts as no ready line; "ready 0", for example, gives 0.
    return ok && port > 0 && port < 65536 ? port : 0;
}

} // namespace

ServerProcess::ServerProcess(const QString& program, const QString& tlsName)
{
    if (!m_pki.isValid())
        throw std::runtime_error("cannot make a folder for the server's certificate");
    const test::PemPair pair = test::TestPki::shared().server(tlsName);
    const QString certificate = writeFile(m_pki, "server.crt", pair.certificatePem);
    const QString key = writeFile(m_pki, "server.key", pair.privateKeyPem);

    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {certificate, key});
    QDeadlineTimer deadline(startMs);
    int port = 0;
    while (port == 0 && !deadline.hasExpired()) {
        // Each wait is bounded by the time left, so the whole start takes at most about 30 seconds
        // however slowly the output trickles in.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break; // ended, failed to start, or silent until the deadline
        while (port == 0 && m_process.canReadLine())
            port = readyPort(m_process.readLine());
    }
    if (port == 0) {
        m_process.kill();
        m_process.waitForFinished(stopMs);
        throw std::runtime_error(program.toStdString() + " did not report ready");
    }
    m_endpoint = Endpoint{QStringLiteral("127.0.0.1"), port, tlsName};
}

ServerProcess::~ServerProcess()
{
    // Closing standard input is the child's signal to end.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(stopMs)) {
        m_process.kill();
        m_process.waitForFinished(stopMs);
    }
}

} // namespace quillane::bench
