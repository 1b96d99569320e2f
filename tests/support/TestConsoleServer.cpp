/*
 * A TestGrpcServer named by the console TLS name, by default with that name's shared-PKI
 * certificate.
 */
#include "support/TestConsoleServer.h"

namespace quillane::test {

TestConsoleServer::TestConsoleServer() : TestConsoleServer(TestPki::shared().server(tlsName)) {}

TestConsoleServer::TestConsoleServer(const PemPair& certificate) : TestGrpcServer(certificate, tlsName) {}

} // namespace quillane::test
