#pragma once
// One-shot waits that their owner can cancel. The product runs them on Qt
// timers; tests hand in a source whose waits they end by hand, so that a
// back-off of minutes is checked in milliseconds.

#include <chrono>
#include <functional>
#include <memory>

namespace quillane {

// A running wait. Destroying it cancels it.
class OneShot {
public:
    virtual ~OneShot() = default;
    // After this the action never runs.
    virtual void cancel() = 0;
    virtual bool active() const = 0;
};

class TimerSource {
public:
    virtual ~TimerSource() = default;
    // Runs `action` once on the event loop after `delay`, unless the wait
    // is cancelled or destroyed first.
    virtual std::unique_ptr<OneShot> start(std::chrono::milliseconds delay, std::function<void()> action) = 0;

    // The product's source: one-shot QTimers.
    static TimerSource& qt();
};

} // namespace quillane
