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
inline void pumpEvents(int ms = 20)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Awaits `task` on the event loop and returns its value; rethrows what it
// threw. Fails the test (and throws) on time-out.
template <typename T>
T await(QCoro::Task<T>&& task, int timeoutMs = defaultWaitMs)
{
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                value = true;
            } else {
                value = co_await std::move(t);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = runner(std::move(task));
    if (!waitUntil([&] { return done; }, timeoutMs)) {
        ADD_FAILURE() << "task did not finish within " << timeoutMs << " ms";
        throw std::runtime_error("task timed out");
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace quillane::test
