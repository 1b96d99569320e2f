#include "rpc/RpcCall.h"

#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/impl/call_op_set.h>
#include <grpcpp/impl/rpc_method.h>
#include <grpcpp/support/callback_common.h>
#include <grpcpp/support/client_callback.h>
#include <grpcpp/support/proto_buffer_reader.h>
#include <grpcpp/support/slice.h>

#include <atomic>
#include <map>
#include <string_view>
#include <tuple>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillane::rpc {
struct SingleCallAccess;
} // namespace quillane::rpc

// The library creates a call on a channel's callback queue only for its own
// call factories, which the channel befriends. The single call needs such a
// call to run its own batches (see SingleCall); this specialization of one
// of those factories, for a type of this file only, is the one place that
// reaches in.
template <>
class grpc::internal::ClientCallbackReaderFactory<quillane::rpc::SingleCallAccess> {
public:
    static grpc::internal::Call create(grpc::ChannelInterface& channel, const char* path,
                                       grpc::ClientContext& context)
    {
        const grpc::internal::RpcMethod method(path, grpc::internal::RpcMethod::NORMAL_RPC);
        return channel.CreateCall(method, &context, channel.CallbackCQ());
    }
};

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

void applyDeadline(grpc::ClientContext& context, const CallOptions& options)
{
    if (options.timeout)
        context.set_deadline(std::chrono::system_clock::now() + *options.timeout);
}

void applyOptions(grpc::ClientContext& context, const CallOptions& options)
{
    applyDeadline(context, options);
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

// One request, answered by exactly one message, in the fewest batches that
// still see a second message at once. Each completion runs on one of the
// library's callback threads, and completions that are queued together wake
// more of them: every batch, and every pair of batches that end at the same
// moment, costs hand-overs between threads. So:
//  - first: headers, request and close, the server's headers and the first
//    message;
//  - then, both started from the first one's completion: the read of a
//    second message (after a first came) and the status. They usually end
//    together, in one hand-over. Asked for earlier, the status would end
//    alongside the first batch and cost one more; it cannot come sooner
//    anyway, as the server's status is held back while a message is unread.
// A second message cancels the call.
class SingleCall final {
public:
    SingleCall(grpc::ByteBuffer request, StreamHandlers handlers)
        : m_request(std::move(request)), m_handlers(std::move(handlers))
    {
    }

    void start(std::shared_ptr<SingleCall> self, const std::shared_ptr<grpc::Channel>& channel, const char* path,
               const CallOptions& options)
    {
        m_self = std::move(self);
        applyDeadline(m_context, options);
        // Sent with the first batch; the context's own list is not reachable.
        m_metadata.insert(options.metadata.begin(), options.metadata.end());
        m_call = grpc::internal::ClientCallbackReaderFactory<SingleCallAccess>::create(*channel, path, m_context);
        grpc::Status serialized = m_first.SendMessagePtr(&m_request);
        if (!serialized.ok()) {
            m_failure = std::move(serialized); // not for a byte buffer: it only takes a reference
            release();
            return;
        }
        m_first.SendInitialMetadata(&m_metadata, 0);
        m_first.ClientSendClose();
        m_first.RecvInitialMetadata(&m_context);
        m_first.RecvMessage(&m_incoming);
        m_first.AllowNoMessage();
        perform(m_first, m_firstTag, [this] { firstDone(); });
    }

private:
    template <class Ops, class Then>
    void perform(Ops& ops, grpc::internal::CallbackWithSuccessTag& tag, Then then)
    {
        tag.Set(
            m_call.call(),
            [this, then](bool) {
                then();
                release();
            },
            // Inline completions gain nothing where the library's own
            // threads serve the callback queue (its default poller), and
            // would decode a large reply on a transport thread elsewhere.
            &ops, /*can_inline=*/false);
        ops.set_core_cq_tag(&tag);
        m_call.PerformOps(&ops);
    }

    void firstDone()
    {
        bool readAgain = false;
        if (m_first.got_message) {
            m_messages = 1;
            grpc::Status verdict = m_handlers.onMessage(m_incoming);
            // Freed here, not with the call on the main thread: a large
            // reply's bytes would cost the main thread as much again.
            m_incoming.Clear();
            if (verdict.ok())
                readAgain = true;
            else
                failAndCancel(std::move(verdict));
        }
        // Counted before either starts: either may end on another thread
        // before this function returns.
        m_pending.fetch_add(readAgain ? 2 : 1, std::memory_order_relaxed);
        if (readAgain) {
            m_second.RecvMessage(&m_extra);
            m_second.AllowNoMessage();
            perform(m_second, m_secondTag, [this] { secondDone(); });
        }
        m_statusOps.ClientRecvStatus(&m_context, &m_status);
        perform(m_statusOps, m_statusTag, [] {});
    }

    void secondDone()
    {
        if (m_second.got_message) {
            m_messages = 2;
            failAndCancel(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, manyRepliesText));
        }
    }

    void failAndCancel(grpc::Status failure)
    {
        m_failure = std::move(failure);
        m_context.TryCancel();
    }

    // The last completion ends the call, as ReactorCall::OnDone does.
    void release()
    {
        if (m_pending.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        std::function<void()> work = m_handlers.onDone(connectionFailure(m_failure.value_or(m_status)), m_messages);
        finishOnMain(std::move(work), std::move(m_self), std::move(m_handlers));
    }

    // Destroyed last: it holds the call, which the batches below use.
    grpc::ClientContext m_context;
    grpc::internal::Call m_call;
    std::multimap<std::string, std::string> m_metadata;
    grpc::ByteBuffer m_request;
    grpc::ByteBuffer m_incoming;
    grpc::ByteBuffer m_extra;
    grpc::internal::CallOpSet<grpc::internal::CallOpSendInitialMetadata, grpc::internal::CallOpSendMessage,
                              grpc::internal::CallOpClientSendClose, grpc::internal::CallOpRecvInitialMetadata,
                              grpc::internal::CallOpRecvMessage<grpc::ByteBuffer>>
        m_first;
    grpc::internal::CallOpSet<grpc::internal::CallOpRecvMessage<grpc::ByteBuffer>> m_second;
    grpc::internal::CallOpSet<grpc::internal::CallOpClientRecvStatus> m_statusOps;
    grpc::internal::CallbackWithSuccessTag m_firstTag;
    grpc::internal::CallbackWithSuccessTag m_secondTag;
    grpc::internal::CallbackWithSuccessTag m_statusTag;
    grpc::Status m_status;
    StreamHandlers m_handlers;
    std::optional<grpc::Status> m_failure;
    int m_messages = 0;
    // Batches not yet completed; the first one is counted from the start.
    std::atomic<int> m_pending{1};
    std::shared_ptr<SingleCall> m_self;
};

} // namespace

void startSingle(const std::shared_ptr<grpc::Channel>& channel, const char* path, grpc::ByteBuffer request,
                 const CallOptions& options, StreamHandlers handlers)
{
    auto call = std::make_shared<SingleCall>(std::move(request), std::move(handlers));
    call->start(call, channel, path, options);
}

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
