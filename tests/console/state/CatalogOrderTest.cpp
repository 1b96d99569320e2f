// The catalogue never goes back: loads of the same list answered in any
// order leave the answer of the newest request, and a change's answer is
// never replaced by an older copy from a list requested before it.

#include "console/state/CatalogStore.h"
#include "console/state/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace quillane;
using quillane::test::await;
using quillane::test::FakeCall;
using quillane::test::FakeConsoleApi;

namespace {

cv1::Channel channel(const char* id, qint64 version, int lcn = 0)
{
    cv1::Channel c;
    c.set_id(id);
    c.set_version(version);
    c.set_lcn(lcn);
    return c;
}

// Position of a call among every call made on the fake.
int indexOf(const FakeConsoleApi& api, const FakeCall* call)
{
    const auto& calls = api.calls();
    const auto it = std::find_if(calls.begin(), calls.end(), [&](const auto& c) { return c.get() == call; });
    return int(it - calls.begin());
}

// Answers a list call with one object whose version tells which call it
// answered (its position plus one).
void answerByIndex(FakeConsoleApi& api, FakeCall& call)
{
    const qint64 version = indexOf(api, &call) + 1;
    if (call.operation() == "listChannels") {
        cv1::ListChannelsResponse reply;
        *reply.add_channels() = channel("c", version);
        call.reply(reply);
    } else if (call.operation() == "listBundles") {
        cv1::ListBundlesResponse reply;
        cv1::Bundle* b = reply.add_bundles();
        b->set_id("b");
        b->set_version(version);
        call.reply(reply);
    } else if (call.operation() == "listPackages") {
        cv1::ListPackagesResponse reply;
        cv1::PackageTemplate* p = reply.add_packages();
        p->set_id("p");
        p->set_version(version);
        call.reply(reply);
    } else {
        call.reply();
    }
}

// The version the store holds for a list's one object; 0 when empty.
template <class T>
qint64 heldVersion(const ListSnapshot<T>& list)
{
    return list->empty() ? 0 : list->front().version();
}

// Version the newest request of `operation` answers with; 0 when none was made.
qint64 newestVersion(const FakeConsoleApi& api, const QString& operation)
{
    const auto& calls = api.calls();
    for (int i = int(calls.size()) - 1; i >= 0; --i) {
        if (calls[size_t(i)]->operation() == operation)
            return i + 1;
    }
    return 0;
}

using Start = std::function<QCoro::Task<>(CatalogStore&)>;

Start reloadType(const char* type)
{
    return [type](CatalogStore& store) { return store.reloadObjectType(type); };
}

Start reloadAll()
{
    return [](CatalogStore& store) { return store.reloadAll({.quiet = true}); };
}

struct OverlapCase {
    const char* name;
    std::vector<Start> starts; // started one after the other, none answered yet
};

TEST(CatalogOrderTest, OverlappingLoadsOfAListAnsweredInEveryOrderLeaveTheNewestRequest)
{
    const OverlapCase cases[] = {
        {"two channel reloads", {reloadType("channel"), reloadType("channel")}},
        {"three channel reloads", {reloadType("channel"), reloadType("channel"), reloadType("channel")}},
        {"full reload, then a channel reload", {reloadAll(), reloadType("channel")}},
        {"channel reload, then a full reload", {reloadType("channel"), reloadAll()}},
        {"bundle reload, then a full reload", {reloadType("bundle"), reloadAll()}},
        {"full reload, then a bundle reload", {reloadAll(), reloadType("bundle")}},
        {"two full reloads", {reloadAll(), reloadAll()}},
        {"package reloads around a full reload", {reloadType("package"), reloadAll(), reloadType("package")}},
    };
    for (const OverlapCase& c : cases) {
        // Every order of answering the calls pending once all have started;
        // calls made later (the next step of a load) are answered as they come.
        std::vector<int> order;
        for (int round = 0;; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << ", answer order " << round);
            FakeConsoleApi api;
            CatalogStore store(api);
            std::vector<QCoro::Task<>> running;
            for (const Start& start : c.starts)
                running.push_back(start(store));
            const std::vector<FakeCall*> first = api.pending();
            if (order.empty()) {
                order.resize(first.size());
                for (size_t i = 0; i < order.size(); ++i)
                    order[i] = int(i);
            }
            ASSERT_EQ(order.size(), first.size());
            for (const int i : order)
                answerByIndex(api, *first[size_t(i)]);
            while (!api.pending().empty())
                answerByIndex(api, *api.pending().front());
            for (QCoro::Task<>& task : running)
                await(std::move(task));

            EXPECT_EQ(heldVersion(store.channels()), newestVersion(api, "listChannels"));
            EXPECT_EQ(heldVersion(store.bundles()), newestVersion(api, "listBundles"));
            EXPECT_EQ(heldVersion(store.packages()), newestVersion(api, "listPackages"));
            if (!std::next_permutation(order.begin(), order.end()))
                break;
        }
    }
}

// --- a change racing a list -------------------------------------------------------

enum class Change { saveProfile, renumber, moveRange };

struct RaceCase {
    const char* name;
    Change change;
    bool listBeforeChange; // the list is requested before the change's answer is put in place
    bool listAnsweredFirst; // the list is answered before the change
    qint64 listVersion; // of the changed channel in the list's answer
    qint64 expectedVersion;
};

class ChangeRaceTest : public ::testing::TestWithParam<RaceCase> {
protected:
    void SetUp() override
    {
        auto loading = store.reloadAll();
        cv1::ListChannelsResponse channels;
        *channels.add_channels() = channel("a", 1, 10);
        *channels.add_channels() = channel("other", 1, 11);
        api.next("listChannels").reply(channels);
        cv1::ListBundlesResponse bundles;
        bundles.add_bundles()->set_id("b");
        api.next("listBundles").reply(bundles);
        api.next("listPackages").reply();
        await(std::move(loading));
        api.forgetFinished();
    }

    QCoro::Task<> startChange(Change change)
    {
        const cv1::Channel stored = *store.channelById("a");
        switch (change) {
        case Change::saveProfile:
            co_await store.saveProfile(stored, stored.profile());
            break;
        case Change::renumber: {
            cv1::Bundle b;
            b.set_id("b");
            QList<LcnChange> changes;
            changes.append(LcnChange{QStringLiteral("a"), 20});
            co_await store.renumber(b, changes);
            break;
        }
        case Change::moveRange: {
            cv1::Bundle b;
            b.set_id("b");
            co_await store.moveRange(b, 20, 29, true);
            break;
        }
        }
    }

    void answerChange(Change change)
    {
        const cv1::Channel saved = channel("a", 2, 20);
        switch (change) {
        case Change::saveProfile:
            api.next("updateChannelProfile").reply(saved);
            break;
        case Change::renumber: {
            cv1::RenumberBundleResponse reply;
            *reply.add_channels() = saved;
            api.next("renumberBundle").reply(reply);
            break;
        }
        case Change::moveRange: {
            cv1::MoveBundleRangeResponse reply;
            *reply.add_channels() = saved;
            reply.mutable_bundle()->set_id("b");
            api.next("moveBundleRange").reply(reply);
            break;
        }
        }
    }

    void answerList(qint64 version)
    {
        cv1::ListChannelsResponse reply;
        *reply.add_channels() = channel("a", version, version == 1 ? 10 : 20);
        *reply.add_channels() = channel("other", 5, 11);
        api.next("listChannels").reply(reply);
    }

    FakeConsoleApi api;
    CatalogStore store{api};
};

TEST_P(ChangeRaceTest, AChangesAnswerIsNeverReplacedByAnOlderCopyFromAListRequestedBeforeIt)
{
    const RaceCase& c = GetParam();
    std::optional<QCoro::Task<>> listing;
    if (c.listBeforeChange)
        listing.emplace(store.reloadObjectType("channel"));
    QCoro::Task<> changing = startChange(c.change);
    if (c.listAnsweredFirst)
        answerList(c.listVersion);
    answerChange(c.change);
    if (!c.listBeforeChange)
        listing.emplace(store.reloadObjectType("channel"));
    if (!c.listAnsweredFirst)
        answerList(c.listVersion);
    await(std::move(*listing));
    await(std::move(changing));

    const std::optional<cv1::Channel> held = store.channelById("a");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->version(), c.expectedVersion);
    EXPECT_EQ(store.channelById("other")->version(), 5) << "the rest of the list is taken";
    EXPECT_EQ(store.channels()->size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeRaceTest,
    ::testing::Values(
        // A list requested before the change, answered after it, with the old copy.
        RaceCase{"SaveThenOlderList", Change::saveProfile, true, false, 1, 2},
        RaceCase{"RenumberThenOlderList", Change::renumber, true, false, 1, 2},
        RaceCase{"MoveRangeThenOlderList", Change::moveRange, true, false, 1, 2},
        // The same list already holding a later change by someone else.
        RaceCase{"SaveThenNewerList", Change::saveProfile, true, false, 3, 3},
        // The list answered before the change: the change is put in place after it.
        RaceCase{"OlderListThenSave", Change::saveProfile, true, true, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
