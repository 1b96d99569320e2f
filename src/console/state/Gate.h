#pragma once
// A one-time completion that one coroutine awaits: the watcher's "stream
// ended", "wait over" and "loop ended" signals. Completing twice keeps the
// first value. The waiter resumes on a later turn of the event loop, never
// inside the call that completed the gate, so that whoever completes it
// (a stream callback, stop(), a timer) finishes first. Main thread only.
//
// Await it as `co_await gate->wait()`: QCoro copies what it awaits, so the
// awaiter only refers to the gate.

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace quillane {

template <class T = bool>
class Gate : public std::enable_shared_from_this<Gate<T>> {
public:
    class Waiter {
    public:
        explicit Waiter(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
        bool await_ready() const noexcept { return m_gate->m_value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { m_gate->m_waiter = waiter; }
        T await_resume() { return *m_gate->m_value; }

    private:
        std::shared_ptr<Gate> m_gate;
    };

    bool completed() const { return m_value.has_value(); }

    void complete(T value = T())
    {
        if (m_value)
            return;
        m_value.emplace(std::move(value));
        auto waiter = std::exchange(m_waiter, nullptr);
        if (!waiter)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self = this->shared_from_this(), waiter] { waiter.resume(); },
            Qt::QueuedConnection);
    }

    // Keeps the gate alive while the coroutine waits.
    Waiter wait() { return Waiter(this->shared_from_this()); }

private:
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiter;
};

} // namespace quillane
