/*
 * Runs server outages on a clock outageTimeScale times faster. It scales the product's reconnect
 * back-off and the outage lengths, and lists six standard outage plans. sitOut plays one plan
 * against a TcpRelay: it stops the relay, makes the scheduled calls on a timer started at the
 * stop, and restarts the relay once the scaled length has passed.
 */
#include "support/Outage.h"

#include "support/Wait.h"

#include <QElapsedTimer>

namespace quillane::test {

ConnectionTimings scaledBackoff()
{
    ConnectionTimings timings;
    timings.initialBackoff /= outageTimeScale;
    timings.maxBackoff /= outageTimeScale;
    return timings;
}

const std::vector<NamedOutage>& typicalOutages()
{
    using namespace std::chrono_literals;
    static const std::vector<NamedOutage> outages = {
        {"5 s, a call every 2 s", {5s, 2s}},     {"30 s, a call every 2 s", {30s, 2s}},
        {"60 s, a call every 2 s", {60s, 2s}},   {"5 s, one call", {5s, std::nullopt}},
        {"30 s, one call", {30s, std::nullopt}}, {"60 s, one call", {60s, std::nullopt}},
    };
    return outages;
}

void sitOut(TcpRelay& relay, const OutagePlan& plan, const std::function<void()>& call)
{
    const qint64 length = plan.length.count() / outageTimeScale;
    // For "30 s, a call every 2 s" this gives length 1500 ms and every 100 ms, so calls go out at
    // 0, 100, … 1400 ms, fifteen in all. With no callEvery, every equals length and the loop calls
    // once, at 0.
    const qint64 every = plan.callEvery ? plan.callEvery->count() / outageTimeScale : length;
    relay.stop();
    QElapsedTimer clock;
    clock.start();
    for (qint64 next = 0; next < length; next += every) {
        waitUntil([&] { return clock.elapsed() >= next; }, int(length) + defaultWaitMs);
        call();
    }
    waitUntil([&] { return clock.elapsed() >= length; }, int(length) + defaultWaitMs);
    relay.start();
}

} // namespace quillane::test
