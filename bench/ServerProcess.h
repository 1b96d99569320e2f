#pragma once
// A benchmark's server in a process of its own (a child of the benchmark),
// serving a certificate of the shared test PKI over TLS on 127.0.0.1.
//
// The child gets the certificate and its key as files in a private folder,
// prints "<name> ready <port>" once it serves, and ends when its standard
// input closes; so it also ends when the benchmark dies.

#include "rpc/Endpoint.h"

#include <QProcess>
#include <QTemporaryDir>

namespace quillane::bench {

class ServerProcess {
public:
    // Starts `program` with a certificate for `tlsName` and waits for its
    // ready line. Throws std::runtime_error when it does not come.
    ServerProcess(const QString& program, const QString& tlsName);
    // Closes the child's input and reaps it (killed if it lingers).
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // 127.0.0.1, the child's port, and the TLS name.
    Endpoint endpoint() const { return m_endpoint; }

private:
    QTemporaryDir m_pki;
    QProcess m_process;
    Endpoint m_endpoint;
};

} // namespace quillane::bench
