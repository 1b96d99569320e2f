#pragma once
// Internals shared by the files of GrpcConsoleApi: the state that calls keep
// alive, and the one path every unary operation takes.

#include "console/api/GrpcConsoleApi.h"
#include "rpc/RpcCall.h"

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

// The path every call takes: refused on a closed client, counted while it
// runs, its failure reported through Core::fail. `start` is called once
// with the core and returns the call's outcome task.
template <class Value, class Start>
QCoro::Task<Value> guarded(std::shared_ptr<Core> core, Start start, bool isLogin = false)
{
    if (core->closed)
        throw Core::closedError();
    const CallTicket ticket(core);
    const bool carriedToken = rpc::isUsableToken(core->token) && !isLogin;
    rpc::Outcome<Value> outcome = co_await start(*core);
    if (!outcome.status.ok())
        core->fail(outcome.status, carriedToken);
    co_return std::move(outcome.reply);
}

template <class Request, class Reply>
QCoro::Task<Reply> unary(std::shared_ptr<Core> core, rpc::Unary<Request, Reply> method, Request request,
                         bool isLogin = false)
{
    return guarded<Reply>(
        std::move(core),
        [method, request = std::move(request)](Core& c) {
            return rpc::call(c.channel.current(), method, request, c.callOptions(c.options.callTimeout));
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
