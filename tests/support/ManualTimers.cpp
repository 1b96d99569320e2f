/*
 * Each start makes a Wait shared by the list and the returned handle. A handle cancels through the
 * shared Wait, and fireNext runs the oldest one still active. Waits are never removed, so waits()
 * and delays() keep the full history.
 */
#include "support/ManualTimers.h"

#include <algorithm>
#include <utility>

namespace quillane::test {

namespace {

class ManualOneShot final : public OneShot {
public:
    explicit ManualOneShot(std::shared_ptr<ManualTimers::Wait> wait) : m_wait(std::move(wait)) {}
    // Dropping the handle cancels, so a wait whose owner is gone never fires.
    ~ManualOneShot() override { cancel(); }

    void cancel() override
    {
        // A fired or already cancelled wait is left untouched, so fired and cancelled are never
        // both set.
        if (m_wait->active()) {
            m_wait->cancelled = true;
            m_wait->action = nullptr;
        }
    }
    bool active() const override { return m_wait->active(); }

private:
    std::shared_ptr<ManualTimers::Wait> m_wait;
};

} // namespace

std::unique_ptr<OneShot> ManualTimers::start(std::chrono::milliseconds delay, std::function<void()> action)
{
    auto wait = std::make_shared<Wait>();
    wait->delay = delay;
    wait->action = std::move(action);
    m_waits.push_back(wait);
    return std::make_unique<ManualOneShot>(wait);
}

std::vector<std::chrono::milliseconds> ManualTimers::delays() const
{
    std::vector<std::chrono::milliseconds> result;
    for (const auto& wait : m_waits)
        result.push_back(wait->delay);
    return result;
}

int ManualTimers::activeCount() const
{
    return int(std::count_if(m_waits.begin(), m_waits.end(), [](const auto& wait) { return wait->active(); }));
}

bool ManualTimers::fireNext()
{
    // Oldest first; it returns right after one action, so a wait that the action starts is not
    // fired in the same call.
    for (const auto& wait : m_waits) {
        if (!wait->active())
            continue;
        // Taken out first: the action may well destroy the wait's owner.
        auto keep = wait;
        auto action = std::exchange(keep->action, nullptr);
        keep->fired = true;
        action();
        return true;
    }
    return false;
}

} // namespace quillane::test
