/*
 * Starts the benchmark's child processes and talks to them over their standard streams. Each
 * child's files go into a private temporary folder. startAndWait reads the child's output until a
 * ready line gives its port, and stop closes the child's input, killing it if it lingers. The
 * server child takes lines through send and reports lines through onLine; the bare client answers
 * each request line with one line of timings.
 */
#include "PeerProcesses.h"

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
    // NewOnly makes the open fail on an existing file instead of overwriting it, and only the
    // owner may read or write the file. A short write throws, just as a failed open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    return file.fileName();
}

// The port of the ready line "<anything> ready <port>", 0 until it comes.
int readyPort(const QByteArray& line)
{
    const QList<QByteArray> words = line.trimmed().split(' ');
    // "server ready 50051" gives 50051. A line whose second-to-last word is not "ready", or whose
    // port lies outside 1 to 65535, gives 0.
    if (words.size() < 2 || words[words.size() - 2] != "ready")
        return 0;
    bool ok = false;
    const int port = words.back().toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : 0;
}

// Starts `program` with `arguments` and waits for its ready line: its port.
int startAndWait(QProcess& process, const QString& program, const QStringList& arguments)
{
    // Standard error goes straight to the benchmark's own, so only standard output is read here.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    QDeadlineTimer deadline(startMs);
    int port = 0;
    while (port == 0 && !deadline.hasExpired()) {
        if (!process.canReadLine() && !process.waitForReadyRead(int(deadline.remainingTime())))
            break; // ended, failed to start, or silent until the deadline
        // Lines before the ready line are dropped, and reading stops at the ready line itself, so
        // anything printed after it stays buffered for onLine.
        while (port == 0 && process.canReadLine())
            port = readyPort(process.readLine());
    }
    if (port == 0) {
        process.kill();
        process.waitForFinished(stopMs);
        throw std::runtime_error(program.toStdString() + " did not report ready");
    }
    return port;
}

void stop(QProcess& process)
{
    process.closeWriteChannel();
    if (!process.waitForFinished(stopMs)) {
        process.kill();
        process.waitForFinished(stopMs);
    }
}

} // namespace

ServerProcess::ServerProcess(const QString& program, const QString& tlsName, const QStringList& arguments)
{
    if (!m_pki.isValid())
        throw std::runtime_error("cannot make a folder for the server's certificate");
    const test::PemPair pair = test::TestPki::shared().server(tlsName);
    const QString certificate = writeFile(m_pki, "server.crt", pair.certificatePem);
    const QString key = writeFile(m_pki, "server.key", pair.privateKeyPem);
    const int port = startAndWait(m_process, program, arguments + QStringList{certificate, key});
    m_endpoint = Endpoint{QStringLiteral("127.0.0.1"), port, tlsName};
}

ServerProcess::~ServerProcess()
{
    // The onLine handler is dropped first: waiting for the child below can emit output signals,
    // and the handler reads through this object.
    QObject::disconnect(&m_process, &QProcess::readyReadStandardOutput, nullptr, nullptr);
    stop(m_process);
}

void ServerProcess::send(const QByteArray& line)
{
    m_process.write(line + '\n');
}

void ServerProcess::onLine(std::function<void(const QByteArray&)> handler)
{
    const auto readLines = [this, handler = std::move(handler)] {
        while (m_process.canReadLine())
            handler(m_process.readLine().chopped(1));
    };
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, readLines);
    readLines(); // whatever came with the ready line
}

BareClientProcess::BareClientProcess(const QString& program, const Endpoint& endpoint)
{
    if (!m_files.isValid())
        throw std::runtime_error("cannot make a folder for the client's trust");
    const QString ca = writeFile(m_files, "ca.crt", test::TestPki::shared().caPem());
    // The child gets the CA file, host, port and authority in that order; the port it reports is
    // not used.
    startAndWait(m_process, program, {ca, endpoint.host, QString::number(endpoint.port), endpoint.authority});
}

BareClientProcess::~BareClientProcess()
{
    stop(m_process);
}

void BareClientProcess::time(const char* method, int calls, Timings& timings)
{
    m_process.write(QByteArray(method) + ' ' + QByteArray::number(calls) + '\n');
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(60'000))
            throw std::runtime_error("the bare client did not answer");
    }
    // "<processor time> <context switches> <latency>..." in microseconds.
    const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
    // For calls = 3, a good answer has 5 words: processor time, context switches, then three
    // latencies.
    if (words.size() != calls + 2)
        throw std::runtime_error("the bare client failed");
    // The figures are added to, not replaced, so one Timings can gather several runs.
    timings.cpuMicros += words[0].toDouble();
    timings.switches += words[1].toDouble();
    for (int i = 2; i < words.size(); ++i)
        timings.micros.push_back(words[i].toDouble());
}

} // namespace quillane::bench
