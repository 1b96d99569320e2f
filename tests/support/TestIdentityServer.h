#pragma once
// The identity service of the tests (see TestGrpcServer for scripting).

#include "support/TestGrpcServer.h"

namespace quillane::test {

class TestIdentityServer : public TestGrpcServer {
public:
    static constexpr const char* tlsName = "identity.quillane.test";
    // Certificate for tlsName from the shared test PKI, signed by the pinned CA.
    TestIdentityServer();
    // Any other certificate (foreign CA, wrong name).
    explicit TestIdentityServer(const PemPair& certificate);
};

} // namespace quillane::test
