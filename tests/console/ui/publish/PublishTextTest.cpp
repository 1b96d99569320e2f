#include "console/ui/publish/PublishText.h"
#include "console/ui/publish/PublishViews.h"
#include "console/ui/publish/RequestBuilder.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

cv1::PendingExport request(cv1::ExportRequestState state, const char* by, std::vector<std::string> excluded = {})
{
    return exportRequest(state, by, std::move(excluded));
}

TEST(ApproveBlocker, GivesTheFirstRuleThatApplies)
{
    const QString stale = "The catalogue changed after this request, so it cannot be approved. Reject it, or ask "
                          "for a new one.";
    const QString closed = "This request is closed.";
    const QString role = "Only the owner and the engineer role approve an export.";
    const QString own = "You requested this export: a second person must approve it.";
    const QString authored = "You authored one of these changes: a person who did not make them must approve it.";
    struct Case {
        cv1::ExportRequestState state;
        const char* requestedBy;
        std::vector<std::string> excluded;
        bool mayExport;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {cv1::EXPORT_REQUEST_STATE_STALE, "bo", {"ana"}, false, stale},
        {cv1::EXPORT_REQUEST_STATE_APPROVED, "ana", {}, true, closed},
        {cv1::EXPORT_REQUEST_STATE_REJECTED, "bo", {}, true, closed},
        {cv1::EXPORT_REQUEST_STATE_CANCELLED, "bo", {}, true, closed},
        {cv1::EXPORT_REQUEST_STATE_UNSPECIFIED, "bo", {}, true, closed},
        {cv1::EXPORT_REQUEST_STATE_PENDING, "ana", {"ana"}, false, role},
        {cv1::EXPORT_REQUEST_STATE_PENDING, "ana", {"ana"}, true, own},
        {cv1::EXPORT_REQUEST_STATE_PENDING, "bo", {"cy", "ana"}, true, authored},
        {cv1::EXPORT_REQUEST_STATE_PENDING, "bo", {"cy"}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.requestedBy) + " state " + std::to_string(c.state));
        EXPECT_EQ(approveBlocker(request(c.state, c.requestedBy, c.excluded), "ana", c.mayExport), c.expected);
    }
}

cv1::User user(const char* name, std::vector<cv1::Role> roles, bool disabled = false)
{
    cv1::User u;
    u.set_username(name);
    for (cv1::Role role : roles)
        u.add_roles(role);
    u.set_disabled(disabled);
    return u;
}

TEST(EligibleApprovers, EnabledOwnersAndEngineersWhoNeitherAskedNorAuthored)
{
    const std::vector<cv1::User> users{
        user("ana", {cv1::ROLE_OWNER}),                        // the requester
        user("bo", {cv1::ROLE_ENGINEER}),                       // eligible
        user("cy", {cv1::ROLE_ENGINEER}, true),                 // disabled
        user("di", {cv1::ROLE_CATALOGUE, cv1::ROLE_COMMERCIAL}), // no approving role
        user("ed", {cv1::ROLE_OWNER}),                          // excluded
        user("fa", {cv1::ROLE_CATALOGUE, cv1::ROLE_OWNER}),     // eligible
    };
    const auto r = request(cv1::EXPORT_REQUEST_STATE_PENDING, "ana", {"ed"});
    EXPECT_EQ(eligibleApprovers(r, users), QStringList({"bo", "fa"}));
    EXPECT_TRUE(eligibleApprovers(r, {}).isEmpty());
    EXPECT_TRUE(eligibleApprovers(r, {users[0], users[2], users[4]}).isEmpty());
}

TEST(StateLabel, NamesEveryStateAndUnknownForOthers)
{
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_PENDING), "Pending");
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_STALE), "Stale");
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_APPROVED), "Approved");
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_REJECTED), "Rejected");
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_CANCELLED), "Cancelled");
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_UNSPECIFIED), "Unknown");
    EXPECT_EQ(stateLabel(99), "Unknown");
}

TEST(ChannelList, ShowsEightNamesThenACount)
{
    auto names = [](int n) {
        QStringList list;
        for (int i = 1; i <= n; ++i)
            list.append("C" + QString::number(i));
        return list;
    };
    const QString eight = "C1, C2, C3, C4, C5, C6, C7, C8";
    EXPECT_EQ(ImpactView::channelList({}), "");
    EXPECT_EQ(ImpactView::channelList(names(8)), eight);
    EXPECT_EQ(ImpactView::channelList(names(9)), eight + " and 1 more");
    EXPECT_EQ(ImpactView::channelList(names(20)), eight + " and 12 more");
}

TEST(PullCommand, QuotesEveryIdThatIsNotPlain)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"7", "deploy.sh console-pull 7"},
        {"exp-2024.01_a", "deploy.sh console-pull exp-2024.01_a"},
        {"", "deploy.sh console-pull ''"},
        {"a b", "deploy.sh console-pull 'a b'"},
        {"x'y", "deploy.sh console-pull 'x'\\''y'"},
        {"$(id)", "deploy.sh console-pull '$(id)'"},
        {"a;b", "deploy.sh console-pull 'a;b'"},
        {"7; rm -rf ~", "deploy.sh console-pull '7; rm -rf ~'"},
        {"a\nb", "deploy.sh console-pull 'a\nb'"},
        {"é1", "deploy.sh console-pull 'é1'"},
    };
    for (const auto& [id, command] : cases)
        EXPECT_EQ(pullCommand(id), command) << id.toStdString();
}

TEST(ExportsBoxHeight, HoldsOneToTwelveRows)
{
    for (auto [count, height] : std::vector<std::pair<int, int>>{{0, 88}, {1, 88}, {12, 396}, {13, 396}})
        EXPECT_EQ(exportsBoxHeight(count), height) << count;
}

} // namespace
} // namespace quillane::test
