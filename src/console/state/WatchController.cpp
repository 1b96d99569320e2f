#include "console/state/WatchController.h"

#include "core/Async.h"

#include <QPointer>

#include <algorithm>

namespace quillane {

using namespace std::chrono_literals;

WatchController::Delays WatchController::defaultDelays()
{
    return {1s, 2s, 4s, 8s, 15s, 30s};
}

WatchController::WatchController(ConsoleClient& api, std::function<void(const cv1::ChangeEvent&)> onChange,
                                 std::function<void()> onReady, Delays delays, TimerSource& timers,
                                 QObject* parent)
    : Observable(parent)
    , m_api(api)
    , m_onChange(std::move(onChange))
    , m_onReady(std::move(onReady))
    , m_delays(delays.empty() ? defaultDelays() : std::move(delays))
    , m_timers(timers)
{
    m_api.setOnCallSucceeded([self = QPointer<WatchController>(this)] {
        if (self)
            self->endBackOff();
    });
}

WatchController::~WatchController()
{
    m_api.setOnCallSucceeded({});
    // Wake a loop that still waits, so that it ends instead of waiting for
    // ever; it finds this object gone and touches nothing.
    halt();
}

void WatchController::start()
{
    if (!m_stopped)
        return;
    m_stopped = false;
    ++m_generation;
    setStatus(WatchStatus::connecting);
    m_ended = std::make_shared<Gate<>>();
    detach(run(QPointer<WatchController>(this), m_generation, m_ended));
}

QCoro::Task<> WatchController::stop()
{
    halt();
    setStatus(WatchStatus::stopped);
    // The loop wakes on a later turn, sees that it must stop and ends.
    if (std::shared_ptr<Gate<>> ended = m_ended)
        co_await ended->wait();
}

QCoro::Task<> WatchController::run(QPointer<WatchController> self, quint64 generation,
                                   std::shared_ptr<Gate<>> ended)
{
    bool expired = false;
    try {
        expired = co_await self->feed(generation);
    } catch (...) {
        // Nothing in the loop throws; should it, the feed just ends.
    }
    ended->complete();
    // Reported last, when the loop has finished: the owner may dispose of
    // everything in response.
    if (expired && self && self->m_onExpired) {
        auto onExpired = self->m_onExpired;
        onExpired();
    }
}

QCoro::Task<bool> WatchController::feed(quint64 generation)
{
    QPointer<WatchController> self(this);
    m_attempt = 0;
    while (current(generation)) {
        auto done = std::make_shared<Done>();
        m_done = done;
        open(done);
        const std::optional<ApiError> failure = co_await done->wait();
        // A loop that was stopped (and perhaps replaced) leaves the stream
        // alone: stop() has dropped it, and a newer loop may own the current one.
        if (!self || !current(generation))
            co_return false;
        dropStream();

        if (failure && failure->code() == grpc::StatusCode::UNAUTHENTICATED) {
            m_stopped = true;
            setStatus(WatchStatus::stopped);
            co_return true;
        }
        // A clean end is reconnected exactly like a failure.
        setStatus(WatchStatus::reconnecting);
        auto sleep = std::make_shared<Gate<bool>>();
        m_sleep = sleep;
        m_sleepTimer = m_timers.start(delayOf(m_attempt), [sleep] { sleep->complete(false); });
        const bool backOffEnded = co_await sleep->wait();
        if (!self || !current(generation))
            co_return false;
        m_sleepTimer.reset();
        m_attempt = backOffEnded ? 0 : m_attempt + 1;
    }
    co_return false;
}

void WatchController::open(const std::shared_ptr<Done>& done)
{
    WatchHandlers handlers;
    QPointer<WatchController> self(this);
    // Nothing is taken from a stream whose end has been seen.
    handlers.onEvent = [self, done](const cv1::ChangeEvent& event) {
        if (self && !done->completed())
            self->deliver(event);
    };
    handlers.onEnd = [done](std::optional<ApiError> failure) { done->complete(std::move(failure)); };
    try {
        m_subscription = m_api.watch(std::move(handlers));
    } catch (...) {
        m_subscription.reset();
        done->complete(ApiError::from(std::current_exception()));
    }
}

void WatchController::deliver(const cv1::ChangeEvent& event)
{
    switch (event.kind()) {
    case cv1::CHANGE_EVENT_KIND_READY:
        m_attempt = 0;
        setStatus(WatchStatus::live);
        if (m_onReady)
            m_onReady();
        break;
    case cv1::CHANGE_EVENT_KIND_HEARTBEAT:
        break;
    default:
        // Created, updated, deleted, and kinds this build does not know.
        if (m_onChange)
            m_onChange(event);
        break;
    }
}

void WatchController::endBackOff()
{
    if (m_stopped || !m_sleep || m_sleep->completed())
        return;
    m_sleepTimer.reset();
    m_sleep->complete(true);
}

void WatchController::halt()
{
    m_stopped = true;
    m_sleepTimer.reset();
    if (m_sleep)
        m_sleep->complete(false);
    if (m_done)
        m_done->complete(std::nullopt);
    dropStream();
}

void WatchController::dropStream()
{
    if (auto subscription = std::move(m_subscription))
        subscription->cancel();
}

std::chrono::milliseconds WatchController::delayOf(int attempt) const
{
    return m_delays[size_t(std::min<int>(attempt, int(m_delays.size()) - 1))];
}

void WatchController::setStatus(WatchStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    notify();
}

} // namespace quillane
