// Freeing large lists off the event loop.

#include "console/state/StoreSupport.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillane {
namespace {

// Records the threads its elements are destroyed on.
struct Deaths {
    // Guards `threads`, since the destructors may run on a thread other than the test's.
    std::mutex mutex;
    std::vector<std::thread::id> threads;

    // Takes the lock so the test thread can poll while another thread is still appending.
    size_t count()
    {
        std::lock_guard lock(mutex);
        return threads.size();
    }
};

// An element that records the thread it is destroyed on in the shared `Deaths`.
struct Mortal {
    std::shared_ptr<Deaths> deaths;
    Mortal(std::shared_ptr<Deaths> d) : deaths(std::move(d)) {}
    Mortal(const Mortal&) = default;
    Mortal(Mortal&& other) noexcept : deaths(std::move(other.deaths)) {}
    ~Mortal()
    {
        // A moved-from element has an empty `deaths`, so each element still alive records one
        // death and no more.
        if (!deaths)
            return; // moved from
        std::lock_guard lock(deaths->mutex);
        deaths->threads.push_back(std::this_thread::get_id());
    }
};

ListSnapshot<Mortal> listOf(size_t size, const std::shared_ptr<Deaths>& deaths)
{
    std::vector<Mortal> items;
    // Reserving keeps `emplace_back` from reallocating, which would destroy moved-from copies
    // along the way.
    items.reserve(size);
    for (size_t i = 0; i < size; ++i)
        items.emplace_back(deaths);
    return makeList(std::move(items));
}

TEST(StoreSupportTest, ALargeListIsFreedOffTheEventLoopWhoeverDropsItLast)
{
    // One size just under `releaseElsewhereFrom` and one at it: the short list should die on the
    // test thread, the large one elsewhere.
    const struct {
        const char* name;
        size_t size;
        bool elsewhere;
    } cases[] = {
        {"short list", releaseElsewhereFrom - 1, false},
        {"large list", releaseElsewhereFrom, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deaths = std::make_shared<Deaths>();
        ListSnapshot<Mortal> stored = listOf(c.size, deaths);
        // A second holder, so dropping `stored` alone frees nothing and it is the later drop that
        // must decide where the list is freed.
        ListSnapshot<Mortal> reader = stored; // a screen still holds it
        stored.reset();
        EXPECT_EQ(deaths->count(), 0u);
        reader.reset();
        // Off-thread release is asynchronous, so the test polls until every element has died.
        ASSERT_TRUE(test::waitUntil([&] { return deaths->count() == c.size; }));
        // Compares the first recorded death's thread with the test's own thread.
        const bool offMain = deaths->threads.front() != std::this_thread::get_id();
        EXPECT_EQ(offMain, c.elsewhere);
    }
}

TEST(StoreSupportTest, ReleasesRunInTheOrderTheyWereHandedOver)
{
    auto order = std::make_shared<std::vector<int>>();
    auto mutex = std::make_shared<std::mutex>();
    for (int i = 0; i < 20; ++i) {
        // Each task appends its index under the shared mutex. The vector and mutex are held by
        // shared_ptr, so the tasks stay valid wherever they run.
        releaseElsewhere([order, mutex, i] {
            std::lock_guard lock(*mutex);
            order->push_back(i);
        });
    }
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard lock(*mutex);
        return order->size() == 20;
    }));
    // Index i must hold i: the tasks ran first-in, first-out.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ((*order)[size_t(i)], i);
}

} // namespace
} // namespace quillane
