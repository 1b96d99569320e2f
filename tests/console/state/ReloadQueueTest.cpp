// Reloads of one list never overlap: a request made while a load runs
// waits for one follow-up load that starts when the running one ends, and
// every request made meanwhile shares it.

#include "console/state/AuditStore.h"
#include "console/state/CatalogStore.h"
#include "console/state/PublishStore.h"
#include "console/state/StoreTestSupport.h"
#include "console/state/UsersStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace quillane;
using quillane::test::await;
using quillane::test::FakeCall;
using quillane::test::FakeConsoleApi;

namespace {

using quillane::test::PrintTo;

// The stores of one session on one fake.
struct Stores {
    FakeConsoleApi api;
    CatalogStore catalog{api};
    PublishStore publish{api};
    AuditStore audit{api};
    UsersStore users{api};
};

// Answers a list call with one object named `tag`.
void answer(FakeCall& call, const std::string& tag)
{
    const QString& op = call.operation();
    if (op == "listChannels") {
        cv1::ListChannelsResponse r;
        r.add_channels()->set_id(tag);
        call.reply(r);
    } else if (op == "listBundles") {
        cv1::ListBundlesResponse r;
        r.add_bundles()->set_id(tag);
        call.reply(r);
    } else if (op == "listPackages") {
        cv1::ListPackagesResponse r;
        r.add_packages()->set_id(tag);
        call.reply(r);
    } else if (op == "listExports") {
        cv1::ListExportsResponse r;
        r.add_exports()->set_id(tag);
        call.reply(r);
    } else if (op == "listExportRequests") {
        cv1::ListExportRequestsResponse r;
        r.add_requests()->set_id(tag);
        call.reply(r);
    } else if (op == "listUsers") {
        cv1::ListUsersResponse r;
        r.add_users()->set_username(tag);
        call.reply(r);
    } else if (op == "listAudit") {
        cv1::ListAuditResponse r;
        r.add_entries()->set_object_id(tag);
        call.reply(r);
    } else {
        call.reply();
    }
}

// Answers, with empty replies, the calls of every other operation until
// none is pending (the channel loads that follow a bundle load).
void answerOthers(FakeConsoleApi& api, const QString& operation)
{
    for (bool answered = true; answered;) {
        answered = false;
        for (FakeCall* call : api.pending()) {
            if (call->operation() != operation) {
                call->reply();
                answered = true;
            }
        }
    }
}

template <class List, class Key>
std::string firstOf(const List& list, Key key)
{
    return list->empty() ? std::string() : (list->front().*key)();
}

struct ListCase {
    const char* name;
    const char* operation;
    std::function<QCoro::Task<>(Stores&)> request;
    // The name of the one object the store's list holds; "" when empty.
    std::function<std::string(Stores&)> held;
    std::function<bool(Stores&)> failed;
    // The audit trail shows only the answer of the latest reload (its
    // filters may have changed); the other lists show every newer answer.
    bool showsEarlierAnswers = true;
};

const ListCase listCases[] = {
    {"channels", "listChannels", [](Stores& s) { return s.catalog.reloadObjectType("channel"); },
     [](Stores& s) { return firstOf(s.catalog.channels(), &cv1::Channel::id); },
     [](Stores& s) { return s.catalog.error().has_value(); }},
    {"bundles", "listBundles", [](Stores& s) { return s.catalog.reloadObjectType("bundle"); },
     [](Stores& s) { return firstOf(s.catalog.bundles(), &cv1::Bundle::id); },
     [](Stores& s) { return s.catalog.error().has_value(); }},
    {"packages", "listPackages", [](Stores& s) { return s.catalog.reloadObjectType("package"); },
     [](Stores& s) { return firstOf(s.catalog.packages(), &cv1::PackageTemplate::id); },
     [](Stores& s) { return s.catalog.error().has_value(); }},
    {"exports", "listExports", [](Stores& s) { return s.publish.loadExports(); },
     [](Stores& s) { return firstOf(s.publish.exports(), &cv1::Export::id); },
     [](Stores& s) { return s.publish.error().has_value(); }},
    {"export requests", "listExportRequests", [](Stores& s) { return s.publish.loadRequests(); },
     [](Stores& s) { return firstOf(s.publish.requests(), &cv1::PendingExport::id); },
     [](Stores& s) { return s.publish.error().has_value(); }},
    {"users", "listUsers", [](Stores& s) { return s.users.reload(); },
     [](Stores& s) { return firstOf(s.users.users(), &cv1::User::username); },
     [](Stores& s) { return s.users.error().has_value(); }},
    {"audit", "listAudit", [](Stores& s) { return s.audit.reload(); },
     [](Stores& s) { return firstOf(s.audit.entries(), &cv1::AuditEntry::object_id); },
     [](Stores& s) { return s.audit.error().has_value(); }, false},
};

class ReloadQueueTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ReloadQueueTest, RequestsWhileALoadRunsShareOneFollowUpThatStartsAfterIt)
{
    const ListCase& c = GetParam();
    Stores s;
    auto first = c.request(s);
    ASSERT_EQ(s.api.count(c.operation), 1);
    std::vector<QCoro::Task<>> later;
    for (int i = 0; i < 4; ++i)
        later.push_back(c.request(s));
    EXPECT_EQ(s.api.count(c.operation), 1) << "no second load while one runs";

    answer(s.api.next(c.operation), "first");
    answerOthers(s.api, c.operation);
    await(std::move(first));
    EXPECT_EQ(c.held(s), c.showsEarlierAnswers ? "first" : "");
    EXPECT_EQ(s.api.count(c.operation), 2) << "one follow-up for the four";

    answer(s.api.next(c.operation), "follow-up");
    answerOthers(s.api, c.operation);
    for (QCoro::Task<>& task : later)
        await(std::move(task));
    EXPECT_EQ(s.api.count(c.operation), 2);
    EXPECT_EQ(c.held(s), "follow-up") << "the list was requested after the last request";
    EXPECT_TRUE(s.api.pending().empty());
}

TEST_P(ReloadQueueTest, AFailedFollowUpKeepsItsErrorAndTheListItFollowed)
{
    const ListCase& c = GetParam();
    Stores s;
    auto first = c.request(s);
    auto second = c.request(s);
    answer(s.api.next(c.operation), "first");
    answerOthers(s.api, c.operation);
    await(std::move(first));

    s.api.next(c.operation).fail(grpc::StatusCode::UNAVAILABLE);
    answerOthers(s.api, c.operation);
    await(std::move(second));
    EXPECT_TRUE(c.failed(s));
    EXPECT_EQ(c.held(s), c.showsEarlierAnswers ? "first" : "") << "not rolled back";
}

TEST_P(ReloadQueueTest, StoresDestroyedWhileLoadingLeaveNoRequestWaiting)
{
    const ListCase& c = GetParam();
    auto s = std::make_unique<Stores>();
    auto first = c.request(*s);
    auto second = c.request(*s);
    // The stores go first, then the fake, which fails the open call: the
    // load ends, and the follow-up is never started.
    s.reset();
    await(std::move(first));
    await(std::move(second));
}

INSTANTIATE_TEST_SUITE_P(Lists, ReloadQueueTest, ::testing::ValuesIn(listCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
