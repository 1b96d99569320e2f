/*
 * Checks CatalogStore, which holds the channel, bundle and package lists loaded through the fake
 * console API. It puts channels the server returns back in place, reloads the affected lists after
 * changes, and answers filters, free numbers, range checks and usage from what it holds. The
 * fixture's `load` finishes a full load and resets the call record and notification count. Each
 * test then drives the store by answering pending calls with `api.next`, in the order the store
 * makes them. The lifetime tests destroy the store while work is outstanding and check that the
 * outstanding operations end without using it.
 */
#include "console/state/CatalogStore.h"
#include "console/state/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

using namespace quillane;
using quillane::test::await;
using quillane::test::FakeCall;
using quillane::test::FakeConsoleApi;

namespace {

using quillane::test::PrintTo;

// A channel with no bundle, no number (LCN 0) and version 1 unless told otherwise.
cv1::Channel channel(const char* id, const char* bundleId = "", int lcn = 0, qint64 version = 1,
                     const char* name = "")
{
    cv1::Channel c;
    c.set_id(id);
    c.set_bundle_id(bundleId);
    c.set_lcn(lcn);
    c.set_version(version);
    c.mutable_profile()->set_display_name(name);
    return c;
}

// An empty label is replaced by the id, so `bundle("b", 1, 9)` is labelled "b".
cv1::Bundle bundle(const char* id, int start, int end, qint64 version = 1, const char* label = "")
{
    cv1::Bundle b;
    b.set_id(id);
    b.set_lcn_start(start);
    b.set_lcn_end(end);
    b.set_version(version);
    b.set_label(*label ? label : id);
    return b;
}

cv1::PackageTemplate package(const char* id, qint64 version = 1)
{
    cv1::PackageTemplate p;
    p.set_id(id);
    p.set_version(version);
    return p;
}

// The three reply helpers wrap `listReply` with each list's own add method.
cv1::ListChannelsResponse channelsReply(std::vector<cv1::Channel> channels)
{
    return test::listReply(&cv1::ListChannelsResponse::add_channels, std::move(channels));
}

cv1::ListBundlesResponse bundlesReply(std::vector<cv1::Bundle> bundles)
{
    return test::listReply(&cv1::ListBundlesResponse::add_bundles, std::move(bundles));
}

cv1::ListPackagesResponse packagesReply(std::vector<cv1::PackageTemplate> packages)
{
    return test::listReply(&cv1::ListPackagesResponse::add_packages, std::move(packages));
}

// The ids of a list in its order, so tests can compare both content and order.
template <class T>
QStringList idsOf(const std::vector<T>& list)
{
    QStringList ids;
    for (const T& item : list)
        ids.append(qs(item.id()));
    return ids;
}

// Awaits a task that must fail and gives its ApiError.
template <class T>
ApiError failureOf(QCoro::Task<T>&& task)
{
    try {
        await(std::move(task));
    } catch (const ApiError& error) {
        return error;
    }
    ADD_FAILURE() << "the operation did not fail";
    return ApiError(grpc::StatusCode::OK, QString());
}

class CatalogStoreTest : public test::StoreTest<CatalogStore> {
protected:
    // A completed full load, then a clean slate for the test's own counts.
    void load(std::vector<cv1::Channel> channels, std::vector<cv1::Bundle> bundles = {},
              std::vector<cv1::PackageTemplate> packages = {})
    {
        // All three list calls are started together; each is answered with the given content.
        auto running = store.reloadAll();
        api.next("listChannels").reply(channelsReply(std::move(channels)));
        api.next("listBundles").reply(bundlesReply(std::move(bundles)));
        api.next("listPackages").reply(packagesReply(std::move(packages)));
        await(std::move(running));
        ASSERT_TRUE(store.loaded());
        // Clears the record of the load's calls and its notifications, so each test counts only
        // its own.
        api.forgetFinished();
        notifications = 0;
    }
};

// --- loading -----------------------------------------------------------------

struct ReloadCase {
    // `expectedNotifications` is counted from after the initial load.
    const char* name;
    bool quiet;
    // These operations fail in this order, before the rest are answered.
    std::vector<const char*> failing; // in the order they fail
    int expectedNotifications;
};

class ReloadAllTest : public CatalogStoreTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ReloadAllTest, ReplacesAllThreeListsOrNoneAndShowsItsLoadingStateUnlessQuiet)
{
    const ReloadCase& c = GetParam();
    load({channel("old-c")}, {bundle("old-b", 1, 9)}, {package("old-p")});

    // A quiet reload does not show its loading state.
    auto running = store.reloadAll({.quiet = c.quiet});
    EXPECT_EQ(store.loading(), !c.quiet);
    // A loud reload notifies once as it starts; a quiet one does not.
    EXPECT_EQ(notifications, c.quiet ? 0 : 1);
    // All three loads run side by side.
    EXPECT_EQ(api.pending().size(), 3u);

    for (const char* operation : c.failing)
        api.next(operation).fail(grpc::StatusCode::UNAVAILABLE, QStringLiteral("%1 is down").arg(operation));
    // Failed calls are no longer pending, so this answers only the remaining lists.
    for (FakeCall* call : api.pending()) {
        if (call->operation() == "listChannels")
            call->reply(channelsReply({channel("new-c")}));
        else if (call->operation() == "listBundles")
            call->reply(bundlesReply({bundle("new-b", 1, 9)}));
        else
            call->reply(packagesReply({package("new-p")}));
    }
    await(std::move(running));

    EXPECT_FALSE(store.loading());
    // Loud reloads notify twice (at the start and at the end), quiet ones once, whether or not a
    // list failed.
    EXPECT_EQ(notifications, c.expectedNotifications);
    EXPECT_TRUE(store.loaded());
    if (c.failing.empty()) {
        EXPECT_FALSE(store.error());
        EXPECT_EQ(idsOf(*store.channels()), QStringList{"new-c"});
        EXPECT_EQ(idsOf(*store.bundles()), QStringList{"new-b"});
        EXPECT_EQ(idsOf(*store.packages()), QStringList{"new-p"});
    } else {
        ASSERT_TRUE(store.error());
        // The failure that arrived first is the one shown.
        EXPECT_EQ(store.error()->message(),
                  QStringLiteral("Cannot reach the server (%1 is down).").arg(c.failing.front()));
        // A single failing list keeps all three old lists; none are partly replaced.
        EXPECT_EQ(idsOf(*store.channels()), QStringList{"old-c"});
        EXPECT_EQ(idsOf(*store.bundles()), QStringList{"old-b"});
        EXPECT_EQ(idsOf(*store.packages()), QStringList{"old-p"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReloadAllTest,
    ::testing::Values(ReloadCase{"LoudSuccess", false, {}, 2}, ReloadCase{"QuietSuccess", true, {}, 1},
                      ReloadCase{"LoudBundlesFail", false, {"listBundles"}, 2},
                      ReloadCase{"QuietChannelsFail", true, {"listChannels"}, 1},
                      ReloadCase{"PackagesFailBeforeChannels", false, {"listPackages", "listChannels"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A full load whose channel list fails, while the other two lists are answered.
TEST_F(CatalogStoreTest, FirstLoadFailureLeavesTheStoreNotLoadedAndTheNextReloadClearsTheError)
{
    auto first = store.reloadAll();
    api.next("listChannels").fail(grpc::StatusCode::PERMISSION_DENIED, "No right");
    api.next("listBundles").reply();
    api.next("listPackages").reply();
    await(std::move(first));
    // The store does not count as loaded even though two of the three lists arrived.
    EXPECT_FALSE(store.loaded());
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->code(), grpc::StatusCode::PERMISSION_DENIED);

    auto second = store.reloadAll({.quiet = true});
    // A quiet reload clears the error at its start, not only once it has succeeded.
    EXPECT_FALSE(store.error()) << "a quiet reload clears the error as it starts";
    api.next("listChannels").reply();
    api.next("listBundles").reply();
    api.next("listPackages").reply();
    await(std::move(second));
    EXPECT_TRUE(store.loaded());
}

struct TypeReloadCase {
    const char* type;
    // The calls expected for one object type, each made only after the one before is answered.
    QStringList calls; // in order, each answered before the next is made
};

class ReloadObjectTypeTest : public CatalogStoreTest, public ::testing::WithParamInterface<TypeReloadCase> {};

TEST_P(ReloadObjectTypeTest, ReloadsTheListsOfTheTypeOneAfterAnother)
{
    const TypeReloadCase& c = GetParam();
    load({channel("c1")}, {bundle("b1", 1, 9)}, {package("p1")});

    auto running = store.reloadObjectType(c.type);
    for (const QString& operation : c.calls) {
        // At most one call is pending at any time during a type reload.
        ASSERT_EQ(api.pending().size(), 1u) << "one call at a time";
        FakeCall& call = api.next(operation);
        if (operation == "listChannels")
            call.reply(channelsReply({channel("c2")}));
        else if (operation == "listBundles")
            call.reply(bundlesReply({bundle("b2", 1, 9)}));
        else
            call.reply(packagesReply({package("p2")}));
    }
    await(std::move(running));

    EXPECT_EQ(api.operations(), c.calls);
    // A type reload that makes calls notifies once at its end; "export" and "user" make none and
    // do not notify.
    EXPECT_EQ(notifications, c.calls.isEmpty() ? 0 : 1);
    EXPECT_EQ(idsOf(*store.channels()), QStringList{c.calls.contains("listChannels") ? "c2" : "c1"});
    EXPECT_EQ(idsOf(*store.bundles()), QStringList{c.calls.contains("listBundles") ? "b2" : "b1"});
    // Only the lists named in `calls` are replaced; the others keep the contents from the initial
    // load.
    EXPECT_EQ(idsOf(*store.packages()), QStringList{c.calls.contains("listPackages") ? "p2" : "p1"});
}

// A bundle reload also reloads the channels, after the bundles.
INSTANTIATE_TEST_SUITE_P(Types, ReloadObjectTypeTest,
                         ::testing::Values(TypeReloadCase{"channel", {"listChannels"}},
                                           TypeReloadCase{"bundle", {"listBundles", "listChannels"}},
                                           TypeReloadCase{"package", {"listPackages"}},
                                           TypeReloadCase{"export", {}}, TypeReloadCase{"user", {}}),
                         [](const auto& info) { return std::string(info.param.type); });

TEST_F(CatalogStoreTest, TypeReloadKeepsItsFailureAndASuccessLeavesAnEarlierFailureShown)
{
    load({channel("c1")}, {bundle("b1", 1, 9)});

    // The bundles arrive, then the channels fail: the bundles stay replaced.
    auto failing = store.reloadObjectType("bundle");
    // The bundle list is answered first and stays in place even though the channel step then
    // fails.
    api.next("listBundles").reply(bundlesReply({bundle("b2", 1, 9)}));
    api.next("listChannels").fail(grpc::StatusCode::UNAVAILABLE);
    await(std::move(failing));
    // The failed reload still notifies once.
    EXPECT_EQ(notifications, 1);
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(idsOf(*store.bundles()), QStringList{"b2"});
    EXPECT_EQ(idsOf(*store.channels()), QStringList{"c1"});

    auto succeeding = store.reloadObjectType("channel");
    api.next("listChannels").reply(channelsReply({channel("c9")}));
    await(std::move(succeeding));
    EXPECT_EQ(idsOf(*store.channels()), QStringList{"c9"});
    // A successful type reload replaces the channels but leaves the earlier error in place.
    ASSERT_TRUE(store.error()) << "only reloadAll clears the error";
}

TEST_F(CatalogStoreTest, ChannelsAreLoadedWholeWithAnEmptyRequest)
{
    auto running = store.reloadAll();
    const auto& request = api.next("listChannels").requestAs<cv1::ListChannelsRequest>();
    // A serialized size of 0 means every field of the request is at its default.
    EXPECT_EQ(request.ByteSizeLong(), 0u);
}

// A list long enough to be made off the event loop, "c0", "c1", ... at version 1.
std::vector<cv1::Channel> longChannelList()
{
    std::vector<cv1::Channel> channels;
    // Fifty more channels than `releaseElsewhereFrom`, with the ids in index order.
    for (size_t i = 0; i < releaseElsewhereFrom + 50; ++i)
        channels.push_back(channel(("c" + std::to_string(i)).c_str()));
    return channels;
}

TEST_F(CatalogStoreTest, ALongListArrivesWholeInTheServersOrderAndKeepsAChangeAnsweredWhileItIsMade)
{
    const std::vector<cv1::Channel> channels = longChannelList();
    load(channels);
    ASSERT_EQ(idsOf(*store.channels()), idsOf(channels));

    // The reload's call is made first, so its answer reflects the list as it was before the save.
    auto reloading = store.reloadObjectType("channel");
    cv1::Channel edited = channels[7];
    auto saving = store.saveProfile(edited, edited.profile());
    // The list was read before the change: channel 7 still at version 1.
    api.next("listChannels").reply(channelsReply(channels));
    api.next("updateChannelProfile").reply(channel("c7", "", 0, 2, "Saved"));
    await(std::move(saving));
    await(std::move(reloading));
    ASSERT_EQ(idsOf(*store.channels()), idsOf(channels));
    // The save's version 2 survives the list that was built while the save was running, and the
    // server's order is unchanged.
    EXPECT_EQ((*store.channels())[7].version(), 2);
    EXPECT_EQ((*store.channels())[7].profile().display_name(), "Saved");
}

// --- putting a channel in place ----------------------------------------------

TEST_F(CatalogStoreTest, AFetchedChannelReplacesItsNamesakeInPlaceAndIsNeverAdded)
{
    load({channel("a"), channel("b", "", 0, 1), channel("c")});
    // A snapshot taken before the fetch, used to check that later changes do not reach it.
    const ChannelList before = store.channels();

    auto known = store.reloadChannel("b");
    // The request names the id given to `reloadChannel`.
    EXPECT_EQ(api.last("getChannel").requestAs<cv1::GetChannelRequest>().id(), "b");
    api.next("getChannel").reply(channel("b", "bx", 7, 2));
    // The awaited result is the server's copy of the channel.
    const cv1::Channel fetched = await(std::move(known));
    EXPECT_EQ(fetched.version(), 2);
    EXPECT_EQ(idsOf(*store.channels()), (QStringList{"a", "b", "c"}));
    // The channel replaces its older copy at index 1, and the order is unchanged.
    EXPECT_EQ((*store.channels())[1].version(), 2);
    EXPECT_EQ((*store.channels())[1].lcn(), 7);
    EXPECT_EQ(notifications, 1);

    // A snapshot taken before the change is exactly as it was handed out.
    EXPECT_EQ((*before)[1].version(), 1);
    EXPECT_EQ((*before)[1].lcn(), 0);

    // "zz" is not in the list, so the fetched copy is not added.
    auto unknown = store.reloadChannel("zz");
    api.next("getChannel").reply(channel("zz"));
    await(std::move(unknown));
    EXPECT_EQ(idsOf(*store.channels()), (QStringList{"a", "b", "c"}));
    // The fetch of an unknown channel still notifies.
    EXPECT_EQ(notifications, 2);
}

TEST_F(CatalogStoreTest, SaveProfileSendsTheVersionItWasGivenAndTakesTheServersCopy)
{
    load({channel("a", "", 0, 4)});
    cv1::Channel edited = (*store.channels())[0];
    cv1::ChannelProfile profile = edited.profile();
    profile.set_display_name("New name");

    auto saving = store.saveProfile(edited, profile);
    const auto& request = api.next("updateChannelProfile").requestAs<cv1::UpdateChannelProfileRequest>();
    EXPECT_EQ(request.id(), "a");
    // The expected version comes from the channel passed in, here 4 from the load.
    EXPECT_EQ(request.expected_version(), 4);
    EXPECT_EQ(request.profile().display_name(), "New name");

    cv1::Channel server = channel("a", "", 0, 5, "Server's name");
    api.next("updateChannelProfile").reply(server);
    // The server's reply, not the edited profile, ends up both in the result and in the list.
    EXPECT_EQ(await(std::move(saving)).version(), 5);
    EXPECT_EQ((*store.channels())[0].profile().display_name(), "Server's name");
}

TEST_F(CatalogStoreTest, AChangeThatTheServerRefusesRaisesItsErrorAndChangesNothing)
{
    load({channel("a", "", 0, 4)});
    auto saving = store.saveProfile((*store.channels())[0], cv1::ChannelProfile());
    // The server's refusal reaches the caller as an ApiError carrying its message.
    api.next("updateChannelProfile").fail(grpc::StatusCode::ABORTED, "Changed by someone else.");
    const ApiError error = failureOf(std::move(saving));
    // An ABORTED status is reported as a conflict.
    EXPECT_TRUE(error.isConflict());
    EXPECT_EQ(error.message(), "Changed by someone else.");
    // The list keeps version 4 after the refusal.
    EXPECT_EQ((*store.channels())[0].version(), 4);
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(store.error()) << "changes raise; they do not touch the load error";
}

// --- assigning ---------------------------------------------------------------

TEST_F(CatalogStoreTest, AssignPutsTheChannelInPlaceThenReloadsTheBundles)
{
    load({channel("a", "", 0, 3)}, {bundle("b1", 1, 9)});

    // The channel passed in holds version 3, which is sent as the expected version.
    auto assigning = store.assign((*store.channels())[0], "b1", 5);
    const auto& request = api.next("assignChannel").requestAs<cv1::AssignChannelRequest>();
    EXPECT_EQ(request.channel_id(), "a");
    EXPECT_EQ(request.bundle_id(), "b1");
    EXPECT_EQ(request.lcn(), 5);
    EXPECT_EQ(request.expected_version(), 3);
    api.next("assignChannel").reply(channel("a", "b1", 5, 4));
    // The channel is replaced as soon as the assignment is answered, while the bundle reload is
    // still pending.
    EXPECT_EQ(notifications, 1) << "the channel is shown in place before the bundles reload";
    EXPECT_EQ((*store.channels())[0].bundle_id(), "b1");

    auto counted = bundle("b1", 1, 9);
    counted.set_channel_count(1);
    api.next("listBundles").reply(bundlesReply({counted}));
    // The result is the channel from the assignment's reply, with version 4.
    EXPECT_EQ(await(std::move(assigning)).version(), 4);
    EXPECT_EQ(notifications, 2);
    // The reloaded bundle brings the server's channel count.
    EXPECT_EQ((*store.bundles())[0].channel_count(), 1);
}

TEST_F(CatalogStoreTest, AFailedBundleReloadAfterAnAssignmentLeavesTheAssignmentShown)
{
    load({channel("a", "", 0, 3)}, {bundle("b1", 1, 9)});
    auto assigning = store.assign((*store.channels())[0], "b1", 5);
    api.next("assignChannel").reply(channel("a", "b1", 5, 4));
    // The bundle reload fails after the assignment has already succeeded.
    api.next("listBundles").fail(grpc::StatusCode::UNAVAILABLE);
    // The assignment as a whole fails with the bundle reload's status.
    EXPECT_EQ(failureOf(std::move(assigning)).code(), grpc::StatusCode::UNAVAILABLE);
    // The channel put in place before the failure stays in the list.
    EXPECT_EQ((*store.channels())[0].lcn(), 5);
    EXPECT_EQ(notifications, 1);
}

TEST_F(CatalogStoreTest, AssignManyGivesFreeNumbersInOrderAndStopsWhereTheRangeIsFull)
{
    // Bundle 10 to 11: 10 is free, 11 is held by one of the moving channels,
    // and 12 (outside) by a channel that stays.
    load({channel("x", "", 11, 1), channel("y", "", 0, 2), channel("z", "", 0, 3), channel("stay", "o", 12, 1)},
         {bundle("b", 10, 11, 1, "Sports")});
    // The first three channels, x, y and z, with the versions they were loaded with.
    const std::vector<cv1::Channel> moving(store.channels()->begin(), store.channels()->begin() + 3);

    // The channels are assigned in the given order, each to the lowest free number of the range.
    auto assigning = store.assignMany(moving, bundle("b", 10, 11, 1, "Sports"));
    auto& first = api.next("assignChannel");
    EXPECT_EQ(first.requestAs<cv1::AssignChannelRequest>().channel_id(), "x");
    // 10 is the first number of the range 10 to 11 that no channel holds.
    EXPECT_EQ(first.requestAs<cv1::AssignChannelRequest>().lcn(), 10);
    first.reply(channel("x", "b", 10, 5));
    EXPECT_TRUE(api.pending().size() == 1 && api.pending()[0]->operation() == "listBundles")
        << "each assignment reloads the bundles before the next one";

    // Meanwhile the server's copy of y changed and the store learnt of it:
    // the next assignment must send the version the store holds now.
    auto refresh = store.reloadChannel("y");
    api.next("getChannel").reply(channel("y", "", 0, 9));
    await(std::move(refresh));
    // Answering the bundle reload lets `assignMany` go on to the next channel.
    api.next("listBundles").reply(bundlesReply({bundle("b", 10, 11, 1, "Sports")}));

    auto& second = api.next("assignChannel");
    EXPECT_EQ(second.requestAs<cv1::AssignChannelRequest>().channel_id(), "y");
    // Once x has moved from 11 to 10, 11 is free for y.
    EXPECT_EQ(second.requestAs<cv1::AssignChannelRequest>().lcn(), 11);
    // The version sent is the 9 the store now holds, not the 2 that was passed in.
    EXPECT_EQ(second.requestAs<cv1::AssignChannelRequest>().expected_version(), 9);
    second.reply(channel("y", "b", 11, 10));
    api.next("listBundles").reply(bundlesReply({bundle("b", 10, 11, 1, "Sports")}));

    // No number is left in 10 to 11 for z, so the operation fails. The message names the label,
    // "Sports", and the range.
    const ApiError error = failureOf(std::move(assigning));
    EXPECT_EQ(error.code(), grpc::StatusCode::FAILED_PRECONDITION);
    EXPECT_EQ(error.message(), "The LCN range of Sports (10 to 11) is full.");
    // Only x and y are sent.
    EXPECT_EQ(api.count("assignChannel"), 2) << "z is not sent";
    // The two channels that were assigned stay in place even though the whole operation failed.
    EXPECT_EQ((*store.channels())[0].lcn(), 10);
    EXPECT_EQ((*store.channels())[1].lcn(), 11);
}

TEST_F(CatalogStoreTest, AssignManySendsTheGivenVersionOfAChannelTheStoreDoesNotHold)
{
    // A bundle whose end is 0, the form treated as an open range in the free-number cases below.
    load({}, {bundle("b", 1, 0)});
    // "new" is not in the store, so the version passed in, 42, is the one sent.
    auto assigning = store.assignMany({channel("new", "", 0, 42)}, bundle("b", 1, 0));
    EXPECT_EQ(api.next("assignChannel").requestAs<cv1::AssignChannelRequest>().expected_version(), 42);
}

TEST_F(CatalogStoreTest, AssignManyWithoutABundleTakesEveryChannelOut)
{
    load({channel("a", "b", 3, 1), channel("c", "b", 4, 2)}, {bundle("b", 1, 9)});
    // Without a bundle, each channel is sent with an empty bundle id and number 0, one after
    // another. Each is followed by a bundle reload.
    auto removing = store.assignMany(*store.channels(), std::nullopt);
    for (const char* id : {"a", "c"}) {
        auto& call = api.next("assignChannel");
        const auto& request = call.requestAs<cv1::AssignChannelRequest>();
        EXPECT_EQ(request.channel_id(), id);
        EXPECT_EQ(request.bundle_id(), "");
        EXPECT_EQ(request.lcn(), 0);
        call.reply(channel(id, "", 0, 5));
        api.next("listBundles").reply();
    }
    await(std::move(removing));
}

TEST_F(CatalogStoreTest, AssignManyFromAnExplicitStartPassesTheEndOfTheRange)
{
    load({channel("a"), channel("b"), channel("held", "o", 10, 1)}, {bundle("r", 1, 9)});
    // Counting starts at 9, the last number of the range 1 to 9.
    auto assigning = store.assignMany({channel("a"), channel("b")}, bundle("r", 1, 9), 9);
    QList<int> sent;
    for (int i = 0; i < 2; ++i) {
        auto& call = api.next("assignChannel");
        sent.append(call.requestAs<cv1::AssignChannelRequest>().lcn());
        // Both replies carry channel "a"; this test only looks at the numbers that were sent.
        call.reply(channel("a"));
        api.next("listBundles").reply();
    }
    await(std::move(assigning));
    EXPECT_EQ(sent, (QList<int>{9, 11})) << "10 is held; the range end is not tested";
}

// Numbers are never narrowed on their way into the 32-bit fields.
TEST_F(CatalogStoreTest, NumbersTheWireCannotCarryAreRefusedBeforeAnyCall)
{
    // One more than the largest 32-bit value, so it cannot be carried by the 32-bit fields.
    constexpr qint64 tooBig = qint64(std::numeric_limits<qint32>::max()) + 1;
    constexpr qint64 top = std::numeric_limits<qint32>::max();
    load({channel("a", "b", 5, 1), channel("c", "b", 6, 1)}, {bundle("b", 1, 0)});
    const cv1::Bundle b = bundle("b", 1, 0);

    struct Attempt {
        const char* name;
        std::function<QCoro::Task<>()> run;
        qint64 refused;
    };
    // Each attempt holds the out-of-range number that its error message must name.
    const std::vector<Attempt> attempts{
        {"assign", [&]() -> QCoro::Task<> { co_await store.assign(channel("a"), "b", tooBig); }, tooBig},
        {"assignMany start", [&] { return store.assignMany({channel("a")}, b, tooBig); }, tooBig},
        // The start fits, but the second channel's number would not.
        {"assignMany second", [&] { return store.assignMany({channel("a"), channel("c")}, b, top); }, tooBig},
        {"renumber", [&] { return store.renumber(b, {LcnChange{"a", 7}, LcnChange{"c", -tooBig - 1}}); },
         -tooBig - 1},
        {"moveRange start", [&] { return store.moveRange(b, tooBig, 0, true); }, tooBig},
        {"moveRange end", [&] { return store.moveRange(b, 1, tooBig, true); }, tooBig},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        const ApiError error = failureOf(attempt.run());
        EXPECT_EQ(error.code(), grpc::StatusCode::INVALID_ARGUMENT);
        // The error message contains the refused number, for example "2147483648".
        EXPECT_TRUE(error.message().contains(QString::number(attempt.refused))) << error.what();
    }
    // No attempt reached the API, so the check comes before any call.
    EXPECT_TRUE(api.calls().empty()) << api.operations().join(", ").toStdString();
    EXPECT_EQ(notifications, 0);
}

// --- numbering -----------------------------------------------------------------

TEST_F(CatalogStoreTest, RenumberSendsEveryChangeWithTheStoredVersionAndReplacesTheReturnedChannels)
{
    load({channel("a", "b", 101, 3), channel("b1", "b", 102, 4), channel("other", "x", 5, 8)},
         {bundle("b", 100, 199)});

    // With an empty change list the task ends without any call.
    auto empty = store.renumber(bundle("b", 100, 199), {});
    await(std::move(empty));
    EXPECT_TRUE(api.calls().empty()) << "an empty change list makes no call";

    auto running = store.renumber(bundle("b", 100, 199),
                                  {LcnChange{"b1", 101}, LcnChange{"a", 102}, LcnChange{"ghost", 103}});
    const auto& request = api.next("renumberBundle").requestAs<cv1::RenumberBundleRequest>();
    EXPECT_EQ(request.bundle_id(), "b");
    QStringList sent;
    for (const auto& a : request.assignments())
        sent.append(QStringLiteral("%1->%2@%3").arg(qs(a.channel_id())).arg(a.lcn()).arg(a.expected_version()));
    // In the given order, each with the version the store holds (0: unknown).
    EXPECT_EQ(sent, (QStringList{"b1->101@4", "a->102@3", "ghost->103@0"}));
    cv1::RenumberBundleResponse reply;
    *reply.add_channels() = channel("b1", "b", 101, 5);
    *reply.add_channels() = channel("a", "b", 102, 4);
    api.next("renumberBundle").reply(reply);
    await(std::move(running));

    // The returned channels replace their copies where they lie, so the list order a, b1, other is
    // kept.
    EXPECT_EQ(idsOf(*store.channels()), (QStringList{"a", "b1", "other"}));
    EXPECT_EQ((*store.channels())[0].lcn(), 102);
    EXPECT_EQ((*store.channels())[1].lcn(), 101);
    // "other" was not returned and keeps its version 8.
    EXPECT_EQ((*store.channels())[2].version(), 8);
    EXPECT_EQ(notifications, 1);
    // Unlike an assignment, a renumber does not reload the bundles.
    EXPECT_EQ(api.count("listBundles"), 0) << "the bundles are not reloaded";
}

TEST_F(CatalogStoreTest, MoveRangeSendsEveryChannelOfTheBundleWithItsVersionAndReplacesBundleAndChannels)
{
    load({channel("n1", "b", 101, 3), channel("u", "b", 0, 4), channel("x", "other", 150, 9),
          channel("n2", "b", 105, 6)},
         {bundle("other", 1, 50), bundle("b", 100, 199, 7)});

    // Index 1 is bundle "b" at version 7, which is sent as the expected bundle version.
    auto moving = store.moveRange((*store.bundles())[1], 200, 299, true);
    const auto& request = api.next("moveBundleRange").requestAs<cv1::MoveBundleRangeRequest>();
    EXPECT_EQ(request.bundle_id(), "b");
    EXPECT_EQ(request.new_start(), 200);
    EXPECT_EQ(request.new_end(), 299);
    EXPECT_TRUE(request.move_channels());
    EXPECT_EQ(request.expected_bundle_version(), 7);
    QStringList sent;
    // Each entry is written as id@version#lcn, for example "n1@3#0".
    for (const auto& expected : request.expected_channels()) {
        sent.append(QStringLiteral("%1@%2#%3")
                        .arg(qs(expected.channel_id()))
                        .arg(expected.expected_version())
                        .arg(expected.lcn()));
    }
    // Unnumbered channels go too; no number is sent for any of them.
    EXPECT_EQ(sent, (QStringList{"n1@3#0", "u@4#0", "n2@6#0"}));

    cv1::MoveBundleRangeResponse reply;
    *reply.mutable_bundle() = bundle("b", 200, 299, 8);
    *reply.add_channels() = channel("n1", "b", 201, 4);
    *reply.add_channels() = channel("n2", "b", 205, 7);
    api.next("moveBundleRange").reply(reply);
    await(std::move(moving));

    EXPECT_EQ(notifications, 1);
    // The returned bundle replaces "b" in place, after "other".
    EXPECT_EQ(idsOf(*store.bundles()), (QStringList{"other", "b"}));
    EXPECT_EQ((*store.bundles())[1].lcn_start(), 200);
    EXPECT_EQ((*store.bundles())[1].version(), 8);
    EXPECT_EQ((*store.channels())[0].lcn(), 201);
    // "u" is not in the reply and keeps number 0, while "x" in the other bundle is not sent and
    // keeps its place.
    EXPECT_EQ((*store.channels())[1].lcn(), 0);
    EXPECT_EQ((*store.channels())[3].lcn(), 205);
}

// --- bundles, packages and logos ----------------------------------------------

struct ObjectChangeCase {
    const char* name;
    // `change` starts the operation; `call` and `reload` are the two operations it must make, in
    // that order.
    std::function<QCoro::Task<>(CatalogStore&)> change;
    const char* call;
    // Receives the request as its base message type and casts it to the type it expects.
    std::function<void(const google::protobuf::Message&)> checkRequest;
    const char* reload;
};

class ObjectChangeTest : public CatalogStoreTest, public ::testing::WithParamInterface<ObjectChangeCase> {};

TEST_P(ObjectChangeTest, SendsTheVersionItReadThenReloadsTheList)
{
    const ObjectChangeCase& c = GetParam();
    load({channel("c")}, {bundle("b", 1, 9, 6)}, {package("p", 4)});

    auto running = c.change(store);
    FakeCall& call = api.next(c.call);
    // Casting to a reference throws if the request is of the wrong type, which fails the test.
    c.checkRequest(call.request());
    call.reply();
    // The change alone does not notify; only the list reload that follows does.
    EXPECT_EQ(notifications, 0);
    api.next(c.reload).reply();
    await(std::move(running));
    // Only the changed type's list is reloaded, right after the change.
    EXPECT_EQ(api.operations(), (QStringList{c.call, c.reload})) << "the channels are not reloaded";
    EXPECT_EQ(notifications, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ObjectChangeTest,
    ::testing::Values(
        ObjectChangeCase{"NewBundle",
                         [](CatalogStore& s) -> QCoro::Task<> { co_await s.saveBundle(bundle("", 1, 9, 0, "New"), true); },
                         "createBundle",
                         [](const auto& m) {
                             EXPECT_EQ(dynamic_cast<const cv1::CreateBundleRequest&>(m).bundle().label(), "New");
                         },
                         "listBundles"},
        ObjectChangeCase{"EditedBundle",
                         [](CatalogStore& s) -> QCoro::Task<> { co_await s.saveBundle(bundle("b", 1, 20, 6), false); },
                         "updateBundle",
                         [](const auto& m) {
                             const auto& r = dynamic_cast<const cv1::UpdateBundleRequest&>(m);
                             EXPECT_EQ(r.expected_version(), 6);
                             EXPECT_EQ(r.bundle().lcn_end(), 20);
                         },
                         "listBundles"},
        ObjectChangeCase{"DeletedBundle", [](CatalogStore& s) { return s.deleteBundle(bundle("b", 1, 9, 6)); },
                         "deleteBundle",
                         [](const auto& m) {
                             const auto& r = dynamic_cast<const cv1::DeleteBundleRequest&>(m);
                             EXPECT_EQ(r.id(), "b");
                             EXPECT_EQ(r.expected_version(), 6);
                         },
                         "listBundles"},
        ObjectChangeCase{"NewPackage", [](CatalogStore& s) { return s.savePackage(package("", 0), true); },
                         "createPackage",
                         [](const auto& m) {
                             EXPECT_NE(dynamic_cast<const cv1::CreatePackageRequest*>(&m), nullptr);
                         },
                         "listPackages"},
        ObjectChangeCase{"EditedPackage", [](CatalogStore& s) { return s.savePackage(package("p", 4), false); },
                         "updatePackage",
                         [](const auto& m) {
                             EXPECT_EQ(dynamic_cast<const cv1::UpdatePackageRequest&>(m).expected_version(), 4);
                         },
                         "listPackages"},
        ObjectChangeCase{"DeletedPackage", [](CatalogStore& s) { return s.deletePackage(package("p", 4)); },
                         "deletePackage",
                         [](const auto& m) {
                             const auto& r = dynamic_cast<const cv1::DeletePackageRequest&>(m);
                             EXPECT_EQ(r.id(), "p");
                             EXPECT_EQ(r.expected_version(), 4);
                         },
                         "listPackages"}),
    [](const auto& info) { return std::string(info.param.name); });

// The result and the list come from different replies, so their labels differ.
TEST_F(CatalogStoreTest, SaveBundleYieldsTheServersBundleFromTheSaveItself)
{
    load({}, {bundle("b", 1, 9, 6)});
    auto saving = store.saveBundle(bundle("b", 1, 9, 6), false);
    api.next("updateBundle").reply(bundle("b", 1, 9, 7, "From the save"));
    api.next("listBundles").reply(bundlesReply({bundle("b", 1, 9, 8, "From the list")}));
    // The result is the bundle from the update reply, not from the list reload.
    EXPECT_EQ(await(std::move(saving)).label(), "From the save");
    // The list holds the copy from the reload that follows the save.
    EXPECT_EQ((*store.bundles())[0].label(), "From the list");
}

TEST_F(CatalogStoreTest, UploadLogoSendsTheChannelVersionAndTheBytesAndPutsTheChannelInPlace)
{
    load({channel("a", "", 0, 12)});
    // The store's copy at version 12 is the channel passed in.
    auto uploading = store.uploadLogo((*store.channels())[0], cv1::LOGO_VARIANT_WHITE, "image/png",
                                      QByteArray("\x89PNG", 4));
    FakeCall& call = api.next("uploadLogo");
    const auto& header = call.requestAs<cv1::UploadLogoRequest>().header();
    EXPECT_EQ(header.channel_id(), "a");
    EXPECT_EQ(header.variant(), cv1::LOGO_VARIANT_WHITE);
    EXPECT_EQ(header.mime_type(), "image/png");
    EXPECT_EQ(header.expected_channel_version(), 12);
    // The image bytes travel as a payload apart from the request header.
    EXPECT_EQ(call.payload(), QByteArray("\x89PNG", 4));
    cv1::UploadLogoResponse reply;
    *reply.mutable_channel() = channel("a", "", 0, 13);
    reply.mutable_channel()->add_logos()->set_asset_id("asset-1");
    call.reply(reply);
    EXPECT_EQ(await(std::move(uploading)).version(), 13);
    // The returned channel is put in place with its new logo entry.
    EXPECT_EQ((*store.channels())[0].logos_size(), 1);
}

// --- reading -------------------------------------------------------------------

struct FilterCase {
    const char* name;
    std::vector<ChannelFilterChange> changes;
    QStringList expected;
};

class ChannelFilterTest : public CatalogStoreTest, public ::testing::WithParamInterface<FilterCase> {
protected:
    // A channel with a bundle, carriage class, display name and short name, all of which the
    // filters can test.
    static cv1::Channel listed(const char* id, const char* bundleId, cv1::CarriageClass carriage,
                               const char* name, const char* shortName)
    {
        cv1::Channel c = channel(id, bundleId, 0, 1, name);
        c.mutable_profile()->set_carriage_class(carriage);
        c.mutable_profile()->set_short_name(shortName);
        return c;
    }
};

TEST_P(ChannelFilterTest, KeepsTheChannelsThatPassEveryFilterInListOrder)
{
    const FilterCase& c = GetParam();
    load({listed("ch-001", "b1", cv1::CARRIAGE_CLASS_PAY, "Kapamilya Gold", "kgold"),
          listed("ch-002", "", cv1::CARRIAGE_CLASS_FREE, "Ñino TV", "nino"),
          listed("CH-News", "b2", cv1::CARRIAGE_CLASS_MUST_CARRY, "Balita", "BAL"),
          listed("ch-004", "b1", cv1::CARRIAGE_CLASS_FREE, "Extra", "")});
    // Changes are applied in turn, each on top of the filters left by the one before.
    for (const ChannelFilterChange& change : c.changes)
        store.setFilters(change);
    // Each `setFilters` call notifies once, even when it leaves the answer unchanged.
    EXPECT_EQ(notifications, int(c.changes.size())) << "every setFilters notifies";
    QStringList ids;
    for (const cv1::Channel* channel : store.filtered())
        ids.append(qs(channel->id()));
    EXPECT_EQ(ids, c.expected);
}

// A field a change leaves out keeps its earlier value, while an explicit `std::nullopt` clears it.
// Text is trimmed and matched regardless of case against the id, display name and short name. For
// example, "ch-n" matches "CH-News", and "ch-00" matches "ch-001", "ch-002" and "ch-004" but not
// "CH-News".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelFilterTest,
    ::testing::Values(
        FilterCase{"NoFilter", {}, {"ch-001", "ch-002", "CH-News", "ch-004"}},
        FilterCase{"TrimmedCapitalsMatchTheDisplayName", {{.text = "  GOLD "}}, {"ch-001"}},
        FilterCase{"ShortName", {{.text = "KGO"}}, {"ch-001"}},
        FilterCase{"IdInLowerCase", {{.text = "ch-n"}}, {"CH-News"}},
        FilterCase{"NonAsciiCapitals", {{.text = "ÑINO"}}, {"ch-002"}},
        FilterCase{"NoMatch", {{.text = "zzz"}}, {}},
        FilterCase{"UnbundledOnly", {{.unbundledOnly = true}}, {"ch-002"}},
        FilterCase{"Carriage", {{.carriage = cv1::CARRIAGE_CLASS_FREE}}, {"ch-002", "ch-004"}},
        FilterCase{"Bundle", {{.bundle = "b1"}}, {"ch-001", "ch-004"}},
        FilterCase{"UnbundledOnlyAndABundleLeaveNothing", {{.unbundledOnly = true, .bundle = "b1"}}, {}},
        FilterCase{"TextAloneKeepsCarriageAndBundle",
                   {{.carriage = cv1::CARRIAGE_CLASS_FREE, .bundle = "b1"}, {.text = "ext"}},
                   {"ch-004"}},
        FilterCase{"PassingNoCarriageClearsIt",
                   {{.carriage = cv1::CARRIAGE_CLASS_PAY}, {.carriage = std::nullopt}},
                   {"ch-001", "ch-002", "CH-News", "ch-004"}},
        FilterCase{"PassingNoBundleClearsItAndKeepsTheText",
                   {{.text = "ch-00", .bundle = "b1"}, {.bundle = std::nullopt}},
                   {"ch-001", "ch-002", "ch-004"}},
        FilterCase{"TheScreensClearAll",
                   {{.text = "x", .unbundledOnly = true, .carriage = cv1::CARRIAGE_CLASS_FREE, .bundle = "b2"},
                    {.text = "", .unbundledOnly = false, .carriage = std::nullopt, .bundle = std::nullopt}},
                   {"ch-001", "ch-002", "CH-News", "ch-004"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CatalogStoreTest, FiltersSurviveReloads)
{
    // Only "a" is in b1 before the reload.
    load({channel("a", "b1"), channel("c")});
    store.setFilters({.bundle = "b1"});
    auto running = store.reloadObjectType("channel");
    api.next("listChannels").reply(channelsReply({channel("a", "b1"), channel("d", "b1"), channel("e")}));
    await(std::move(running));
    // The bundle filter outlives the reload, so "a" and "d" of the new list are kept and "e" is
    // not.
    EXPECT_EQ(store.filtered().size(), 2u);
}

struct FreeNumberCase {
    const char* name;
    cv1::Bundle bundle;
    // Numbers held by channels, which alternate between bundle "elsewhere" and no bundle.
    std::vector<int> held; // by channels of any bundle
    std::optional<qint64> expected;
};

class NextFreeLcnTest : public CatalogStoreTest, public ::testing::WithParamInterface<FreeNumberCase> {};

TEST_P(NextFreeLcnTest, FindsTheLowestNumberOfTheRangeThatNoChannelHolds)
{
    const FreeNumberCase& c = GetParam();
    std::vector<cv1::Channel> channels;
    int i = 0;
    for (int lcn : c.held) {
        const std::string id = "c" + std::to_string(i++);
        // `i` is already incremented here, so c0 goes to "elsewhere", c1 to no bundle, and so on.
        channels.push_back(channel(id.c_str(), i % 2 ? "elsewhere" : "", lcn));
    }
    load(channels);
    EXPECT_EQ(store.nextFreeLcn(c.bundle), c.expected);
}

// An end of 0 leaves the range open: with 500, 501 and 0 held it answers 502. A range whose end
// comes before its start has no free number.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextFreeLcnTest,
    ::testing::Values(FreeNumberCase{"EmptyCatalogue", bundle("b", 100, 199), {}, 100},
                      FreeNumberCase{"SkipsHeldNumbersOfAnyBundle", bundle("b", 100, 199), {100, 101, 103}, 102},
                      FreeNumberCase{"FullClosedRange", bundle("b", 101, 103), {101, 102, 103, 5}, std::nullopt},
                      FreeNumberCase{"LastNumberOfTheRange", bundle("b", 101, 103), {101, 102}, 103},
                      FreeNumberCase{"OpenRangeLooksPastItsStart", bundle("b", 500, 0), {500, 501, 0}, 502},
                      FreeNumberCase{"NumbersOutsideTheRangeDoNotCount", bundle("b", 200, 299),
                                     {100, 300, 200}, 201},
                      FreeNumberCase{"RangeEndingBeforeItsStart", bundle("b", 10, 5), {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CatalogStoreTest, HoldersAreUnknownUntilCountedAndZeroForAPackageTheServerDoesNotList)
{
    // Before any usage load, no package has a holder count.
    EXPECT_FALSE(store.holdersOf("p1"));

    // A failed usage load still records usage, with a note, but gives no counts.
    auto failing = store.loadUsage();
    api.next("getPackageUsage").fail(grpc::StatusCode::UNAVAILABLE);
    await(std::move(failing));
    ASSERT_TRUE(store.usage());
    EXPECT_EQ(store.usage()->note(), "device counts unavailable");
    EXPECT_FALSE(store.holdersOf("p1"));
    EXPECT_FALSE(store.error()) << "the counts' failure is not a catalogue failure";
    // The failed usage load notifies once.
    EXPECT_EQ(notifications, 1);

    cv1::GetPackageUsageResponse usage;
    usage.set_usage_known(true);
    auto* holders = usage.add_packages();
    holders->set_package_id("p1");
    holders->set_active(12);
    auto loading = store.loadUsage();
    api.next("getPackageUsage").reply(usage);
    await(std::move(loading));
    EXPECT_EQ(store.holdersOf("p1")->active(), 12);
    // Once usage is known, a package the server does not list has a record with its own id and all
    // counts zero.
    const auto none = store.holdersOf("p2");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->package_id(), "p2");
    EXPECT_EQ(none->active() + none->suspended() + none->dormant(), 0);
}

TEST_F(CatalogStoreTest, LookupsFindTheFirstObjectWithTheId)
{
    // Two channels share the id "a"; the lookup returns the first, with LCN 1.
    load({channel("a", "", 1), channel("a", "", 2)}, {bundle("b", 1, 9)}, {package("p")});
    EXPECT_EQ(store.channelById("a")->lcn(), 1);
    EXPECT_FALSE(store.channelById("zz"));
    EXPECT_EQ(store.bundleById("b")->lcn_end(), 9);
    EXPECT_TRUE(store.packageById("p"));
    // Each lookup searches only its own list, so the bundle id "b" finds no package.
    EXPECT_FALSE(store.packageById("b"));
}

TEST_F(CatalogStoreTest, PlansAndRangeChecksSeeTheStoredLists)
{
    load({channel("a", "b", 101), channel("c", "b", 103), channel("x", "o", 150, 1, "Xtra")},
         {bundle("b", 100, 199, 1, "Base"), bundle("o", 300, 399, 1, "Films")});
    // Compacting moves a from 101 to 100 and c from 103 to 101, in list order.
    EXPECT_EQ(store.planFor(bundle("b", 100, 199)).compact(),
              (QList<LcnChange>{{"a", 100}, {"c", 101}}));
    // Moving to 250–350 overlaps the 300–399 range of "Films".
    EXPECT_EQ(store.checkRange(bundle("b", 100, 199), 250, 350, true).problem(), RangeProblem::overlap);
    // A check of the current range reports it as unchanged.
    EXPECT_EQ(store.checkRange(bundle("b", 100, 199), 100, 199, true).unchanged(), true);
}

// The checks go through what the store worked out from an earlier list; a
// channel put in place (the list edited where it lies) or a reloaded list
// must be seen by the very next check.
TEST_F(CatalogStoreTest, RangeChecksFollowAChannelPutInPlaceAndAReloadedList)
{
    load({channel("a", "b", 101), channel("c", "b", 103), channel("u", "", 201)}, {bundle("b", 100, 199)});
    const auto movedUp = [&] { return store.checkRange(bundle("b", 100, 199), 200, 299, true); };
    // With the bundle moved up by 100, a would go from 101 to 201, a number held by u.
    EXPECT_EQ(movedUp().problem(), RangeProblem::collision) << "a would land on the 201 of u";

    // Index 2 is u, and assigning it to an empty bundle with number 0 frees 201.
    auto assigning = store.assign((*store.channels())[2], QString(), 0);
    api.next("assignChannel").reply(channel("u", "", 0, 2));
    // The check already sees the change before the bundle reload has been answered.
    EXPECT_EQ(movedUp().problem(), RangeProblem::none) << "u has given up 201";
    api.next("listBundles").reply(bundlesReply({bundle("b", 100, 199)}));
    await(std::move(assigning));

    auto reloading = store.reloadObjectType("channel");
    api.next("listChannels").reply(channelsReply({channel("a", "b", 101), channel("c", "b", 103), channel("v", "", 203)}));
    await(std::move(reloading));
    const RangeCheck check = movedUp();
    EXPECT_EQ(check.problem(), RangeProblem::collision) << "c would land on the 203 of v";
    // The message names the number, the holder's id and, since the holder has no bundle, "no
    // bundle".
    EXPECT_EQ(check.message(), "203 is taken by v (no bundle)");
}

TEST_F(CatalogStoreTest, NumberedCountsFollowAChannelPutInPlace)
{
    load({channel("a", "b", 101), channel("z", "b", 0), channel("c", "b", 103), channel("u", "", 201)},
         {bundle("b", 100, 199)});
    // Only channels of the bundle that have a number are counted.
    EXPECT_EQ(store.numberedCount(bundle("b", 100, 199)), 2) << "z has no number";
    EXPECT_EQ(store.numberedCount(bundle("o", 300, 399)), 0);
    auto assigning = store.assign((*store.channels())[2], QString(), 0);
    api.next("assignChannel").reply(channel("c", "", 0, 2));
    // The count drops as soon as the assignment is answered, before the bundle reload.
    EXPECT_EQ(store.numberedCount(bundle("b", 100, 199)), 1) << "c has left";
    api.next("listBundles").reply(bundlesReply({bundle("b", 100, 199)}));
    await(std::move(assigning));
}

// --- lifetime ------------------------------------------------------------------

TEST(CatalogStoreLifetime, AnOperationWhoseStoreWentAwayEndsWithoutTouchingIt)
{
    FakeConsoleApi api;
    auto store = std::make_unique<CatalogStore>(api);
    auto reloading = store->reloadAll();
    auto saving = store->saveProfile(channel("a"), cv1::ChannelProfile());
    // The store is destroyed while the full load and the save are both outstanding.
    store.reset();

    api.next("listChannels").reply();
    api.next("listBundles").reply();
    api.next("listPackages").reply();
    // The load still ends once its calls are answered.
    await(std::move(reloading));
    api.next("updateChannelProfile").reply(channel("a"));
    // The save, although answered by the server, ends as CANCELLED.
    EXPECT_EQ(failureOf(std::move(saving)).code(), grpc::StatusCode::CANCELLED);
    // The four calls are the three lists and the save; no bundle reload or other follow-up was
    // asked for.
    EXPECT_EQ(api.calls().size(), 4u) << "nothing more is asked for a store that is gone";
}

TEST(CatalogStoreLifetime, AStoreThatGoesAwayWhileALongListIsMadeIsNotTouched)
{
    FakeConsoleApi api;
    auto store = std::make_unique<CatalogStore>(api);
    auto reloading = store->reloadObjectType("channel");
    // The long list arrives before the store is destroyed, so it is still being built when the
    // store goes away.
    api.next("listChannels").reply(channelsReply(longChannelList()));
    store.reset();
    // The task must end without using the destroyed store.
    await(std::move(reloading));
}

} // namespace
