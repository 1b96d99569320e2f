// The console API benchmark's server in a process of its own, so that the
// clients under test do not share the library's threads with it.
//
//   console_api_server CERTIFICATE.pem KEY.pem
//
// Serves the benchmark's replies over TLS on 127.0.0.1 (a port the system
// picks), prints "console_api_server ready <port>" and serves until its
// standard input ends.

#include "ConsoleApiReplies.h"

#include "support/TestConsoleServer.h"

#include <QFile>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QByteArray readAll(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: console_api_server CERTIFICATE.pem KEY.pem\n");
        return 2;
    }
    const quillane::test::PemPair certificate{readAll(argv[1]), readAll(argv[2])};
    if (certificate.certificatePem.isEmpty() || certificate.privateKeyPem.isEmpty()) {
        std::fprintf(stderr, "console_api_server: cannot read the certificate or its key\n");
        return 2;
    }
    quillane::test::TestConsoleServer server(certificate);
    quillane::bench::scriptReplies(server);
    std::printf("console_api_server ready %d\n", server.port());
    std::fflush(stdout);

    // The benchmark closes our input when it is done (or when it ends in
    // any other way).
    for (std::string line; std::getline(std::cin, line);) {
    }
    server.shutdown();
    return 0;
}
