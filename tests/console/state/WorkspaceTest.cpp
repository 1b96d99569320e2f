// What the workspace reloads for change events and ready events, in which
// order, and how it ends.

#include "console/state/Workspace.h"
#include "console/state/SessionFixtures.h"
#include "support/ManualTimers.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace quillane {
namespace {

using namespace std::chrono_literals;
using test::FakeConsoleApi;
using test::waitUntil;

// Lists the stores already hold before the events arrive.
enum Held { validation = 1, requests = 2, exports = 4, audit = 8, users = 16 };

// Canned replies from `replies` answer the listed operations on the fake. The workspace is built
// on the fake's shared client with manual timers, so the gathering wait and reconnect waits end
// only when the test fires them.
class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest()
    {
        cv1::ListExportRequestsResponse requestList;
        requestList.add_requests()->set_id("req-1");
        replies.set("listExportRequests", requestList);
        cv1::ListExportsResponse exportList;
        exportList.add_exports()->set_id("exp-1");
        replies.set("listExports", exportList);
        cv1::ListAuditResponse auditList;
        auditList.add_entries()->set_seq(1);
        replies.set("listAudit", auditList);
        cv1::ListUsersResponse userList;
        *userList.add_users() = test::userNamed("ana");
        replies.set("listUsers", userList);
        // Installed before the workspace exists, so its first calls already get the canned
        // answers.
        replies.install(*fake);

        WorkspaceOptions options;
        options.timers = &timers;
        workspace = std::make_unique<Workspace>(fake->share(), options);
    }

    // Disposes only if the test still holds a workspace; a test that reset it has disposed of it
    // already.
    ~WorkspaceTest() override
    {
        if (workspace)
            test::await(workspace->dispose());
    }

    // Opens the chosen stores with their first load, then drops those finished calls so
    // `operations()` shows only what the events cause.
    void prepare(int held)
    {
        if (held & validation)
            test::await(workspace->publish().validate());
        if (held & requests)
            test::await(workspace->publish().loadRequests());
        if (held & exports)
            test::await(workspace->publish().loadExports());
        if (held & audit)
            test::await(workspace->audit().reload());
        if (held & users)
            test::await(workspace->users().reload());
        fake->forgetFinished();
    }

    void startFeed()
    {
        workspace->start();
        ASSERT_EQ(fake->watches().size(), 1u);
    }
    void push(const QString& type) { fake->watches().back()->push(cv1::CHANGE_EVENT_KIND_UPDATED, type, "id"); }
    void ready() { fake->watches().back()->push(cv1::CHANGE_EVENT_KIND_READY); }
    // Ends the gathering wait; true once the flush has made `calls` calls.
    bool flush(int calls = 0)
    {
        if (!timers.fireNext())
            return false;
        test::pumpEvents(10);
        return int(fake->calls().size()) >= calls;
    }
    QStringList operations() const { return fake->operations(); }

    test::InstantReplies replies;
    std::shared_ptr<FakeConsoleApi> fake = std::make_shared<FakeConsoleApi>();
    test::ManualTimers timers;
    // Declared after the fake and the timers, so it is destroyed before both.
    std::unique_ptr<Workspace> workspace;
};

struct BatchCase {
    const char* name;
    int held;
    std::vector<const char*> events;
    QStringList expected;
    bool stale;
};

TEST_F(WorkspaceTest, BatchReloadsWhatChangedInArrivalOrder)
{
    // Each row sets which stores were opened, the events pushed in one batch, the calls the flush
    // must make in order, and whether the publish check must end stale. For example, a bundle then
    // a channel with a validation held gives listBundles then listChannels, with the check stale;
    // an export-request event with nothing held gives no call.
    const BatchCase cases[] = {
        // The bundle reload loads the channels after the bundles: one
        // channel list covers the channel events too.
        {"bundle then channel, a validation held", validation, {"bundle", "channel"}, {"listBundles", "listChannels"}, true},
        {"channel then bundle", 0, {"channel", "bundle"}, {"listBundles", "listChannels"}, false},
        {"bundle then channel, requests listed",
         requests,
         {"bundle", "channel"},
         {"listBundles", "listChannels", "listExportRequests"},
         false},
        {"a type keeps its first place",
         0,
         {"package", "channel", "package", "channel"},
         {"listPackages", "listChannels"},
         false},
        {"no catalogue change leaves the check fresh", validation, {"export"}, {"listExports"}, false},
        {"export requests without a validation", 0, {"export_request"}, {}, false},
        {"export requests with a validation", validation, {"export_request"}, {"listExportRequests"}, false},
        {"user while no user is listed", 0, {"user"}, {}, false},
        {"user while users are listed", users, {"user"}, {"listUsers"}, false},
        {"export", 0, {"export"}, {"listExports"}, false},
        {"unknown type, audit listed", audit, {"gadget", ""}, {"listAudit"}, false},
        {"everything held",
         validation | requests | audit | users,
         {"user", "export", "channel", "export_request", "gadget"},
         // The export requests reloaded after the catalogue change cover the
         // export-request event: one list.
         {"listUsers", "listExports", "listChannels", "listExportRequests", "listAudit"},
         true},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake and workspace per case, with a 200 ms gathering wait. The previous
        // workspace was disposed at the end of its case.
        fake = std::make_shared<FakeConsoleApi>();
        replies.install(*fake);
        workspace = std::make_unique<Workspace>(fake->share(),
                                                WorkspaceOptions{200ms, WatchController::defaultDelays(), &timers});
        prepare(c.held);
        startFeed();
        for (const char* type : c.events)
            push(type);
        EXPECT_TRUE(operations().isEmpty()) << "nothing before the gathering ends";

        // At least as many calls as expected before comparing, since a flush may still be making
        // them.
        ASSERT_TRUE(flush(int(c.expected.size())));
        EXPECT_EQ(operations(), c.expected);
        // The check is stale only where a validation was held and the catalogue changed.
        EXPECT_EQ(workspace->publish().stale(), c.stale);
        test::await(workspace->dispose());
    }
}

TEST_F(WorkspaceTest, GathersForTwoHundredMillisecondsFromTheFirstEvent)
{
    startFeed();
    push("channel");
    push("package");
    push("channel");
    // Three events share one wait.
    ASSERT_EQ(timers.waits().size(), 1u) << "later events join the batch without a new wait";
    EXPECT_EQ(timers.waits()[0]->delay, 200ms);
    ASSERT_TRUE(flush(2));
    // The repeated channel event adds nothing; the types keep their first-arrival order.
    EXPECT_EQ(operations(), (QStringList{"listChannels", "listPackages"}));

    push("export");
    ASSERT_EQ(timers.waits().size(), 2u) << "an event after the flush starts the next batch";
    ASSERT_TRUE(flush(3));
    EXPECT_EQ(operations(), (QStringList{"listChannels", "listPackages", "listExports"}));
}

// Events that arrive while a flush still waits for the server start a batch
// of their own, which does not wait for the running one.
TEST_F(WorkspaceTest, EventsDuringAFlushStartTheNextBatch)
{
    // A held operation stays pending until the test answers it with `fake->next`.
    replies.hold("listBundles");
    startFeed();
    push("bundle");
    ASSERT_TRUE(flush(1));
    push("package");
    // The second batch flushes while the first still waits on listBundles.
    ASSERT_TRUE(flush(2));
    EXPECT_EQ(operations(), (QStringList{"listBundles", "listPackages"}));

    fake->next("listBundles").reply();
    test::pumpEvents(10);
    // Once the bundles are answered, the bundle reload goes on to load the channels.
    EXPECT_EQ(operations(), (QStringList{"listBundles", "listPackages", "listChannels"}));
}

// A batch whose lists are still loading waits for one load of each that
// starts after the running one: the store ends with a list requested after
// the batch's events.
TEST_F(WorkspaceTest, ABatchWhileItsListLoadsIsCoveredByOneLoadStartedAfterIt)
{
    replies.hold("listChannels");
    startFeed();
    ready();
    push("channel");
    push("bundle");
    push("channel");
    ASSERT_TRUE(flush());
    // ready started a listChannels that is held. The batch joins it rather than starting its own
    // load now.
    EXPECT_EQ(fake->count("listChannels"), 1) << "the batch waits for the running load";

    cv1::ListChannelsResponse before;
    before.add_channels()->set_id("before");
    fake->next("listChannels").reply(before);
    test::pumpEvents(10);
    // Answering the running load starts exactly one more, covering all three events.
    ASSERT_EQ(fake->count("listChannels"), 2) << "one follow-up for the whole batch";
    cv1::ListChannelsResponse after;
    after.add_channels()->set_id("after");
    fake->next("listChannels").reply(after);
    test::pumpEvents(10);
    EXPECT_EQ(fake->count("listChannels"), 2);
    ASSERT_EQ(workspace->catalog().channels()->size(), 1u);
    // The store ends with the answer of the load started after the events.
    EXPECT_EQ(workspace->catalog().channels()->front().id(), "after");
}

TEST_F(WorkspaceTest, FirstReadyShowsLoadingAndLaterOnesAreQuiet)
{
    replies.hold("listChannels");
    startFeed();
    ready();
    EXPECT_TRUE(workspace->catalog().loading()) << "the session's first load shows its loading state";
    // The first ready loads channels, bundles and packages, in that order.
    EXPECT_EQ(operations(), (QStringList{"listChannels", "listBundles", "listPackages"}));
    fake->next("listChannels").reply();
    ASSERT_TRUE(waitUntil([&] { return workspace->catalog().loaded(); }));
    EXPECT_FALSE(workspace->catalog().loading());

    ready();
    EXPECT_FALSE(workspace->catalog().loading()) << "a reload after a reconnect is quiet";
    fake->next("listChannels").reply();
    test::pumpEvents(10);
    // Six calls: two catalogue loads of three lists each, and nothing for the other stores.
    EXPECT_EQ(operations().size(), 6) << "stores that were never opened are not loaded";
}

TEST_F(WorkspaceTest, ReadyReloadsTheListsThatAreOpen)
{
    const struct {
        const char* name;
        int held;
        QStringList afterCatalogue;
    } cases[] = {
        {"nothing open", 0, {}},
        {"validation held", validation, {"listExports", "listExportRequests"}},
        {"exports listed", exports, {"listExports", "listExportRequests"}},
        {"all open", exports | audit | users, {"listExports", "listExportRequests", "listAudit", "listUsers"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake = std::make_shared<FakeConsoleApi>();
        replies.install(*fake);
        workspace = std::make_unique<Workspace>(fake->share(),
                                                WorkspaceOptions{200ms, WatchController::defaultDelays(), &timers});
        prepare(c.held);
        startFeed();
        ready();
        test::pumpEvents(10);
        // The catalogue comes first, then the lists that are open.
        EXPECT_EQ(operations(), QStringList({"listChannels", "listBundles", "listPackages"}) + c.afterCatalogue);
        test::await(workspace->dispose());
    }
}

TEST_F(WorkspaceTest, DisposeDropsTheBatchStopsTheFeedAndClosesTheClient)
{
    startFeed();
    ready();
    test::pumpEvents(10);
    // Drops the ready event's loads so the final check sees only calls made from here on.
    fake->forgetFinished();
    push("channel");

    test::await(workspace->dispose());

    EXPECT_EQ(timers.activeCount(), 0) << "the gathering was cancelled";
    EXPECT_EQ(workspace->status(), WatchStatus::stopped);
    EXPECT_TRUE(fake->watches().back()->isCancelled());
    ASSERT_TRUE(waitUntil([&] { return fake->isClosed(); }));
    test::pumpEvents(10);
    // Only the client's close was called; the gathered channel event made no call.
    EXPECT_EQ(operations(), QStringList{"close"}) << "the gathered channel event was dropped";
}

TEST_F(WorkspaceTest, DisposeDuringAReconnectWaitEndsAtOnce)
{
    startFeed();
    fake->watches().back()->finish(ApiError(grpc::StatusCode::UNAVAILABLE, "down"));
    ASSERT_TRUE(waitUntil([&] { return timers.activeCount() == 1; }));
    test::await(workspace->dispose());
    EXPECT_EQ(workspace->status(), WatchStatus::stopped);
    EXPECT_EQ(timers.activeCount(), 0);
    test::pumpEvents(10);
    EXPECT_EQ(fake->watches().size(), 1u);
}

// A flush that still waits for the server when the session ends makes no
// further call on the closed client.
TEST_F(WorkspaceTest, FlushRunningAtDisposeMakesNoFurtherCall)
{
    replies.hold("listBundles");
    startFeed();
    push("bundle");
    push("export");
    // At least listBundles has started; the export reload has not, because it waits for the held
    // bundle load.
    ASSERT_TRUE(flush(1));
    test::await(workspace->dispose());
    fake->next("listBundles").reply();
    test::pumpEvents(10);
    // Even once the bundles are answered after disposal, the flush makes no listExports call on
    // the closed client.
    EXPECT_EQ(fake->count("listExports"), 0);
}

// The client's answer may come after the workspace is gone; the waiting
// store and flush then stop without touching it.
TEST_F(WorkspaceTest, AnswersAfterDeletionAreHarmless)
{
    replies.hold("listBundles");
    replies.hold("listChannels");
    startFeed();
    ready();
    push("bundle");
    // The bundle reload waits for the ready event's bundle load.
    ASSERT_TRUE(flush(3));
    QPointer<CatalogStore> catalog(&workspace->catalog());
    test::await(workspace->dispose());
    workspace.reset();
    // The catalogue store was destroyed with the workspace.
    EXPECT_TRUE(catalog.isNull());

    // Answers every held call after the workspace is gone; none of them may touch the destroyed
    // stores, and no call is left pending.
    for (test::FakeCall* call : fake->pending())
        call->reply();
    test::pumpEvents(10);
    EXPECT_TRUE(fake->pending().empty());
}

} // namespace
} // namespace quillane
