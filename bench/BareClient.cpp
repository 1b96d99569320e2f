/*
 * Provides the benchmark's blocking client: a TLS channel that trusts a given CA, with a deadline
 * and bearer metadata set by prepareCall, and two listing calls. Each listing call aborts the
 * process instead of reporting failure, so a timed loop of them never measures a failed call.
 */
#include "BareClient.h"

#include "ConsoleApiReplies.h"

#include "rpc/Connections.h"

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <chrono>
#include <cstdlib>

namespace quillane::bench {

void prepareCall(grpc::ClientContext& context)
{
    // The 20 seconds count from when the context is prepared, not from when the call starts.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
    context.AddMetadata("authorization", "Bearer bench-token");
}

std::shared_ptr<grpc::Channel> bareChannel(const Endpoint& endpoint, const QByteArray& caPem)
{
    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = caPem.toStdString();
    return grpc::CreateCustomChannel(endpoint.text().toStdString(), grpc::SslCredentials(tls),
                                     connectionArguments(endpoint, QString()));
}

BareClient::BareClient(const Endpoint& endpoint, const QByteArray& caPem)
    : m_stub(cv1::CatalogService::NewStub(bareChannel(endpoint, caPem)))
{
    listBundles();
}

void BareClient::listBundles()
{
    grpc::ClientContext context;
    prepareCall(context);
    cv1::ListBundlesResponse reply;
    // A reply with no bundles aborts just as a failed call does.
    if (!m_stub->ListBundles(&context, cv1::ListBundlesRequest(), &reply).ok() || reply.bundles_size() == 0)
        std::abort();
}

void BareClient::listChannels()
{
    grpc::ClientContext context;
    prepareCall(context);
    cv1::ListChannelsResponse reply;
    if (!m_stub->ListChannels(&context, cv1::ListChannelsRequest(), &reply).ok()
        || reply.channels_size() != catalogueChannels)
        std::abort();
}

} // namespace quillane::bench
