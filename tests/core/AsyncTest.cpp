/*
 * Exercises the coroutine helpers: runAfterFrame defers a callback to a later event-loop turn and
 * drops it once its context object is destroyed, detach runs a task nobody awaits and hands its
 * exception to an optional reporter, and the test-side await blocks for a task's value or rethrows
 * its failure. waitUntil and pumpEvents drive the event loop between steps.
 */
#include "core/Async.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace quillane;
using quillane::test::await;
using quillane::test::pumpEvents;
using quillane::test::waitUntil;

namespace {

// The throw comes only after the sleep, on a later turn, not while the task is being started.
QCoro::Task<int> failingAfter(int ms)
{
    co_await sleepFor(ms);
    throw std::runtime_error("boom");
}

TEST(RunAfterFrame, RunsOnALaterTurnAndNeverAfterItsContextIsGone)
{
    auto context = std::make_unique<QObject>();
    int runs = 0;
    runAfterFrame(context.get(), [&] { ++runs; });
    EXPECT_EQ(runs, 0) << "must not run synchronously";
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));

    runAfterFrame(context.get(), [&] { ++runs; });
    // The context is destroyed before the loop runs again, so the second callback must be dropped
    // and runs stays at 1.
    context.reset();
    pumpEvents();
    EXPECT_EQ(runs, 1);
}

TEST(Detach, SwallowsAndReportsTheFailureOfAnUnawaitedTask)
{
    std::exception_ptr reported;
    detach(failingAfter(1), [&](std::exception_ptr e) { reported = e; });
    ASSERT_TRUE(waitUntil([&] { return reported != nullptr; }));
    EXPECT_THROW(std::rethrow_exception(reported), std::runtime_error);

    // Without a reporter the failure still never reaches the event loop.
    detach(failingAfter(1));
    pumpEvents(30);
}

TEST(Await, ReturnsTheValueOrRethrows)
{
    auto value = []() -> QCoro::Task<int> {
        co_await sleepFor(1);
        co_return 42;
    };
    EXPECT_EQ(await(value()), 42);
    EXPECT_THROW(await(failingAfter(1)), std::runtime_error);
}

} // namespace
