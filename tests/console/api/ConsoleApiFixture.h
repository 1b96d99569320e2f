/*
 * Gives each test a scripted console server and a client for it that trusts the shared test CA and
 * counts calls of its callback in expired. Members start in declaration order, so server and
 * expired already exist when api is built from them.
 */
#pragma once
// A console client talking to a scripted console server over TLS.

#include "console/api/GrpcConsoleApi.h"
#include "rpc/RpcMethods.h"

#include "support/ApiTesting.h"
#include "support/TestConsoleServer.h"
#include "support/TestPki.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillane::test {

class ConsoleApiFixture : public ::testing::Test {
protected:
    std::unique_ptr<GrpcConsoleApi> makeApi(GrpcConsoleApi::Options options = {})
    {
        return std::make_unique<GrpcConsoleApi>(TestPki::shared().caPem(), server.endpoint(),
                                                [this] { ++expired; }, options);
    }

    TestConsoleServer server;
    int expired = 0;
    std::unique_ptr<GrpcConsoleApi> api = makeApi();
};

} // namespace quillane::test
