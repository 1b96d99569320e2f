#pragma once
// The console server of the tests (see TestGrpcServer for scripting).

#include "support/TestGrpcServer.h"

namespace quillane::test {

class TestConsoleServer : public TestGrpcServer {
public:
    static constexpr const char* tlsName = "console.quillane.test";
    // Certificate for tlsName from the shared test PKI, signed by the pinned CA.
    TestConsoleServer();
    // Any other certificate (foreign CA, wrong name).
    explicit TestConsoleServer(const PemPair& certificate);
};

} // namespace quillane::test
