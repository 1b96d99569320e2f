#pragma once
// The yardstick of the console API benchmark: the library's blocking stub
// on a channel with the console's trust and options, with the same
// deadline and metadata, without the console's call layer.

#include "rpc/Endpoint.h"
#include "wire/Wire.h"

#include "velmora/console/v1/services.grpc.pb.h"

#include <QByteArray>

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include <memory>

namespace quillane::bench {

// The deadline and metadata of every benchmark call, as the console sends them.
void prepareCall(grpc::ClientContext& context);

// A channel as the console makes one, trusting `caPem`.
std::shared_ptr<grpc::Channel> bareChannel(const Endpoint& endpoint, const QByteArray& caPem);

class BareClient {
public:
    // Connected by a first call.
    BareClient(const Endpoint& endpoint, const QByteArray& caPem);

    // Each aborts the process when the call fails.
    void listBundles();
    void listChannels();

private:
    std::unique_ptr<cv1::CatalogService::Stub> m_stub;
};

} // namespace quillane::bench
