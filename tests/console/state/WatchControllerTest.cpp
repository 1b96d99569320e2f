// The change feed: what each event does, the reconnect back-off, the end of
// the session on status 16, and stopping at any point.

#include "console/state/WatchController.h"
#include "support/FakeConsoleApi.h"
#include "support/ManualTimers.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

using namespace std::chrono_literals;
using test::FakeConsoleApi;
using test::FakeWatch;
using test::ManualTimers;
using test::waitUntil;

// The controller runs on the fake API with manual timers, so a reconnect wait ends only when a
// test fires it. Its handlers collect change events and count ready events.
class WatchControllerTest : public ::testing::Test {
protected:
    // Ends the running reconnect wait and waits for the next stream.
    void reconnect()
    {
        // Counts the streams first, so the wait below can tell when firing the timer has opened
        // exactly one more.
        const size_t before = api.watches().size();
        ASSERT_TRUE(timers.fireNext()) << "no reconnect wait runs";
        ASSERT_TRUE(waitUntil([&] { return api.watches().size() == before + 1; }));
    }
    // Waiting to reconnect is seen as exactly one timer running.
    bool waitingToReconnect() { return waitUntil([&] { return timers.activeCount() == 1; }); }
    FakeWatch& stream() { return *api.watches().back(); }

    FakeConsoleApi api;
    ManualTimers timers;
    std::vector<cv1::ChangeEvent> changes;
    int readies = 0;
    int expiries = 0;
    // No expiry handler is given here; the session-end test builds its own controller and sets
    // one.
    WatchController watcher{api, [this](const cv1::ChangeEvent& event) { changes.push_back(event); },
                            [this] { ++readies; }, WatchController::defaultDelays(), timers};
};

TEST_F(WatchControllerTest, EventsReachTheirHandlersByKind)
{
    watcher.start();
    EXPECT_EQ(watcher.status(), WatchStatus::connecting);
    ASSERT_EQ(api.watches().size(), 1u);

    stream().push(cv1::CHANGE_EVENT_KIND_READY);
    EXPECT_EQ(watcher.status(), WatchStatus::live);
    EXPECT_EQ(readies, 1);

    stream().push(cv1::CHANGE_EVENT_KIND_HEARTBEAT);
    stream().push(cv1::CHANGE_EVENT_KIND_UPDATED, "channel", "ch-1");
    stream().push(cv1::ChangeEventKind(99), "bundle", "b-1"); // a kind this build does not know
    stream().push(cv1::CHANGE_EVENT_KIND_UNSPECIFIED, "gadget", "g-1");

    // Three changes: heartbeat and ready events reach no change handler, while updated, the
    // unknown kind 99 and the unspecified kind are each passed on.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].object_type(), "channel");
    EXPECT_EQ(changes[0].object_id(), "ch-1");
    EXPECT_EQ(changes[1].object_type(), "bundle");
    EXPECT_EQ(changes[2].object_type(), "gadget");
    EXPECT_EQ(readies, 1);
}

TEST_F(WatchControllerTest, StatusFollowsTheStreamAndShowsItsFooterText)
{
    std::vector<QString> shown;
    // Records the footer text each time `changed` fires.
    QObject::connect(&watcher, &WatchController::changed,
                     [&] { shown.push_back(watchStatusText(watcher.status())); });
    watcher.start();
    stream().push(cv1::CHANGE_EVENT_KIND_READY);
    stream().finish(); // a clean end is reconnected like a failure
    ASSERT_TRUE(waitingToReconnect());
    reconnect();
    stream().finish(ApiError(grpc::StatusCode::UNAVAILABLE, "down"));
    ASSERT_TRUE(waitingToReconnect());
    reconnect();
    stream().push(cv1::CHANGE_EVENT_KIND_READY);
    test::await(watcher.stop());

    // One entry per `changed` signal: start, ready, the clean end, the second ready, and the stop.
    // The failure while already reconnecting and the reopened streams add none, and stopped reads
    // "Offline".
    EXPECT_EQ(shown, (std::vector<QString>{"Connecting", "Live", "Connecting", "Live", "Offline"}));
    EXPECT_EQ(watchStatusText(WatchStatus::reconnecting), "Connecting");
    EXPECT_EQ(readies, 2);
}

// Seven failures before any ready event wait 1, 2, 4, 8, 15, 30 and 30 s;
// a ready event starts the sequence again.
TEST_F(WatchControllerTest, BacksOffUntilReadyAndThenStartsAgain)
{
    // Read by the responder when each new stream opens, so flipping it affects only streams opened
    // after the flip.
    bool sendReady = false;
    // Every stream ends the moment it opens.
    api.setWatchResponder([&](FakeWatch& watch) {
        if (sendReady)
            watch.push(cv1::CHANGE_EVENT_KIND_READY);
        watch.finish(ApiError(grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (down)."));
    });
    watcher.start();
    for (int attempt = 0; attempt < 7; ++attempt) {
        ASSERT_TRUE(waitingToReconnect());
        // No busy loop: nothing more happens until the wait ends.
        test::pumpEvents(10);
        EXPECT_EQ(api.watches().size(), size_t(attempt + 1));
        EXPECT_EQ(watcher.status(), WatchStatus::reconnecting);
        reconnect();
    }
    sendReady = true;
    ASSERT_TRUE(waitingToReconnect());
    reconnect();
    ASSERT_TRUE(waitingToReconnect());

    // Trace: the first stream and the seven streams of the loop each fail before ready, giving
    // waits 1, 2, 4, 8, 15, 30, 30 and a further 30 s, capped at 30. The ninth stream sends ready
    // before failing, so its wait starts again at 1 s.
    EXPECT_EQ(timers.delays(), (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 15s, 30s, 30s, 30s, 1s}));
    EXPECT_EQ(readies, 1);
}

// A call that succeeds while the feed waits to reconnect shows that the
// server is back: the stream opens again at once, and the back-off starts
// again from its first delay. A failed call, or one while the feed is not
// waiting, changes nothing.
TEST_F(WatchControllerTest, ASuccessfulCallEndsTheReconnectWait)
{
    const ApiError unreachable(grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (down).");
    api.setWatchResponder([&](FakeWatch& watch) { watch.finish(unreachable); });
    watcher.start();
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(waitingToReconnect());
        reconnect();
    }
    // This third wait is the 4 s one.
    ASSERT_TRUE(waitingToReconnect()); // 4 s, after 1 and 2 s

    auto refused = api.listBundles();
    api.next("listBundles").fail(unreachable);
    test::pumpEvents(10);
    EXPECT_EQ(api.watches().size(), 3u) << "a failed call leaves the wait alone";
    // Still three streams and one running wait after the failed call.
    EXPECT_EQ(timers.activeCount(), 1);

    // An empty responder leaves new streams open instead of ending them.
    api.setWatchResponder({}); // later streams stay open
    auto answered = api.listBundles();
    api.next("listBundles").reply();
    // The successful call opens a fourth stream at once, without the timer being fired.
    ASSERT_TRUE(waitUntil([&] { return api.watches().size() == 4u; }));
    EXPECT_EQ(timers.activeCount(), 0) << "the wait is over";
    EXPECT_EQ(watcher.status(), WatchStatus::reconnecting) << "until the ready event";

    stream().finish(unreachable);
    ASSERT_TRUE(waitingToReconnect());
    // The next failure waits 1 s, so the early reopen restarted the back-off.
    EXPECT_EQ(timers.delays(), (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 1s}));
    reconnect();
    stream().push(cv1::CHANGE_EVENT_KIND_READY);
    EXPECT_EQ(watcher.status(), WatchStatus::live);

    auto whileLive = api.listBundles();
    api.next("listBundles").reply();
    test::pumpEvents(10);
    // While live, the same successful call opens no stream.
    EXPECT_EQ(api.watches().size(), 5u) << "nothing happens while the feed is live";
    EXPECT_EQ(readies, 1);
}

TEST_F(WatchControllerTest, FailureToOpenTheStreamIsRetried)
{
    // Opening a watch throws instead of returning a subscription, and every attempt is counted.
    class RefusingApi : public FakeConsoleApi {
    public:
        int opens = 0;
        std::unique_ptr<WatchSubscription> watch(WatchHandlers) override
        {
            ++opens;
            throw ApiError(grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (no route).");
        }
    } refusing;
    // With delays {10ms, 20ms} the last delay repeats once the list runs out: 10, 20, 20, 20.
    WatchController failing(refusing, {}, {}, {10ms, 20ms}, timers);
    failing.start();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitingToReconnect());
        ASSERT_TRUE(timers.fireNext());
        // `i + 2` counts the first open plus one more per fired wait.
        ASSERT_TRUE(waitUntil([&] { return refusing.opens == i + 2; }));
    }
    EXPECT_EQ(timers.delays(), (std::vector<std::chrono::milliseconds>{10ms, 20ms, 20ms, 20ms}));
    EXPECT_EQ(failing.status(), WatchStatus::reconnecting);
    test::await(failing.stop());
}

TEST_F(WatchControllerTest, SessionEndOnTheStreamStopsTheFeedOnce)
{
    for (const bool afterReady : {false, true}) {
        SCOPED_TRACE(afterReady ? "after a ready event" : "before any ready event");
        FakeConsoleApi endingApi;
        int ended = 0;
        // Shares the fixture's timers; with no reconnect after status 16, each pass leaves none
        // running.
        WatchController feed(endingApi, {}, {}, WatchController::defaultDelays(), timers);
        feed.setOnExpired([&] {
            ++ended;
            // The status is already stopped when the expiry handler runs.
            EXPECT_EQ(feed.status(), WatchStatus::stopped) << "stopped before the session is told";
        });
        feed.start();
        if (afterReady)
            endingApi.watches().back()->push(cv1::CHANGE_EVENT_KIND_READY);
        endingApi.watches().back()->finish(ApiError(grpc::StatusCode::UNAUTHENTICATED, "session expired"));

        ASSERT_TRUE(waitUntil([&] { return ended > 0; }));
        // Extra event pumping shows that no second expiry call follows.
        test::pumpEvents(20);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(feed.status(), WatchStatus::stopped);
        EXPECT_EQ(endingApi.watches().size(), 1u) << "no reconnect after status 16";
        EXPECT_EQ(timers.activeCount(), 0);
        // Stopping an already ended feed completes without throwing.
        EXPECT_NO_THROW(test::await(feed.stop()));
    }
}

TEST_F(WatchControllerTest, StopDuringTheReconnectWaitEndsAtOnce)
{
    watcher.start();
    stream().finish(ApiError(grpc::StatusCode::INTERNAL, "broken"));
    ASSERT_TRUE(waitingToReconnect());

    test::await(watcher.stop());

    EXPECT_EQ(watcher.status(), WatchStatus::stopped);
    EXPECT_EQ(timers.activeCount(), 0);
    // The cancelled wait is gone, so there is nothing left to fire.
    EXPECT_FALSE(timers.fireNext());
    test::pumpEvents(20);
    EXPECT_EQ(api.watches().size(), 1u);
}

TEST_F(WatchControllerTest, StopWhileStreamingCancelsTheStream)
{
    watcher.start();
    stream().push(cv1::CHANGE_EVENT_KIND_READY);

    test::await(watcher.stop());

    EXPECT_TRUE(stream().isCancelled());
    EXPECT_EQ(watcher.status(), WatchStatus::stopped);
    // A push after the cancel returns false and reaches no handler. The earlier ready event was no
    // change either, so `changes` stays empty.
    EXPECT_FALSE(stream().push(cv1::CHANGE_EVENT_KIND_UPDATED, "channel")) << "nothing after a cancel";
    EXPECT_TRUE(changes.empty());
    test::pumpEvents(20);
    EXPECT_EQ(api.watches().size(), 1u);
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST_F(WatchControllerTest, CanStartAgainAfterAStop)
{
    watcher.start();
    test::await(watcher.stop());
    watcher.start();
    ASSERT_EQ(api.watches().size(), 2u);
    test::pumpEvents(20);
    // The first run's loop ends after the second start, yet leaves the second stream open.
    EXPECT_TRUE(api.watches()[1]->isOpen()) << "the first loop, ending late, left the new stream alone";
    stream().push(cv1::CHANGE_EVENT_KIND_READY);
    EXPECT_EQ(watcher.status(), WatchStatus::live);
    test::await(watcher.stop());
}

TEST_F(WatchControllerTest, DestroyedWhileWaitingLeavesNothingRunning)
{
    auto feed = std::make_unique<WatchController>(api, [](const cv1::ChangeEvent&) {}, [] {},
                                                  WatchController::defaultDelays(), timers);
    feed->start();
    api.watches().back()->finish(ApiError(grpc::StatusCode::UNAVAILABLE, "down"));
    ASSERT_TRUE(waitingToReconnect());
    // Destroying the controller during its wait cancels the timer and opens no stream.
    feed.reset();
    EXPECT_EQ(timers.activeCount(), 0);
    test::pumpEvents(20);
    EXPECT_EQ(api.watches().size(), 1u);
}

} // namespace
} // namespace quillane
