#pragma once
// Keeps one stream of change events open for the whole session and opens it
// again after it ends or fails, waiting longer each time until a ready event
// shows the feed is live again. A call of the client that succeeds while the
// feed waits shows the server is back: the wait ends there and the stream is
// opened at once. A failure with status 16 stops the feed and reports the end
// of the session.

#include "console/api/ConsoleClient.h"
#include "console/state/Gate.h"
#include "console/state/Timers.h"
#include "console/state/WatchStatus.h"
#include "core/Observable.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillane {

class WatchController : public Observable {
    Q_OBJECT
public:
    using Delays = std::vector<std::chrono::milliseconds>;

    // 1, 2, 4, 8, 15 and 30 seconds; the last one repeats.
    static Delays defaultDelays();

    // `api` and `timers` must outlive the controller, which is the api's
    // success listener while it lives. `onChange` gets every event but ready
    // and heartbeat ones; `onReady` runs on every ready event.
    WatchController(ConsoleClient& api, std::function<void(const cv1::ChangeEvent&)> onChange,
                    std::function<void()> onReady, Delays delays = defaultDelays(),
                    TimerSource& timers = TimerSource::qt(), QObject* parent = nullptr);
    ~WatchController() override;

    WatchStatus status() const { return m_status; }

    // Runs once when the stream fails with status 16, after the feed stopped.
    void setOnExpired(std::function<void()> onExpired) { m_onExpired = std::move(onExpired); }

    // Begins the feed unless it runs.
    void start();
    // Ends the feed and its stream; a reconnect wait in progress is cut
    // short. Completes once the feed has ended.
    QCoro::Task<> stop();

private:
    using Done = Gate<std::optional<ApiError>>;

    static QCoro::Task<> run(QPointer<WatchController> self, quint64 generation, std::shared_ptr<Gate<>> ended);
    // True when the stream failed with status 16.
    QCoro::Task<bool> feed(quint64 generation);
    void open(const std::shared_ptr<Done>& done);
    void deliver(const cv1::ChangeEvent& event);
    // Ends a reconnect wait in progress; the back-off starts again from its
    // first delay.
    void endBackOff();
    // Marks the feed stopped, wakes a loop that waits (for a reconnect delay
    // or for its stream to end) and drops the stream.
    void halt();
    void dropStream();
    std::chrono::milliseconds delayOf(int attempt) const;
    bool current(quint64 generation) const { return !m_stopped && m_generation == generation; }
    void setStatus(WatchStatus status);

    ConsoleClient& m_api;
    std::function<void(const cv1::ChangeEvent&)> m_onChange;
    std::function<void()> m_onReady;
    Delays m_delays;
    TimerSource& m_timers;
    std::function<void()> m_onExpired;
    WatchStatus m_status = WatchStatus::stopped;
    bool m_stopped = true;
    quint64 m_generation = 0; // one per start(), so an old loop never runs on
    int m_attempt = 0;
    std::shared_ptr<Done> m_done;
    std::unique_ptr<WatchSubscription> m_subscription;
    std::shared_ptr<Gate<bool>> m_sleep; // true: cut short by endBackOff
    std::unique_ptr<OneShot> m_sleepTimer;
    std::shared_ptr<Gate<>> m_ended; // of the running loop
};

} // namespace quillane
