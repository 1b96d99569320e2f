#pragma once
// Waiting in tests: run the event loop until a task finishes or a condition
// holds, with a time limit so that a broken test fails instead of hanging.

#include <QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <optional>

namespace quillane::test {

inline constexpr int defaultWaitMs = 5000;

// Processes events until `condition` holds. Returns false on time-out.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = defaultWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Lets the event loop run for a while (for "nothing else happens" checks).
// It runs a few passes however long they take: on a loaded machine the
// whole while can go by in one pass, and a layout or a zero timer posted by
// the pass before would then still wait.
inline void pumpEvents(int ms = 20)
{
    constexpr int leastPasses = 8;
    QDeadlineTimer deadline(ms);
    for (int pass = 0; pass < leastPasses || !deadline.hasExpired(); ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Awaits `task` on the event loop and returns its value; rethrows what it
// threw. Fails the test (and throws) on time-out.
//
// The runner coroutine may outlive this call (after a time-out the task is
// still running), so what it writes lives in a shared object that it holds
// by value, never in this stack frame.
template <typename T>
T await(QCoro::Task<T>&& task, int timeoutMs = defaultWaitMs)
{
    struct Outcome {
        bool done = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    };
    auto outcome = std::make_shared<Outcome>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                out->value = true;
            } else {
                out->value = co_await std::move(t);
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    };
    auto running = runner(std::move(task), outcome);
    if (!waitUntil([&] { return outcome->done; }, timeoutMs)) {
        ADD_FAILURE() << "task did not finish within " << timeoutMs << " ms";
        throw std::runtime_error("task timed out");
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

} // namespace quillane::test
