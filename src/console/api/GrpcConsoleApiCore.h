#pragma once
// Internals shared by the files of GrpcConsoleApi: the state that calls keep
// alive, and the one path every unary operation takes.

#include "console/api/GrpcConsoleApi.h"
#include "rpc/RpcCall.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace quillane {

namespace apicore {

class CallTicket;

struct WatchState {
    WatchHandlers handlers;
    bool cancelled = false; // or ended; main thread
    std::shared_ptr<rpc::StreamCall> call;
    std::shared_ptr<CallTicket> ticket;
};

// Stops a stream silently: nothing more is delivered.
inline void cancelStream(const std::shared_ptr<WatchState>& state)
{
    if (state && !std::exchange(state->cancelled, true))
        rpc::cancel(state->call);
}

} // namespace apicore

// Everything a call needs after it started: calls keep it alive, so that a
// client destroyed with calls in flight leaves them nothing dangling.
// Main thread only.
struct GrpcConsoleApi::Core {
    Core(QByteArray ca, Endpoint endpoint, std::function<void()> expired, Options opts)
        : channel(
              [ca = std::move(ca), endpoint = std::move(endpoint), timings = opts.timings] {
                  return createConsoleChannel(endpoint, ca, timings);
              },
              opts.connectionLifetime),
          onExpired(std::move(expired)),
          options(opts)
    {
    }

    RenewingChannel channel;
    std::function<void()> onExpired;
    std::function<void()> onCallSucceeded;
    QString token;
    Options options;
    bool closed = false;
    int running = 0;
    std::vector<std::shared_ptr<rpc::Handoff<bool>>> idleWaiters;
    std::vector<std::weak_ptr<apicore::WatchState>> openStreams;

    rpc::CallOptions callOptions(std::optional<std::chrono::milliseconds> timeout) const
    {
        rpc::CallOptions result;
        result.timeout = timeout;
        rpc::addBearer(result, token);
        return result;
    }

    static ApiError closedError() { return ApiError::from(grpc::Status(grpc::StatusCode::UNAVAILABLE, closedText)); }

    // The failure of a call, after telling the session when the server
    // refused the token the call carried. A closed client reports nothing:
    // its session is over, and a later one must not end because of it.
    [[noreturn]] void fail(const grpc::Status& status, bool carriedToken) const
    {
        ApiError error = ApiError::from(status);
        if (error.code() == grpc::StatusCode::UNAUTHENTICATED && carriedToken && !closed && onExpired) {
            auto callback = onExpired; // the callback may dispose of this client
            callback();
        }
        throw error;
    }

    void callSucceeded() const
    {
        if (closed || !onCallSucceeded)
            return;
        auto listener = onCallSucceeded; // the listener may replace itself
        listener();
    }

    void callEnded()
    {
        if (--running > 0)
            return;
        for (auto& waiter : std::exchange(idleWaiters, {}))
            waiter->post(true);
    }

    void shutDown()
    {
        closed = true;
        for (const auto& stream : std::exchange(openStreams, {}))
            apicore::cancelStream(stream.lock());
        channel.reset();
    }
};

namespace apicore {

using Core = GrpcConsoleApi::Core;
namespace methods = rpc::console;

// Counts a call as running until the ticket is destroyed (main thread).
class CallTicket {
public:
    explicit CallTicket(std::shared_ptr<Core> core) : m_core(std::move(core)) { ++m_core->running; }
    ~CallTicket() { m_core->callEnded(); }
    CallTicket(const CallTicket&) = delete;
    CallTicket& operator=(const CallTicket&) = delete;

private:
    std::shared_ptr<Core> m_core;
};

// The channel on which a call starts now, once no connection attempt that
// began before the call is under way (GrpcConsoleApi.cpp). Waits at most
// `limit`; fails with the closed-client error when the client closes
// meanwhile.
QCoro::Task<std::shared_ptr<grpc::Channel>> channelForCall(std::shared_ptr<Core> core,
                                                           std::chrono::milliseconds limit);

// The path every call takes: refused on a closed client, counted while it
// runs, started on channelForCall's channel with what is left of its
// `timeout`, its failure reported through Core::fail and its success to the
// success listener. `start` is called once with the channel and the call
// options and returns the call's outcome task.
template <class Value, class Start>
QCoro::Task<Value> guarded(std::shared_ptr<Core> core, std::chrono::milliseconds timeout, Start start,
                           bool isLogin = false)
{
    if (core->closed)
        throw Core::closedError();
    const CallTicket ticket(core);
    const bool carriedToken = rpc::isUsableToken(core->token) && !isLogin;
    rpc::CallOptions options = core->callOptions(timeout);
    const auto begun = std::chrono::steady_clock::now();
    std::shared_ptr<grpc::Channel> channel = co_await channelForCall(core, timeout);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
    options.timeout = std::max(timeout - waited, std::chrono::milliseconds(0));
    rpc::Outcome<Value> outcome = co_await start(std::move(channel), std::move(options));
    if (!outcome.status.ok())
        core->fail(outcome.status, carriedToken);
    core->callSucceeded();
    co_return std::move(outcome.reply);
}

template <class Request, class Reply>
QCoro::Task<Reply> unary(std::shared_ptr<Core> core, rpc::Unary<Request, Reply> method, Request request,
                         bool isLogin = false)
{
    const std::chrono::milliseconds timeout = core->options.callTimeout;
    return guarded<Reply>(
        std::move(core), timeout,
        [method, request = std::move(request)](std::shared_ptr<grpc::Channel> channel, rpc::CallOptions options) {
            return rpc::call(std::move(channel), method, request, std::move(options));
        },
        isLogin);
}

template <class T, class F>
QCoro::Task<std::invoke_result_t<F, T&&>> mapped(QCoro::Task<T> task, F transform)
{
    co_return transform(co_await std::move(task));
}

template <class T>
QCoro::Task<> discarded(QCoro::Task<T> task)
{
    co_await std::move(task);
}

template <class Item>
std::vector<Item> taken(google::protobuf::RepeatedPtrField<Item>* items)
{
    return std::vector<Item>(std::make_move_iterator(items->begin()), std::make_move_iterator(items->end()));
}

inline void setStrings(google::protobuf::RepeatedPtrField<std::string>* target, const QStringList& values)
{
    for (const QString& value : values)
        target->Add(utf8(value));
}

} // namespace apicore

} // namespace quillane
