#pragma once
// Calls awaited on the main thread's event loop, as the console awaits its
// own, for the console API benchmark and its yardstick client process; and
// the reference client for such calls: the library's callback unary call
// with the console's hand-over to the main thread.

#include "BareClient.h"
#include "CallTimings.h"

#include "rpc/RpcCall.h"

#include "velmora/console/v1/services.grpc.pb.h"

#include <QCoroTask>
#include <QEventLoop>

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace quillane::bench {

// Runs `task` on the event loop until it finishes.
template <class T>
T run(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            value = co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner(std::move(task));
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void run(QCoro::Task<> task)
{
    run([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

// Told when a reference client's call is over; resumes the coroutine that
// awaits it on the main thread.
using Ended = std::shared_ptr<rpc::Handoff<bool>>;

// Times `calls` calls of a reference client one after another, the way the
// console's are timed: awaited by a coroutine in one event loop, each until
// the coroutine resumes. `client.start(ended)` starts one call.
template <class Client>
void timeAwaited(Client& client, int calls, Timings& timings)
{
    addUsage(timings, [&] {
        run([&]() -> QCoro::Task<> {
            for (int i = 0; i < calls; ++i) {
                const auto start = Clock::now();
                auto ended = std::make_shared<rpc::Handoff<bool>>();
                client.start(ended);
                co_await ended->wait();
                timings.micros.push_back(since(start));
            }
        }());
    });
}

// Connects a reference client with one call.
template <class Client>
void warmUp(Client& client)
{
    Timings ignored;
    timeAwaited(client, 1, ignored);
}

// The reply read as a unary call of the library's callback API: one
// completion, when the status arrives; its end is handed to the main thread
// by a queued invocation, as the console's calls are.
class UnaryCallbackClient {
public:
    explicit UnaryCallbackClient(const std::shared_ptr<grpc::Channel>& channel)
        : m_stub(cv1::CatalogService::NewStub(channel))
    {
        warmUp(*this);
    }

    void start(const Ended& ended)
    {
        // Released by the library with the completion, after it ran.
        auto call = std::make_shared<Call>();
        prepareCall(call->context);
        m_stub->async()->ListBundles(&call->context, &call->request, &call->reply,
                                     [call, ended](grpc::Status status) {
                                         if (!status.ok())
                                             std::abort();
                                         ended->post(true);
                                     });
    }

private:
    struct Call {
        grpc::ClientContext context;
        cv1::ListBundlesRequest request;
        cv1::ListBundlesResponse reply;
    };
    std::unique_ptr<cv1::CatalogService::Stub> m_stub;
};

} // namespace quillane::bench
