// The fake console client keeps its promise that a completion always fires:
// a call still waiting on a share that the code under test holds ends when
// the test's own fake goes, so that no coroutine is left suspended (and its
// frame leaked) at tear-down; deleting a share leaves the test's calls alone.

#include "core/Async.h"
#include "rpc/ApiError.h"
#include "support/FakeConsoleApi.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quillane::test {
namespace {

struct Outcome {
    bool done = false;
    std::optional<int> failure; // the status, when the call failed
};

// Calls whoAmI on `client`, owned by the waiting coroutine as the session
// controller owns its client while a sign-in waits.
std::shared_ptr<Outcome> callWhoAmI(std::unique_ptr<ConsoleClient> client)
{
    auto outcome = std::make_shared<Outcome>();
    detach([](std::unique_ptr<ConsoleClient> owned, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        try {
            co_await owned->whoAmI();
        } catch (const ApiError& error) {
            out->failure = error.code();
        }
        out->done = true;
    }(std::move(client), outcome));
    return outcome;
}

TEST(FakeConsoleApi, ACallWaitingOnAShareFailsWhenTheTestsFakeGoes)
{
    auto fake = std::make_unique<FakeConsoleApi>();
    const auto waiting = callWhoAmI(fake->share());
    ASSERT_FALSE(waiting->done);

    std::unique_ptr<FakeConsoleApi> kept = fake->share();
    fake.reset();
    EXPECT_TRUE(waiting->done) << "nobody is left to answer the call";
    EXPECT_EQ(waiting->failure, 1);

    const auto late = callWhoAmI(std::move(kept));
    EXPECT_TRUE(late->done) << "a call on a share after the fake went fails at once";
    EXPECT_EQ(late->failure, 1);
}

TEST(FakeConsoleApi, DeletingAShareLeavesItsCallsToTheTest)
{
    FakeConsoleApi fake;
    const auto waiting = callWhoAmI(fake.share());
    std::unique_ptr<FakeConsoleApi> other = fake.share();
    other.reset();
    EXPECT_FALSE(waiting->done);

    fake.next("whoAmI").reply();
    EXPECT_TRUE(waiting->done);
    EXPECT_FALSE(waiting->failure);
}

} // namespace
} // namespace quillane::test
