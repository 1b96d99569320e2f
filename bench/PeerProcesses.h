#pragma once
// The benchmarks' peers in processes of their own (children of the
// benchmark): a server, and the API benchmark's yardstick client. Each gets what it
// needs as files in a private folder, prints "<name> ready <port>" once it
// is ready, and ends when its standard input closes; so it also ends when
// the benchmark dies.

#include "CallTimings.h"

#include "rpc/Endpoint.h"

#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace quillane::bench {

// The server, serving a certificate of the shared test PKI over TLS on
// 127.0.0.1.
class ServerProcess {
public:
    // Starts `program` with `arguments`, then the files of a certificate
    // for `tlsName` and of its key, and waits for its ready line. Throws
    // std::runtime_error when it does not come.
    ServerProcess(const QString& program, const QString& tlsName, const QStringList& arguments = {});
    // Closes the child's input and reaps it (killed if it lingers).
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // 127.0.0.1, the child's port, and the TLS name.
    Endpoint endpoint() const { return m_endpoint; }

    // A line to the child's input (buffered; written as the event loop runs).
    void send(const QByteArray& line);
    // Calls `handler` on the event loop with each line the child prints
    // after its ready line (without the line end).
    void onLine(std::function<void(const QByteArray&)> handler);

private:
    QTemporaryDir m_pki;
    QProcess m_process;
    Endpoint m_endpoint;
};

// The bare client (BareClient) with no other client in its process, as a
// reference client runs elsewhere: the console's own threads would
// otherwise take over its polling and slow it down.
class BareClientProcess {
public:
    // Starts `program`, connected to `endpoint`, and waits for its ready
    // line. Throws std::runtime_error when it does not come.
    BareClientProcess(const QString& program, const Endpoint& endpoint);
    ~BareClientProcess();
    BareClientProcess(const BareClientProcess&) = delete;
    BareClientProcess& operator=(const BareClientProcess&) = delete;

    // Runs `calls` calls of `method` ("listBundles" or "listChannels") in
    // the child, one after another, and adds the child's timings.
    void time(const char* method, int calls, Timings& timings);

private:
    QTemporaryDir m_files;
    QProcess m_process;
};

} // namespace quillane::bench
