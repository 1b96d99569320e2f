/*
 * A TestGrpcServer named by the identity TLS name, by default with that name's shared-PKI
 * certificate.
 */
#include "support/TestIdentityServer.h"

namespace quillane::test {

TestIdentityServer::TestIdentityServer() : TestIdentityServer(TestPki::shared().server(tlsName)) {}

TestIdentityServer::TestIdentityServer(const PemPair& certificate) : TestGrpcServer(certificate, tlsName) {}

} // namespace quillane::test
