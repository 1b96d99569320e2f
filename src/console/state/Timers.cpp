#include "console/state/Timers.h"

#include <QCoreApplication>
#include <QTimer>

namespace quillane {

namespace {

class QtOneShot final : public OneShot {
public:
    QtOneShot(std::chrono::milliseconds delay, std::function<void()> action)
        : m_state(std::make_shared<State>())
    {
        m_state->action = std::move(action);
        m_timer.setSingleShot(true);
        // The action runs on the next turn of the loop, not inside the
        // timer's own signal: it may well destroy this wait (and its timer).
        QObject::connect(&m_timer, &QTimer::timeout, [state = m_state] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [state] {
                    if (state->cancelled || !state->action)
                        return;
                    auto action = std::exchange(state->action, nullptr);
                    action();
                },
                Qt::QueuedConnection);
        });
        m_timer.start(delay);
    }

    ~QtOneShot() override { cancel(); }

    void cancel() override
    {
        m_state->cancelled = true;
        m_timer.stop();
    }

    bool active() const override { return !m_state->cancelled && m_state->action != nullptr; }

private:
    struct State {
        bool cancelled = false;
        std::function<void()> action; // empty once it has run
    };

    std::shared_ptr<State> m_state;
    QTimer m_timer;
};

class QtTimerSource final : public TimerSource {
public:
    std::unique_ptr<OneShot> start(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        return std::make_unique<QtOneShot>(delay, std::move(action));
    }
};

} // namespace

TimerSource& TimerSource::qt()
{
    static QtTimerSource source;
    return source;
}

} // namespace quillane
