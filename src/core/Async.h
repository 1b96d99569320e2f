#pragma once
// Small helpers for coroutines on the Qt event loop.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>
#include <utility>

namespace quillane {

// Runs `action` after the current frame: on a later turn of the event loop,
// and never once `context` is gone.
inline void runAfterFrame(QObject* context, std::function<void()> action)
{
    QTimer::singleShot(0, context, std::move(action));
}

// Starts a task that nobody awaits. Whatever it throws is swallowed here so
// that nothing reaches the event loop; `onError` may report it.
template <typename T>
void detach(QCoro::Task<T>&& task, std::function<void(std::exception_ptr)> onError = {})
{
    [](QCoro::Task<T> t, std::function<void(std::exception_ptr)> report) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            if (report)
                report(std::current_exception());
        }
    }(std::move(task), std::move(onError));
}

// Waits for `ms` milliseconds on the event loop. A zero or negative delay
// still yields once, so callers interleave the same way in tests.
QCoro::Task<> sleepFor(int ms);

} // namespace quillane
