#pragma once
// Calls on a gRPC channel, bridged to the Qt main thread.
//
// Calls run on the library's asynchronous API with raw bytes, on the call
// queue (CallQueue.h); every reply is decoded here (on the queue's thread),
// so a missing reply or one that does not parse becomes a failure instead of
// an empty success. Results are
// handed to the main thread by a queued invocation and resume the awaiting
// coroutine there; nothing in this file touches a Qt object on another thread.

#include "rpc/RpcMethods.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>
#include <QString>

#include <grpcpp/channel.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/status.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::rpc {

struct CallOptions {
    // None: no deadline.
    std::optional<std::chrono::milliseconds> timeout;
    std::vector<std::pair<std::string, std::string>> metadata;
};

// A token may go into call metadata only when it is non-empty printable
// ASCII: the library aborts the process on an illegal header value.
bool isUsableToken(const QString& token);

// Adds "authorization: Bearer <token>" when the token is usable; an
// unusable token counts as none.
void addBearer(CallOptions& options, const QString& token);

// Failures made on this side for replies that cannot be used.
inline constexpr const char* noReplyText = "No responses received";
inline constexpr const char* manyRepliesText = "More than one response received";
inline constexpr const char* unreadableReplyText = "The server's reply could not be read.";
// Followed by a short cause: "refused", "timed out", "certificate not
// trusted", "wrong server name" or "unreachable".
inline constexpr std::string_view connectingText = "Error connecting: ";

// How a call ended: its status and, when the status is OK, the reply.
template <class Reply>
struct Outcome {
    grpc::Status status;
    Reply reply;
};

// A value produced on any thread and awaited on the main thread. post()
// may be called once; the coroutine awaiting wait() resumes on the main
// thread.
template <class T>
class Handoff : public std::enable_shared_from_this<Handoff<T>> {
public:
    Handoff() = default;
    Handoff(const Handoff&) = delete;
    Handoff& operator=(const Handoff&) = delete;

    void post(T value)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return; // the application is gone: nobody is left to resume
        auto box = std::make_shared<T>(std::move(value));
        QMetaObject::invokeMethod(
            app, [self = this->shared_from_this(), box] { self->deliver(std::move(*box)); }, Qt::QueuedConnection);
    }

    // The same on the main thread: resumes the waiting coroutine at once.
    void deliver(T value)
    {
        m_value = std::move(value);
        if (auto waiter = std::exchange(m_waiter, nullptr))
            waiter.resume();
    }

    // The awaiter shares the state, so the coroutine machinery may copy it.
    struct Awaiter {
        std::shared_ptr<Handoff> state;
        bool await_ready() const noexcept { return state->m_value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { state->m_waiter = waiter; }
        T await_resume() { return std::move(*state->m_value); }
    };
    Awaiter wait() { return Awaiter{this->shared_from_this()}; }

private:
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiter;
};

grpc::ByteBuffer encode(const google::protobuf::MessageLite& message);
// Parses the whole buffer into `message` (fresh); false when it does not parse.
bool decodeInto(grpc::ByteBuffer& buffer, google::protobuf::MessageLite& message);

// --- the byte-level calls (the call queue's thread) -------------------------------

// A call's status as the caller sees it: the library's own text for a
// connection that could not be opened (addresses, ports, OpenSSL error
// codes) becomes "Error connecting: " and a short cause; every other status,
// including a server's own status 14, is kept.
grpc::Status connectionFailure(const grpc::Status& status);

// The failure of a reply that does not decode.
grpc::Status unreadableReply();

struct StreamHandlers {
    // Each received message, in order, on the call queue's thread. A status other
    // than OK ends the call at once (it is cancelled) with that status.
    std::function<grpc::Status(grpc::ByteBuffer& message)> onMessage;
    // Once, on the call queue's thread, with the number of messages received. The
    // work it gives back (if any) runs on the main thread, in the same queued
    // invocation that ends the call there: one hand-over per call.
    std::function<std::function<void()>(grpc::Status status, int messages)> onDone;
};

class StreamCall;

// A streaming call: sends `requests` in order, then closes its side, and
// reads until the server ends the call.
std::shared_ptr<StreamCall> startStream(const std::shared_ptr<grpc::Channel>& channel, const char* path,
                                        std::vector<grpc::ByteBuffer> requests, const CallOptions& options,
                                        StreamHandlers handlers);
// Cancels the call (any thread); its onDone still runs.
void cancel(const std::shared_ptr<StreamCall>& call);

// Completes on the main thread once `channel` is no longer in `state`, or at
// `deadline`, whichever comes first.
QCoro::Task<> stateChange(std::shared_ptr<grpc::Channel> channel, grpc_connectivity_state state,
                          std::chrono::system_clock::time_point deadline);

// --- typed calls (awaited on the main thread) --------------------------------------

// A call whose answer is exactly one message, read as a stream whose
// messages are counted: the first is decoded; a second ends the call at once
// (a server that sends two would otherwise hold it until its deadline).
template <class Reply>
QCoro::Task<Outcome<Reply>> single(std::shared_ptr<grpc::Channel> channel, const char* path,
                                   std::vector<grpc::ByteBuffer> requests, CallOptions options)
{
    // Filled on the call queue's thread, read on the main thread after the
    // queued hand-over.
    auto state = std::make_shared<Outcome<Reply>>();
    auto result = std::make_shared<Handoff<Outcome<Reply>>>();
    StreamHandlers handlers;
    handlers.onMessage = [state, received = 0](grpc::ByteBuffer& bytes) mutable {
        if (++received > 1)
            return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, manyRepliesText);
        return decodeInto(bytes, state->reply) ? grpc::Status::OK : unreadableReply();
    };
    handlers.onDone = [state, result](grpc::Status status, int messages) -> std::function<void()> {
        if (!status.ok())
            state->status = std::move(status);
        else if (messages == 0)
            state->status = grpc::Status(grpc::StatusCode::UNIMPLEMENTED, noReplyText);
        if (!state->status.ok())
            state->reply.Clear();
        return [state, result] { result->deliver(std::move(*state)); };
    };
    startStream(channel, path, std::move(requests), options, std::move(handlers));
    co_return co_await result->wait();
}

template <class Request, class Reply>
QCoro::Task<Outcome<Reply>> call(std::shared_ptr<grpc::Channel> channel, Unary<Request, Reply> method,
                                 const Request& request, CallOptions options)
{
    std::vector<grpc::ByteBuffer> requests;
    requests.push_back(encode(request));
    return single<Reply>(std::move(channel), method.path, std::move(requests), std::move(options));
}

template <class Request, class Reply>
QCoro::Task<Outcome<Reply>> call(std::shared_ptr<grpc::Channel> channel, ClientStreaming<Request, Reply> method,
                                 const std::vector<Request>& requests, CallOptions options)
{
    std::vector<grpc::ByteBuffer> buffers;
    buffers.reserve(requests.size());
    for (const Request& request : requests)
        buffers.push_back(encode(request));
    return single<Reply>(std::move(channel), method.path, std::move(buffers), std::move(options));
}

// A server stream whose messages are folded into one value on the call
// queue's thread (`fold` is called in order; it must not touch Qt objects).
// A fold that gives a status other than OK ends the call with it.
template <class Request, class Reply, class Value>
QCoro::Task<Outcome<Value>> collect(std::shared_ptr<grpc::Channel> channel, ServerStreaming<Request, Reply> method,
                                    const Request& request, CallOptions options,
                                    std::function<grpc::Status(Value&, Reply&&)> fold)
{
    struct State {
        Value value;
        std::function<grpc::Status(Value&, Reply&&)> fold;
    };
    auto state = std::make_shared<State>(State{Value(), std::move(fold)});
    auto result = std::make_shared<Handoff<Outcome<Value>>>();
    StreamHandlers handlers;
    handlers.onMessage = [state](grpc::ByteBuffer& bytes) {
        Reply reply;
        if (!decodeInto(bytes, reply))
            return unreadableReply();
        return state->fold(state->value, std::move(reply));
    };
    handlers.onDone = [state, result](grpc::Status status, int) -> std::function<void()> {
        return [state, result, status = std::move(status)] {
            Outcome<Value> outcome;
            if (!status.ok())
                outcome.status = status;
            else
                outcome.reply = std::move(state->value);
            result->deliver(std::move(outcome));
        };
    };
    std::vector<grpc::ByteBuffer> requests;
    requests.push_back(encode(request));
    startStream(channel, method.path, std::move(requests), options, std::move(handlers));
    co_return co_await result->wait();
}

} // namespace quillane::rpc
