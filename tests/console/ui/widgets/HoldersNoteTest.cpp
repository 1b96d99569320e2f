/*
 * Tests HoldersNote, which shows how many devices hold a package or a bundle. It reads a
 * CatalogStore that is loaded through a fake API. Catalogue loads a fixed set of packages, then
 * answers each usage request a note makes, counting the requests it has answered so each reply
 * goes to a new one. The cases cover the state before an answer, unknown or failed counts, and
 * per-package and per-bundle lines. They also check when the note asks: once, only after it is
 * drawn, and again whenever the store loads counts for others.
 */
#include "console/ui/widgets/HoldersNote.h"

#include "console/state/CatalogStore.h"
#include "kit/KitTestSupport.h"
#include "support/FakeConsoleApi.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillane::test {
namespace {

using Lines = QList<std::pair<QString, QString>>;

cv1::PackageTemplate package(const char* id, std::initializer_list<const char*> bundles)
{
    cv1::PackageTemplate p;
    p.set_id(id);
    for (const char* b : bundles)
        p.add_bundle_ids(b);
    return p;
}

cv1::PackageHolders holders(const char* id, qint64 active, qint64 suspended, qint64 dormant)
{
    cv1::PackageHolders h;
    h.set_package_id(id);
    h.set_active(active);
    h.set_suspended(suspended);
    h.set_dormant(dormant);
    return h;
}

// A catalogue in which P1 and P2 include bundle B and nothing includes C.
struct Catalogue {
    Catalogue()
    {
        // reloadAll requests channels, bundles and packages, and each named request is answered
        // below. The store must report loaded once the last reply is in.
        auto loading = store.reloadAll();
        api.next("listChannels").reply();
        api.next("listBundles").reply();
        cv1::ListPackagesResponse packages;
        *packages.add_packages() = package("P1", {"A", "B"});
        *packages.add_packages() = package("P2", {"B"});
        *packages.add_packages() = package("P3", {"A"});
        // P1 and P2 list bundle B, so a note for B gets one line per including package; no package
        // lists C.
        api.next("listPackages").reply(packages);
        EXPECT_TRUE(store.loaded());
    }

    // Answers the usage request of a note once it has been made.
    void answerUsage(bool known, std::vector<cv1::PackageHolders> counts = {})
    {
        // `answered` counts the replies already given, so the wait is for a request newer than the
        // last one answered. The assertion fails the case if no new request comes.
        ASSERT_TRUE(waitUntil([&] { return api.count("getPackageUsage") > answered; }));
        ++answered;
        cv1::GetPackageUsageResponse usage;
        usage.set_usage_known(known);
        for (cv1::PackageHolders& h : counts)
            *usage.add_packages() = std::move(h);
        api.next("getPackageUsage").reply(usage);
    }

    FakeConsoleApi api;
    CatalogStore store{api};
    int answered = 0;
};

class HoldersNoteTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        window.show();
    }

    HoldersNote* show(CatalogStore& store, HoldersNote::Config config)
    {
        // Each note is a child of the window's home, so once shown it is drawn and gets a first
        // frame.
        auto* note = new HoldersNote(&store, std::move(config), window.home());
        note->show();
        return note;
    }

    KitWindow window;
};

TEST_F(HoldersNoteTest, ShowsTheStateOfTheCountsInOrder)
{
    struct Case {
        const char* name;
        HoldersNote::Config config;
        std::optional<bool> usageKnown; // none: no answer yet
        std::vector<cv1::PackageHolders> counts;
        Lines shown;
    };
    // `none` fills the unused id: the first config field is the package id and the second is the
    // bundle id.
    const std::optional<QString> none;
    // A bundle that no package includes shows nothing, whatever the answer. A package missing from
    // the answer counts as zero holders. Bundle lines follow the package list order, P1 before P2,
    // not the order of the answer.
    const Case cases[] = {
        {"bundle that no package includes, while counting", {none, "C"}, std::nullopt, {}, {}},
        {"bundle that no package includes, counts known", {none, "C"}, true, {holders("P1", 1, 0, 0)}, {}},
        {"neither id", {}, true, {}, {}},
        {"package while counting", {"P1", none}, std::nullopt, {}, {{"holders-loading", "Counting devices…"}}},
        {"bundle while counting", {none, "B"}, std::nullopt, {}, {{"holders-loading", "Counting devices…"}}},
        {"counts unknown", {"P1", none}, false, {holders("P1", 1, 0, 0)},
         {{"holders-unknown", "Device counts unavailable"}}},
        {"package with holders", {"P1", none}, true, {holders("P1", 2, 1, 0)},
         {{"holders-P1", "3 devices hold this package (2 active, 1 suspended, 0 dormant)"}}},
        {"package the answer does not list", {"P9", none}, true, {holders("P1", 2, 1, 0)},
         {{"holders-P9", "0 devices hold this package (0 active, 0 suspended, 0 dormant)"}}},
        {"one holder", {"P2", none}, true, {holders("P2", 0, 0, 1)},
         {{"holders-P2", "1 device holds this package (0 active, 0 suspended, 1 dormant)"}}},
        {"bundle: one line per including package, in list order", {none, "B"}, true,
         {holders("P2", 5, 0, 0), holders("P1", 1, 0, 0)},
         {{"holders-P1", "1 device holds package P1, which includes this bundle"},
          {"holders-P2", "5 devices hold package P2, which includes this bundle"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Catalogue catalogue;
        HoldersNote* note = show(catalogue.store, c.config);
        // A case without an answer only pumps events, so the note is checked while its request is
        // still pending.
        if (c.usageKnown)
            catalogue.answerUsage(*c.usageKnown, c.counts);
        else
            pumpEvents();
        EXPECT_EQ(note->shownLines(), c.shown);
        if (c.shown.isEmpty()) {
            // A note with nothing to show takes no room.
            EXPECT_EQ(note->sizeHint(), QSize(0, 0));
        }
        // The note holds a pointer to this iteration's store, so it is deleted before the
        // Catalogue goes out of scope.
        delete note;
    }
}

TEST_F(HoldersNoteTest, AFailedLoadReadsAsUnavailable)
{
    Catalogue catalogue;
    HoldersNote* note = show(catalogue.store, {.packageId = "P1"});
    ASSERT_TRUE(waitUntil([&] { return catalogue.api.count("getPackageUsage") == 1; }));
    // A failed usage call shows the same line as an answer whose usage_known is false.
    catalogue.api.next("getPackageUsage").fail(grpc::StatusCode::UNAVAILABLE, "down");
    EXPECT_EQ(note->shownLines(), (Lines{{"holders-unknown", "Device counts unavailable"}}));
}

TEST_F(HoldersNoteTest, AsksOnceAfterItsFirstFrameAndFollowsTheStore)
{
    Catalogue catalogue;
    FakeConsoleApi& api = catalogue.api;
    // This note is made but kept hidden, so it never has a first frame and must never send a
    // request.
    auto* hidden = new HoldersNote(&catalogue.store, {.packageId = "P1"}, window.home());
    hidden->hide();
    HoldersNote* note = show(catalogue.store, {.packageId = "P1"});
    // Showing the note only queues its first frame, so no request may have been sent yet.
    EXPECT_EQ(api.count("getPackageUsage"), 0) << "asked before the frame was drawn";
    catalogue.answerUsage(true, {holders("P1", 1, 1, 1)});
    note->hide();
    // Hiding and showing the note again must not start a second request; the count stays at one
    // after events are pumped.
    note->show();
    pumpEvents();
    EXPECT_EQ(api.count("getPackageUsage"), 1) << "a note that was never shown asked, or one asked twice";

    // Counts that someone else loads show up in the note.
    auto other = catalogue.store.loadUsage();
    cv1::GetPackageUsageResponse usage;
    usage.set_usage_known(true);
    *usage.add_packages() = holders("P1", 7, 0, 0);
    api.next("getPackageUsage").reply(usage);
    EXPECT_EQ(note->shownLines(),
              (Lines{{"holders-P1", "7 devices hold this package (7 active, 0 suspended, 0 dormant)"}}));
}

TEST(HoldersLine, CountsAnywhereInTheRangeAddUpWithoutWrapping)
{
    // active plus suspended is one more than qint64 can hold. The total 9,223,372,036,854,775,808
    // shows that the sum is made without wrapping.
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    EXPECT_EQ(holdersLine("P", big, 1, 0, false),
              "9,223,372,036,854,775,808 devices hold this package (9,223,372,036,854,775,807 active, 1 suspended, 0 "
              "dormant)");
    EXPECT_EQ(holdersLine("P", 24754, 1548, 0, false),
              "26,302 devices hold this package (24,754 active, 1,548 suspended, 0 dormant)")
        << "counts are grouped as money is";
    // The last argument chooses the bundle wording, which names the package. One device takes the
    // singular verb.
    EXPECT_EQ(holdersLine("P", 0, 1, 0, true), "1 device holds package P, which includes this bundle");
}

} // namespace
} // namespace quillane::test
