#pragma once
// The result of a modal page as something a coroutine can await: the page
// completes it once; the awaiting coroutine resumes on the event loop.

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace quillane::kitdetail {

template <typename T>
struct Pending {
    bool done = false;
    std::optional<T> value;
    std::coroutine_handle<> waiter;

    void complete(std::optional<T> result)
    {
        if (done)
            return;
        done = true;
        value = std::move(result);
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

template <typename T>
class PendingAwaiter {
public:
    explicit PendingAwaiter(std::shared_ptr<Pending<T>> state) : m_state(std::move(state)) {}
    PendingAwaiter(PendingAwaiter&& other) noexcept
        : m_state(std::move(other.m_state)), m_handle(std::exchange(other.m_handle, {}))
    {
    }
    PendingAwaiter(const PendingAwaiter&) = delete;
    PendingAwaiter& operator=(const PendingAwaiter&) = delete;
    PendingAwaiter& operator=(PendingAwaiter&&) = delete;
    ~PendingAwaiter()
    {
        // A frame destroyed while waiting must not be resumed later.
        if (m_state && m_state->waiter == m_handle)
            m_state->waiter = {};
    }

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept
    {
        m_handle = h;
        m_state->waiter = h;
    }
    std::optional<T> await_resume() { return std::move(m_state->value); }

private:
    std::shared_ptr<Pending<T>> m_state;
    std::coroutine_handle<> m_handle;
};

} // namespace quillane::kitdetail
