#pragma once
// The first answer to a request, awaited on the main thread. Whoever may
// answer (a plug-in inside the request or later on the event loop, a result
// racing a time-out) gets a callback from deliver(); the first call resumes
// the waiting coroutine and later ones are ignored.

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace quillane {

template <class T>
class FirstAnswer {
public:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

    // The callback holds only the shared state, so a late answer after the
    // waiter has gone touches nothing else.
    auto deliver() const
    {
        return [state = m_state](auto&&... args) {
            if (state->value)
                return;
            state->value.emplace(std::forward<decltype(args)>(args)...);
            if (auto waiter = std::exchange(state->waiter, nullptr))
                waiter.resume();
        };
    }

    // Copies share the state, so the coroutine machinery may copy the awaitable.
    bool await_ready() const noexcept { return m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    T await_resume() { return std::move(*m_state->value); }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace quillane
