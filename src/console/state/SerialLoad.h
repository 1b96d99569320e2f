#pragma once
// One load of a list at a time. A request made while a load runs does not
// start another: it waits for one follow-up load that starts when the
// running one ends, and every request made meanwhile shares that follow-up.
// So a request is always answered by a load that started after it was made,
// and a burst of requests costs at most two loads.
//
// The outcome is shared by everyone who waited for the load. The loaded
// value can be taken once (take()): the first waiter that puts it in place
// takes it, so the list is not copied when it is put in place and edited.
// Main thread only.

#include "console/state/HeldList.h"
#include "core/Async.h"
#include "rpc/ApiError.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillane {

template <class Value>
class SerialLoad {
public:
    struct Outcome {
        quint64 stamp = 0; // taken when the load started
        quint64 endStamp = 0; // taken when it ended
        std::optional<ApiError> failure;

        // The loaded value for the first caller; none after that (or on a failure).
        std::optional<Value> take() const { return value ? std::exchange(*value, std::nullopt) : std::nullopt; }

        std::shared_ptr<std::optional<Value>> value;
    };
    using Load = std::function<QCoro::Task<Value>()>;

    // `clock` must outlive this object; `load` is called only while it lives.
    SerialLoad(StampClock& clock, Load load)
        : m_state(std::make_shared<State>())
    {
        m_state->clock = &clock;
        m_state->load = std::move(load);
    }
    SerialLoad(const SerialLoad&) = delete;
    SerialLoad& operator=(const SerialLoad&) = delete;
    // A running load ends on its own; whoever waits for it or for a
    // follow-up is resumed then (a follow-up fails as the owner is gone).
    ~SerialLoad() { m_state->alive = false; }

    // A load runs or is about to follow.
    bool running() const { return m_state->current != nullptr; }

    // Waits for a load that starts no earlier than this call; never raises.
    QCoro::Task<Outcome> request()
    {
        std::shared_ptr<State> state = m_state;
        std::shared_ptr<Completion> target;
        if (!state->current) {
            state->current = std::make_shared<Completion>();
            target = state->current;
            startDrive(state);
        } else {
            if (!state->followUp)
                state->followUp = std::make_shared<Completion>();
            target = state->followUp;
        }
        Awaiter waiter{target};
        co_return co_await waiter;
    }

private:
    struct Completion {
        std::optional<Outcome> outcome;
        std::vector<std::coroutine_handle<>> waiters;

        // Resumes the waiters here, in the order they came: the outcome is
        // in place before anything that answered the load goes on.
        void complete(Outcome result)
        {
            outcome = std::move(result);
            for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
                waiter.resume();
        }
    };

    // The awaiter shares the completion, so the coroutine machinery may copy it.
    struct Awaiter {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { completion->waiters.push_back(waiter); }
        Outcome await_resume() const { return *completion->outcome; }
    };

    struct State {
        StampClock* clock = nullptr;
        Load load;
        bool alive = true;
        std::shared_ptr<Completion> current; // of the running load
        std::shared_ptr<Completion> followUp; // of the load that runs next
    };

    static void startDrive(std::shared_ptr<State> state) { detach(drive(std::move(state))); }

    // Runs the current load, then each follow-up, until none is asked for.
    static QCoro::Task<> drive(std::shared_ptr<State> s)
    {
        std::shared_ptr<Completion> done = s->current;
        while (done) {
            Outcome outcome;
            if (s->alive) {
                outcome.stamp = s->clock->next();
                try {
                    Value value = co_await s->load();
                    outcome.value = std::make_shared<std::optional<Value>>(std::move(value));
                } catch (...) {
                    outcome.failure = ApiError::from(std::current_exception());
                }
                if (s->alive)
                    outcome.endStamp = s->clock->next();
            } else {
                outcome.failure = storeGone();
            }
            // Requests made from now on (also by the waiters resumed below)
            // wait for the load after the follow-up, or start a new drive
            // when there is no follow-up.
            std::shared_ptr<Completion> next = std::exchange(s->followUp, nullptr);
            s->current = next;
            done->complete(std::move(outcome));
            done = std::move(next);
        }
    }

    std::shared_ptr<State> m_state;
};

// Puts the value of a load's outcome in place unless a later request's
// answer is held already; true when it was put in place.
template <class T>
bool offerOutcome(HeldList<T>& held, const typename SerialLoad<ListSnapshot<T>>::Outcome& outcome)
{
    if (outcome.failure || outcome.stamp <= held.stamp())
        return false;
    std::optional<ListSnapshot<T>> value = outcome.take();
    return value && held.offer(outcome.stamp, std::move(*value));
}

} // namespace quillane
