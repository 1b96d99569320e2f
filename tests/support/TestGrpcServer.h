#pragma once
// An in-process gRPC server over TLS on 127.0.0.1 (a port picked by the
// system) whose answers the test scripts per method path: messages (or raw
// bytes), status, headers, trailers, a delay, or a stream the test drives.
// Every call is recorded with its metadata, authority, peer and requests.
//
// Handlers run on the server's threads; keep them to plain data.

#include "rpc/Endpoint.h"
#include "support/TestPki.h"

#include <google/protobuf/message_lite.h>
#include <grpcpp/support/status.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillane::test {

using Metadata = std::multimap<std::string, std::string>;

class ServerStream;

// What the server answers to one call.
struct ScriptedReply {
    std::vector<std::string> messages; // encoded messages (or any bytes), in order
    grpc::Status status = grpc::Status::OK;
    Metadata headers;
    Metadata trailers;
    std::chrono::milliseconds delay{0}; // before anything is sent
    // When set, the call stays open and the test pushes messages and ends it
    // through this stream (after `messages` have been sent).
    std::shared_ptr<ServerStream> stream;

    static ScriptedReply with(const google::protobuf::MessageLite& message);
    static ScriptedReply withMessages(const std::vector<const google::protobuf::MessageLite*>& messages);
    static ScriptedReply withRaw(std::string bytes);
    static ScriptedReply failing(grpc::StatusCode code, std::string message = {});
    static ScriptedReply streaming(std::shared_ptr<ServerStream> stream);

    ScriptedReply& header(std::string key, std::string value);
    ScriptedReply& trailer(std::string key, std::string value);
    ScriptedReply& after(std::chrono::milliseconds wait);
};

// A call as the server saw it.
struct RecordedCall {
    std::string method;
    Metadata metadata;
    std::string authority;
    std::string peer; // "ipv4:127.0.0.1:<client port>": one per connection
    std::vector<std::string> requests;

    // The first value of a metadata key, if any.
    std::optional<std::string> value(const std::string& key) const;
    int count(const std::string& key) const;

    template <class M>
    M request(size_t index = 0) const
    {
        M message;
        if (index < requests.size())
            message.ParseFromString(requests[index]);
        return message;
    }
};

// The test's end of a held-open server stream.
class ServerStream {
public:
    void push(const google::protobuf::MessageLite& message);
    void pushRaw(std::string bytes);
    void finish(grpc::Status status = grpc::Status::OK);

    // Wait on the test thread (processing events) until the call has
    // arrived / the client has cancelled it. False on time-out.
    bool waitUntilOpen(int timeoutMs = 5000) const;
    bool waitUntilCancelled(int timeoutMs = 5000) const;
    bool cancelled() const;

    // --- the server's side ---
    struct Sink {
        virtual ~Sink() = default;
        virtual void write(const std::string& bytes) = 0;
        virtual void finish(const grpc::Status& status) = 0;
    };
    void attach(Sink* sink);
    void detach();
    void writeDone(bool ok);
    void clientCancelled();

private:
    void pump();

    mutable std::recursive_mutex m_mutex;
    Sink* m_sink = nullptr;
    bool m_opened = false;
    bool m_cancelled = false;
    bool m_writing = false;
    bool m_finishSent = false;
    std::deque<std::string> m_queue;
    std::optional<grpc::Status> m_finish;
};

class TestGrpcServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedCall&)>;

    // Serves with `certificate`; endpoint() names it by `tlsName`.
    TestGrpcServer(const PemPair& certificate, QString tlsName);
    virtual ~TestGrpcServer();
    TestGrpcServer(const TestGrpcServer&) = delete;
    TestGrpcServer& operator=(const TestGrpcServer&) = delete;

    int port() const;
    // 127.0.0.1, the port, and the TLS name.
    Endpoint endpoint() const;

    // Answers every call of `path` (for example "/velmora.console.v1.
    // CatalogService/ListBundles"). Unscripted paths answer status 12.
    void handle(std::string path, Handler handler);
    void reply(std::string path, ScriptedReply reply);

    std::vector<RecordedCall> calls() const;
    std::vector<RecordedCall> calls(const std::string& path) const;
    // Waits (processing events) until `count` calls of `path` have arrived.
    bool waitForCalls(const std::string& path, size_t count, int timeoutMs = 5000) const;
    void clearCalls();

    // Stops serving now (open calls are cancelled); the port closes.
    void shutdown();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace quillane::test
