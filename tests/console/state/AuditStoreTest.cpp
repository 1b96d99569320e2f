/*
 * Checks AuditStore, which pages through the server's audit entries using the fake API provided by
 * the StoreTest fixture. `setFilters` only stores the filters. `reload` asks for the first page
 * (100 entries, no token) with the user and object id trimmed, and replaces the list. `loadMore`
 * asks for the page after `nextPageToken` and appends it. One load runs at a time: a reload made
 * during a load waits for it and then runs with the filters as they are at that moment. Any answer
 * to a replaced query is dropped, and the error is kept until a reload clears it.
 */
#include "console/state/AuditStore.h"
#include "console/state/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace quillane;
using quillane::test::await;
using quillane::test::FakeCall;

namespace {

using quillane::test::PrintTo;

// Builds a reply with one entry per id, in the given order. The default empty token marks the last
// page.
cv1::ListAuditResponse page(std::vector<const char*> ids, const char* nextToken = "")
{
    cv1::ListAuditResponse reply;
    for (const char* id : ids)
        reply.add_entries()->set_object_id(id);
    reply.set_next_page_token(nextToken);
    return reply;
}

class AuditStoreTest : public test::StoreTest<AuditStore> {
protected:
    // Ids of the shown entries, in the order the store holds them.
    QStringList shown() const
    {
        QStringList ids;
        for (const cv1::AuditEntry& entry : *store.entries())
            ids.append(qs(entry.object_id()));
        return ids;
    }
};

// One set of typed filters, together with the values each must reach the request as.
struct AuditFilterCase {
    const char* name;
    QString user, objectType, objectId;
    std::string sentUser, sentType, sentId;
};

class AuditFilterTest : public AuditStoreTest, public ::testing::WithParamInterface<AuditFilterCase> {};

TEST_P(AuditFilterTest, SendsTheTypedFiltersTrimmedAndTheChosenTypeAsItIs)
{
    const AuditFilterCase& c = GetParam();
    // Only stores the filters; the checks that follow prove that no call was made and no
    // notification sent.
    store.setFilters(c.user, c.objectType, c.objectId);
    EXPECT_EQ(notifications, 0) << "setting filters neither loads nor notifies";
    EXPECT_TRUE(api.calls().empty());

    auto running = store.reload();
    const auto& request = api.next("listAudit").requestAs<cv1::ListAuditRequest>();
    // Each first page is asked for with a page size of 100 and no page token.
    EXPECT_EQ(request.page_size(), 100);
    EXPECT_EQ(request.page_token(), "");
    EXPECT_EQ(request.user(), c.sentUser);
    EXPECT_EQ(request.object_type(), c.sentType);
    EXPECT_EQ(request.object_id(), c.sentId);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AuditFilterTest,
    ::testing::Values(AuditFilterCase{"NoFilters", "", "", "", "", "", ""},
                      AuditFilterCase{"Trimmed", "  maria \t", "channel", " ch-7 ", "maria", "channel", "ch-7"},
                      AuditFilterCase{"TypeUntouched", "", " bundle ", "", "", " bundle ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuditStoreTest, PagesAreAppendedUntilTheServerGivesNoToken)
{
    store.setFilters("maria", "", "");
    auto first = store.reload();
    // The store reports loading while the call is unanswered.
    EXPECT_TRUE(store.loading());
    api.next("listAudit").reply(page({"a", "b"}, "t2"));
    await(std::move(first));
    EXPECT_FALSE(store.loading());
    // The reload and its answer notify twice in all.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(store.nextPageToken(), "t2");

    auto more = store.loadMore();
    const auto& request = api.next("listAudit").requestAs<cv1::ListAuditRequest>();
    EXPECT_EQ(request.page_token(), "t2");
    EXPECT_EQ(request.user(), "maria");
    api.next("listAudit").reply(page({"c"}));
    await(std::move(more));
    EXPECT_EQ(shown(), (QStringList{"a", "b", "c"}));
    // `nextPageToken` is an optional, and an empty server token leaves it without a value.
    EXPECT_FALSE(store.nextPageToken()) << "an empty token means the last page";

    notifications = 0;
    // With no token left, `loadMore` makes no call and sends no notification, so the count of
    // `listAudit` calls stays at 2.
    await(store.loadMore());
    EXPECT_EQ(api.count("listAudit"), 2);
    EXPECT_EQ(notifications, 0);

    // A reload starts again from the first page.
    auto again = store.reload();
    // A new reload replaces the three appended entries instead of adding to them.
    api.next("listAudit").reply(page({"z"}, "t9"));
    await(std::move(again));
    EXPECT_EQ(shown(), QStringList{"z"});
}

TEST_F(AuditStoreTest, LoadMoreDoesNothingWhileALoadRuns)
{
    auto first = store.reload();
    api.next("listAudit").reply(page({"a"}, "t2"));
    await(std::move(first));

    auto running = store.reload();
    // `loadMore` returns at once while the reload's call is pending and starts no second call.
    await(store.loadMore());
    // Only the reload's call is outstanding.
    EXPECT_EQ(api.pending().size(), 1u);
}

TEST_F(AuditStoreTest, AFailedLoadKeepsWhatWasShownAndAPageFailureKeepsTheToken)
{
    auto first = store.reload();
    api.next("listAudit").reply(page({"a"}, "t2"));
    await(std::move(first));

    auto failing = store.reload();
    // A failed reload leaves both the shown entries and the page token from before.
    api.next("listAudit").fail(grpc::StatusCode::UNAVAILABLE);
    await(std::move(failing));
    EXPECT_EQ(shown(), QStringList{"a"});
    EXPECT_EQ(store.nextPageToken(), "t2");
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_FALSE(store.loading());

    auto pageFails = store.loadMore();
    // A page that fails still keeps `t2`, so the same page can be asked for again.
    api.next("listAudit").fail(grpc::StatusCode::PERMISSION_DENIED, "No right");
    await(std::move(pageFails));
    // The newer failure replaces the earlier one.
    EXPECT_EQ(store.error()->code(), grpc::StatusCode::PERMISSION_DENIED);
    EXPECT_EQ(store.nextPageToken(), "t2") << "the page can be asked for again";

    // A page does not clear an earlier failure; only a reload does.
    auto retry = store.loadMore();
    api.next("listAudit").reply(page({"b"}));
    await(std::move(retry));
    EXPECT_EQ(shown(), (QStringList{"a", "b"}));
    EXPECT_TRUE(store.error());
}

// An answer to a query that a newer reload replaced must not reach the list.
struct OverlapCase {
    const char* name;
    bool olderFails;
};

class AuditOverlapTest : public AuditStoreTest, public ::testing::WithParamInterface<OverlapCase> {};

// A reload while one loads waits for a follow-up with the filters as they
// are then; the older answer, success or failure, is not shown.
TEST_P(AuditOverlapTest, TheNewestReloadWinsWithTheFiltersSetLast)
{
    const OverlapCase& c = GetParam();
    store.setFilters("old", "", "");
    auto older = store.reload();
    store.setFilters("new", "", "");
    auto newer = store.reload();
    // The second reload does not start a call while the first is pending.
    ASSERT_EQ(api.pending().size(), 1u) << "one load at a time";
    FakeCall& olderCall = *api.pending()[0];
    if (c.olderFails)
        olderCall.fail(grpc::StatusCode::UNAVAILABLE);
    else
        olderCall.reply(page({"old-1", "old-2"}, "old-token"));
    // Whatever the older call's outcome, the newer reload then starts its own call.
    EXPECT_TRUE(store.loading()) << "the newer reload still runs";
    ASSERT_EQ(api.pending().size(), 1u);
    FakeCall& newerCall = *api.pending()[0];
    // The follow-up carries the filters set last, "new".
    EXPECT_EQ(newerCall.requestAs<cv1::ListAuditRequest>().user(), "new");
    newerCall.reply(page({"new-1"}, "new-token"));
    await(std::move(older));
    await(std::move(newer));

    EXPECT_EQ(shown(), QStringList{"new-1"});
    EXPECT_EQ(store.nextPageToken(), "new-token");
    // Because the older query's answer is dropped, its failure does not become the store's error
    // either.
    EXPECT_FALSE(store.error()) << "the old query's failure is not about what is shown";
    EXPECT_FALSE(store.loading());
}

INSTANTIATE_TEST_SUITE_P(Orders, AuditOverlapTest,
                         ::testing::Values(OverlapCase{"OlderAnswers", false}, OverlapCase{"OlderFails", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuditStoreTest, APageOfTheOldQueryIsNotAppendedToTheNewList)
{
    auto first = store.reload();
    api.next("listAudit").reply(page({"a"}, "t2"));
    await(std::move(first));

    auto more = store.loadMore();
    // The filters change while the `loadMore` call is still pending.
    store.setFilters("", "bundle", "");
    auto reloading = store.reload();
    // The first pending call is the `loadMore` from before the filter change.
    api.next("listAudit").reply(page({"old-page"}, "t3")); // the loadMore
    // The old query's page is dropped, so the list still shows only "a".
    EXPECT_EQ(shown(), QStringList{"a"});
    EXPECT_TRUE(store.loading());
    // Answers the follow-up reload, which was started only after the old page arrived.
    api.next("listAudit").reply(page({"b1"}));
    await(std::move(more));
    await(std::move(reloading));
    EXPECT_EQ(shown(), QStringList{"b1"});
    // The "b1" page carries no token, so nothing is left to load.
    EXPECT_FALSE(store.nextPageToken());
    EXPECT_FALSE(store.loading());
}

} // namespace
