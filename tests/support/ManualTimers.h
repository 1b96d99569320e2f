#pragma once
// A timer source whose waits end only when the test says so, so that waits
// of seconds are checked without waiting. Every wait ever started is kept,
// in order, with its delay.

#include "console/state/Timers.h"

#include <chrono>
#include <memory>
#include <vector>

namespace quillane::test {

class ManualTimers final : public TimerSource {
public:
    struct Wait {
        std::chrono::milliseconds delay{0};
        std::function<void()> action; // empty once fired or cancelled
        bool cancelled = false;
        bool fired = false;
        bool active() const { return action != nullptr; }
    };

    std::unique_ptr<OneShot> start(std::chrono::milliseconds delay, std::function<void()> action) override;

    // Every wait started so far, oldest first.
    const std::vector<std::shared_ptr<Wait>>& waits() const { return m_waits; }
    // The delays of all waits started so far, in order.
    std::vector<std::chrono::milliseconds> delays() const;
    // The waits still running.
    int activeCount() const;
    // Ends the oldest running wait (its action runs now); false when none runs.
    bool fireNext();

private:
    std::vector<std::shared_ptr<Wait>> m_waits;
};

} // namespace quillane::test
