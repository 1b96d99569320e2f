#include "rpc/RpcCall.h"

#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/impl/rpc_method.h>
#include <grpcpp/support/client_callback.h>
#include <grpcpp/support/proto_buffer_reader.h>
#include <grpcpp/support/slice.h>

#include <string_view>
#include <tuple>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillane::rpc {

namespace {

#if defined(__GLIBC__)
// Replies are decoded on the library's threads and freed on the main thread.
// glibc gives each thread an allocation arena of its own: the memory of a
// big reply (a full catalogue) then goes back to the decoding thread's arena
// from the main thread, which gives whole heaps back to the system, and the
// next reply builds them again page by page (more than three times the cost
// of the decoding itself). One arena for the process keeps the freed memory
// where the next reply is decoded. Set as the library loads, before the
// library's threads take an arena.
const bool oneAllocatorArena = mallopt(M_ARENA_MAX, 1) == 1;
#endif

} // namespace

bool isUsableToken(const QString& token)
{
    if (token.isEmpty())
        return false;
    for (QChar c : token) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

void addBearer(CallOptions& options, const QString& token)
{
    if (isUsableToken(token))
        options.metadata.emplace_back("authorization", "Bearer " + token.toStdString());
}

grpc::ByteBuffer encode(const google::protobuf::MessageLite& message)
{
    const std::string bytes = message.SerializeAsString();
    grpc::Slice slice(bytes.data(), bytes.size());
    return grpc::ByteBuffer(&slice, 1);
}

bool decodeInto(grpc::ByteBuffer& buffer, google::protobuf::MessageLite& message)
{
    // A message that fails to parse fails as a whole: start from a clean one.
    message.Clear();
    grpc::ProtoBufferReader reader(&buffer);
    if (!reader.status().ok())
        return false;
    if (!message.ParseFromZeroCopyStream(&reader)) {
        message.Clear();
        return false;
    }
    return true;
}

namespace {

void applyOptions(grpc::ClientContext& context, const CallOptions& options)
{
    if (options.timeout)
        context.set_deadline(std::chrono::system_clock::now() + *options.timeout);
    for (const auto& [key, value] : options.metadata)
        context.AddMetadata(key, value);
}

// Runs `work` on the main thread, then destroys there what a finished call
// still holds, in one queued invocation. A call's context keeps its channel
// alive, so the last reference to a channel (and to state the main thread
// owns) can sit in a finished call; a channel must never end on the
// library's own thread, inside one of its completions. Without an
// application there is no main thread left: the work is dropped and the
// things are destroyed here.
template <class... Things>
void finishOnMain(std::function<void()> work, Things... things)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The queued function itself may be destroyed on this thread (the poster
    // holds it until invokeMethod returns, which can be after it ran), so it
    // empties the box when it runs instead of counting on its own end.
    using Box = std::optional<std::tuple<std::function<void()>, Things...>>;
    auto box = std::make_shared<Box>(std::in_place, std::move(work), std::move(things)...);
    QMetaObject::invokeMethod(
        app,
        [box = std::move(box)] {
            auto held = std::move(**box);
            box->reset();
            if (auto& run = std::get<0>(held))
                run();
        },
        Qt::QueuedConnection);
}

} // namespace

namespace {

// How the library words a connection that could not be opened, and the
// short cause the user reads instead.
struct ConnectionCause {
    const char* libraryText;
    const char* cause;
};

constexpr ConnectionCause connectionCauses[] = {
    {"Connection refused", "refused"},
    {"certificate verify failed", "certificate not trusted"},
    {"CERTIFICATE_VERIFY_FAILED", "certificate not trusted"},
    {"is not in peer certificate", "wrong server name"},
    {"Timeout occurred", "timed out"},
    {"timed out", "timed out"},
    {"Deadline Exceeded", "timed out"},
    // The handshake was given up at the connect time-out.
    {"Handshake read failed", "timed out"},
};

bool isLibraryConnectionText(std::string_view text)
{
    return text.starts_with("failed to connect to all addresses") || text.starts_with("DNS resolution failed")
        || text.starts_with("empty address list");
}

} // namespace

grpc::Status connectionFailure(const grpc::Status& status)
{
    if (status.error_code() != grpc::StatusCode::UNAVAILABLE || !isLibraryConnectionText(status.error_message()))
        return status;
    const std::string& text = status.error_message();
    std::string cause = "unreachable";
    for (const ConnectionCause& known : connectionCauses) {
        if (text.find(known.libraryText) != std::string::npos) {
            cause = known.cause;
            break;
        }
    }
    return grpc::Status(grpc::StatusCode::UNAVAILABLE, std::string(connectingText) + cause);
}

grpc::Status unreadableReply()
{
    return grpc::Status(grpc::StatusCode::INTERNAL, unreadableReplyText);
}

// A running call, as its starter holds it. Keeps itself alive until the
// library reports the end.
class StreamCall {
public:
    virtual ~StreamCall() = default;
    virtual void cancel() = 0;
};

namespace {

// What every call does with what it receives, over the library's reactor
// for its kind: counts and hands each message over, ends with the first
// failure a handler gives, and ends on the main thread.
template <class Reactor>
class ReactorCall : public StreamCall, public Reactor {
public:
    explicit ReactorCall(StreamHandlers handlers) : m_handlers(std::move(handlers)) {}

    void cancel() override { m_context.TryCancel(); }

    void OnReadDone(bool ok) override
    {
        if (!ok)
            return; // the server ended the call; OnDone follows
        ++m_messages;
        grpc::Status verdict = m_handlers.onMessage(m_incoming);
        if (!verdict.ok()) {
            m_failure = std::move(verdict);
            m_context.TryCancel();
            return;
        }
        m_incoming.Clear();
        this->StartRead(&m_incoming);
    }

    void OnDone(const grpc::Status& status) override
    {
        std::function<void()> work = m_handlers.onDone(connectionFailure(m_failure.value_or(status)), m_messages);
        // This call and its handlers may hold the last references to the
        // channel and to main-thread state: they end on the main thread,
        // after the handler's work. The library does not touch the call
        // after OnDone, and neither does this function after the hand-over.
        finishOnMain(std::move(work), std::move(m_self), std::move(m_handlers));
    }

protected:
    void prepare(std::shared_ptr<StreamCall> self, const CallOptions& options)
    {
        m_self = std::move(self);
        applyOptions(m_context, options);
    }

    grpc::ClientContext m_context;
    grpc::ByteBuffer m_incoming;

private:
    StreamHandlers m_handlers;
    std::optional<grpc::Status> m_failure;
    int m_messages = 0;
    std::shared_ptr<StreamCall> m_self;
};

// One request: sent with the headers and the close in one batch, the
// fewest completions a call that counts its replies can have.
class OneRequestCall final : public ReactorCall<grpc::ClientReadReactor<grpc::ByteBuffer>> {
public:
    OneRequestCall(grpc::ByteBuffer request, StreamHandlers handlers)
        : ReactorCall(std::move(handlers)), m_request(std::move(request))
    {
    }

    void start(std::shared_ptr<StreamCall> self, const std::shared_ptr<grpc::Channel>& channel, const char* path,
               const CallOptions& options)
    {
        prepare(std::move(self), options);
        // The reader factory is what the generated stubs use for a server
        // stream; the generic stub offers none.
        grpc::internal::ClientCallbackReaderFactory<grpc::ByteBuffer>::Create(
            channel.get(), grpc::internal::RpcMethod(path, grpc::internal::RpcMethod::SERVER_STREAMING), &m_context,
            &m_request, this);
        StartRead(&m_incoming);
        StartCall();
    }

private:
    grpc::ByteBuffer m_request;
};

// Any number of requests, written in order, then the close.
class ManyRequestsCall final : public ReactorCall<grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer>> {
public:
    ManyRequestsCall(std::vector<grpc::ByteBuffer> requests, StreamHandlers handlers)
        : ReactorCall(std::move(handlers)), m_requests(std::move(requests))
    {
    }

    void start(std::shared_ptr<StreamCall> self, const std::shared_ptr<grpc::Channel>& channel, const char* path,
               const CallOptions& options)
    {
        prepare(std::move(self), options);
        // The first write (or the close) follows at once: the headers go
        // out with it instead of in a packet of their own.
        m_context.set_initial_metadata_corked(true);
        grpc::GenericStub stub(channel);
        stub.PrepareBidiStreamingCall(&m_context, path, grpc::StubOptions(), this);
        writeNext();
        StartRead(&m_incoming);
        StartCall();
    }

    void OnWriteDone(bool ok) override
    {
        if (ok && m_nextWrite < m_requests.size())
            writeNext();
    }

private:
    void writeNext()
    {
        if (m_requests.empty()) {
            StartWritesDone();
            return;
        }
        grpc::ByteBuffer* next = &m_requests[m_nextWrite++];
        if (m_nextWrite == m_requests.size())
            StartWriteLast(next, grpc::WriteOptions());
        else
            StartWrite(next);
    }

    std::vector<grpc::ByteBuffer> m_requests;
    size_t m_nextWrite = 0;
};

} // namespace

std::shared_ptr<StreamCall> startStream(const std::shared_ptr<grpc::Channel>& channel, const char* path,
                                        std::vector<grpc::ByteBuffer> requests, const CallOptions& options,
                                        StreamHandlers handlers)
{
    if (requests.size() == 1) {
        auto call = std::make_shared<OneRequestCall>(std::move(requests.front()), std::move(handlers));
        call->start(call, channel, path, options);
        return call;
    }
    auto call = std::make_shared<ManyRequestsCall>(std::move(requests), std::move(handlers));
    call->start(call, channel, path, options);
    return call;
}

void cancel(const std::shared_ptr<StreamCall>& call)
{
    if (call)
        call->cancel();
}

} // namespace quillane::rpc
