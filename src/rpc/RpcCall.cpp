#include "rpc/RpcCall.h"

#include "rpc/CallQueue.h"

#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/proto_buffer_reader.h>
#include <grpcpp/support/slice.h>

#include <atomic>
#include <string_view>
#include <tuple>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillane::rpc {

namespace {

#if defined(__GLIBC__)
// Replies are decoded on the call queue's thread and freed on the main thread.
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
// call queue's thread, inside one of its completions. Without an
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

// A running call, as its starter holds it. Keeps itself alive until its
// last operation completed.
class StreamCall {
public:
    virtual ~StreamCall() = default;
    virtual void cancel() = 0;
};

namespace {

// A call on the shared call queue: writes its requests in order (the
// headers with the first, the close with the last), reads and hands over
// each message, ends with the first failure a handler gives, and ends on the
// main thread. Operations in flight are counted; the last one to complete
// ends the call, and a read or the status is in flight until then.
class QueuedCall final : public StreamCall {
public:
    QueuedCall(std::vector<grpc::ByteBuffer> requests, StreamHandlers handlers)
        : m_requests(std::move(requests)), m_handlers(std::move(handlers))
    {
    }

    void start(std::shared_ptr<QueuedCall> self, const std::shared_ptr<grpc::Channel>& channel, const char* path,
               const CallOptions& options)
    {
        m_self = std::move(self);
        m_queue = CallQueue::shared();
        applyOptions(m_context, options);
        // Held back until the first write (or the close), to go out with it
        // instead of in a packet of their own; the start then completes
        // nothing.
        m_context.set_initial_metadata_corked(true);
        grpc::GenericStub stub(channel);
        m_stream = stub.PrepareCall(&m_context, path, m_queue->queue());
        m_stream->StartCall(nullptr);
        // Both counted before either starts: either may complete on the
        // queue's thread before this function returns.
        m_inFlight.store(2, std::memory_order_relaxed);
        m_stream->Read(&m_incoming, &m_read);
        writeNext();
    }

    void cancel() override { m_context.TryCancel(); }

private:
    // A step of this call; ends the call when it was the last in flight.
    template <void (QueuedCall::*Then)(bool)>
    class Step final : public QueueStep {
    public:
        explicit Step(QueuedCall& call) : m_call(call) {}
        void completed(bool ok) override
        {
            QueuedCall& call = m_call; // the call may end below
            (call.*Then)(ok);
            if (call.m_inFlight.fetch_sub(1, std::memory_order_acq_rel) == 1)
                call.end();
        }

    private:
        QueuedCall& m_call;
    };

    void writeNext()
    {
        if (m_requests.empty()) {
            m_stream->WritesDone(&m_write);
            return;
        }
        const grpc::ByteBuffer& next = m_requests[m_nextWrite++];
        if (m_nextWrite == m_requests.size())
            m_stream->WriteLast(next, grpc::WriteOptions(), &m_write);
        else
            m_stream->Write(next, &m_write);
    }

    void written(bool ok)
    {
        if (ok && m_nextWrite < m_requests.size()) {
            m_inFlight.fetch_add(1, std::memory_order_relaxed);
            writeNext();
        }
    }

    void received(bool ok)
    {
        m_inFlight.fetch_add(1, std::memory_order_relaxed);
        if (!ok) {
            // The server ended the call (or it failed): its status follows.
            m_stream->Finish(&m_status, &m_finished);
            return;
        }
        ++m_messages;
        grpc::Status verdict = m_handlers.onMessage(m_incoming);
        m_incoming.Clear();
        if (!verdict.ok()) {
            m_failure = std::move(verdict);
            m_context.TryCancel();
            m_stream->Finish(&m_status, &m_finished);
            return;
        }
        m_stream->Read(&m_incoming, &m_read);
    }

    void ended(bool) {}

    void end()
    {
        std::function<void()> work = m_handlers.onDone(connectionFailure(m_failure.value_or(m_status)), m_messages);
        // This call and its handlers may hold the last references to the
        // channel and to main-thread state: they end on the main thread,
        // after the handler's work. Nothing of this call is touched after
        // the hand-over.
        finishOnMain(std::move(work), std::move(m_self), std::move(m_handlers));
    }

    // Destroyed last: the stream and the context below belong to its queue.
    std::shared_ptr<CallQueue> m_queue;
    grpc::ClientContext m_context;
    std::unique_ptr<grpc::GenericClientAsyncReaderWriter> m_stream;
    std::vector<grpc::ByteBuffer> m_requests;
    size_t m_nextWrite = 0;
    grpc::ByteBuffer m_incoming;
    grpc::Status m_status;
    StreamHandlers m_handlers;
    std::optional<grpc::Status> m_failure;
    int m_messages = 0;
    std::atomic<int> m_inFlight{0};
    Step<&QueuedCall::written> m_write{*this};
    Step<&QueuedCall::received> m_read{*this};
    Step<&QueuedCall::ended> m_finished{*this};
    std::shared_ptr<QueuedCall> m_self;
};

} // namespace

std::shared_ptr<StreamCall> startStream(const std::shared_ptr<grpc::Channel>& channel, const char* path,
                                        std::vector<grpc::ByteBuffer> requests, const CallOptions& options,
                                        StreamHandlers handlers)
{
    auto call = std::make_shared<QueuedCall>(std::move(requests), std::move(handlers));
    call->start(call, channel, path, options);
    return call;
}

void cancel(const std::shared_ptr<StreamCall>& call)
{
    if (call)
        call->cancel();
}

namespace {

// A wait on the call queue for a channel's next state. It holds the
// channel, so it ends on the main thread, as a call does.
class StateWait final : public QueueStep {
public:
    static void start(std::shared_ptr<grpc::Channel> channel, grpc_connectivity_state state,
                      std::chrono::system_clock::time_point deadline, std::shared_ptr<Handoff<bool>> done)
    {
        std::shared_ptr<StateWait> wait(new StateWait(std::move(channel), std::move(done)));
        wait->m_self = wait;
        wait->m_channel->NotifyOnStateChange(state, deadline, wait->m_queue->queue(), wait.get());
    }

    void completed(bool) override
    {
        // Nothing of this wait is touched after the hand-over.
        finishOnMain([done = m_done] { done->deliver(true); }, std::move(m_self));
    }

private:
    StateWait(std::shared_ptr<grpc::Channel> channel, std::shared_ptr<Handoff<bool>> done)
        : m_queue(CallQueue::shared()), m_channel(std::move(channel)), m_done(std::move(done))
    {
    }

    // Destroyed last: the wait is queued on it.
    std::shared_ptr<CallQueue> m_queue;
    std::shared_ptr<grpc::Channel> m_channel;
    std::shared_ptr<Handoff<bool>> m_done;
    std::shared_ptr<StateWait> m_self;
};

} // namespace

QCoro::Task<> stateChange(std::shared_ptr<grpc::Channel> channel, grpc_connectivity_state state,
                          std::chrono::system_clock::time_point deadline)
{
    auto done = std::make_shared<Handoff<bool>>();
    StateWait::start(std::move(channel), state, deadline, done);
    co_await done->wait();
}

} // namespace quillane::rpc
