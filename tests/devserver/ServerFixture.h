#pragma once
// The development server in process with the test PKI, a clock the test
// moves, and plain blocking gRPC stubs: the rules are checked at the wire,
// status code by status code.

#include "support/TestPki.h"
#include "tools/devserver/DevServer.h"
#include "wire/Wire.h"

#include "velmora/console/v1/services.grpc.pb.h"
#include "velmora/identity/v1/identity.grpc.pb.h"

#include <gtest/gtest.h>

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace quillane::devserver::test {

using namespace std::chrono_literals;
using Code = grpc::StatusCode;

class ServerTest : public ::testing::Test {
protected:
    ServerTest();
    ~ServerTest() override;

    // Stops the server and starts a new one whose configuration `adjust`
    // changes (the state file, for instance); the stubs follow it.
    void restart(const std::function<void(DevServer::Config&)>& adjust);

    // Moves the server's clock.
    void advance(std::chrono::milliseconds by);
    std::chrono::system_clock::time_point now() const;

    // A context with the bearer token (none when empty) and a deadline.
    static std::unique_ptr<grpc::ClientContext> context(const std::string& token = {});

    // Signs in at the console's own sign-in; fails the test when refused.
    std::string login(const std::string& username);
    grpc::Status tryLogin(const std::string& username, const std::string& password, const std::string& totp,
                          cv1::LoginResponse* reply = nullptr);

    cv1::Channel channel(const std::string& token, const std::string& id);
    // The first seeded channel that is in `bundleId`, numbered.
    cv1::Channel firstIn(const std::string& token, const std::string& bundleId);
    std::vector<cv1::Channel> channels(const std::string& token);
    cv1::Bundle bundle(const std::string& token, const std::string& id);

    std::unique_ptr<DevServer> server;
    std::shared_ptr<grpc::Channel> consoleChannel;
    std::shared_ptr<grpc::Channel> identityChannel;
    std::unique_ptr<cv1::AuthService::Stub> auth;
    std::unique_ptr<cv1::CatalogService::Stub> catalog;
    std::unique_ptr<cv1::AssetService::Stub> assets;
    std::unique_ptr<cv1::PublishService::Stub> publish;
    std::unique_ptr<cv1::AuditService::Stub> audit;
    std::unique_ptr<cv1::UserService::Stub> users;
    std::unique_ptr<cv1::WatchService::Stub> watch;
    std::unique_ptr<iv1::AuthService::Stub> identity;

private:
    void connect();

    DevServer::Config m_config;
    mutable std::mutex m_clockMutex;
    std::chrono::system_clock::time_point m_now;
};

} // namespace quillane::devserver::test
