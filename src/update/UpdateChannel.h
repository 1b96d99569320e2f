#pragma once
// The one connection type of every gRPC call the console makes: an
// ordinary gRPC channel plus an interceptor that names this build in a
// request header and hands the update signals of every reply to the
// installed ServerSignalsReceiver (the updater), on the main thread.

#include "update/ServerSignals.h"

#include <grpcpp/channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>
#include <grpcpp/support/client_interceptor.h>

#include <memory>
#include <string>

namespace quillane {

class UpdateChannel {
public:
    // The request header that names the calling application and build.
    static constexpr const char* appHeader = "x-velmora-app";

    // A channel to host:port with the given credentials and arguments.
    // Each call looks up the installed receiver when it is created: without
    // one the call is exactly that of a plain channel; with one it carries
    // the application header and its reply headers and trailers are read.
    static std::shared_ptr<grpc::Channel> create(const std::string& host, int port,
                                                 const std::shared_ptr<grpc::ChannelCredentials>& credentials,
                                                 const grpc::ChannelArguments& arguments);

    // The interceptor that does the work, for channels built elsewhere.
    static std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface> interceptorFactory();

    // "host:port", with an IPv6 address in brackets.
    static std::string target(const std::string& host, int port);
};

} // namespace quillane
