/*
 * Checks the publish decision functions on plain values: who may approve, reject or cancel an
 * export request, which users may approve, which requests are listed and in what order, and what
 * the export control offers. Each test is a table of inputs with the expected message, flag set or
 * list. The acting user is "ana" wherever a name is needed, and requests come from exportRequest
 * with a state, a requester and an optional exclusion list.
 */
#include "console/ui/publish/PublishRules.h"

#include "console/state/Permissions.h"
#include "console/ui/publish/RequestBuilder.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

// The excluded names, passed on to exportRequest, are the users that the blocker tests treat as
// authors of the changes.
cv1::PendingExport request(cv1::ExportRequestState state, const char* by, std::vector<std::string> excluded = {})
{
    return exportRequest(state, by, std::move(excluded));
}

// The rules are tried in a fixed order. Stale wins even for a user without rights. Any other state
// that is not pending, including unspecified, gives "closed". Then comes the role check, then "you
// requested it", then "you authored it". With none applying the result is nullopt. In the sixth
// case ana asked and is excluded, yet lacking rights is reported first.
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
        // The acting user is always "ana", so only the requester and the exclusion list vary which
        // personal rule applies.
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

// Only bo and fa remain. Each is enabled, holds the owner or engineer role, is not the requester,
// and is not excluded. They come out in input order.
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
    // A list holding only the requester, a disabled engineer and an excluded owner yields nobody.
    EXPECT_TRUE(eligibleApprovers(r, {users[0], users[2], users[4]}).isEmpty());
}

TEST(PublishRights, TakeTheUserNameAndTheExportAndOwnerRights)
{
    cv1::User ana;
    ana.set_username("ana");
    struct Case {
        const char* name;
        Permissions permissions;
        std::optional<cv1::User> user;
        PublishRights expected;
    };
    // With no user the rights are the default value. An owner or an engineer may export, and only
    // an owner counts as owner.
    const Case cases[] = {
        {"nobody signed in", Permissions(), std::nullopt, {}},
        {"owner", Permissions{cv1::ROLE_OWNER}, ana, {.username = "ana", .mayExport = true, .isOwner = true}},
        {"engineer", Permissions{cv1::ROLE_ENGINEER}, ana, {.username = "ana", .mayExport = true, .isOwner = false}},
        {"catalogue and commercial", Permissions{cv1::ROLE_CATALOGUE, cv1::ROLE_COMMERCIAL}, ana,
         {.username = "ana", .mayExport = false, .isOwner = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(publishRights(c.permissions, c.user), c.expected);
    }
}

TEST(ExportOffer, RequestsWhenAccessChangesAndIsEnabledOnlyForAnIdleRightfulExportableCatalogue)
{
    struct Case {
        bool mayExport, accessChanging, canExport;
        int busy;
        ExportOffer expected;
    };
    // requesting follows accessChanging alone. enabled needs mayExport, canExport and busy equal
    // to zero all at once.
    const Case cases[] = {
        {true, false, true, 0, {.requesting = false, .enabled = true}},
        {true, true, true, 0, {.requesting = true, .enabled = true}},
        {false, true, true, 0, {.requesting = true, .enabled = false}},  // the label follows the change all the same
        {false, false, true, 0, {.requesting = false, .enabled = false}},
        {true, false, false, 0, {.requesting = false, .enabled = false}}, // errors or unticked warnings
        {true, true, true, 1, {.requesting = true, .enabled = false}},   // something runs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mayExport << c.accessChanging << c.canExport << " busy " << c.busy);
        EXPECT_EQ(exportOffer(c.mayExport, c.accessChanging, c.canExport, c.busy), c.expected);
    }
}

TEST(ExportBlock, AsksForAValidationThenForTheErrorsToBeFixed)
{
    // Without a validation the block is "Validate first.", whatever the error count. After one, a
    // nonzero count names the errors, and zero leaves nothing blocking.
    EXPECT_EQ(exportBlock(false, 0), "Validate first.");
    EXPECT_EQ(exportBlock(false, 4), "Validate first.");
    EXPECT_EQ(exportBlock(true, 3), "Export is blocked: 3 errors. Fix them on the Validate tab.");
    EXPECT_EQ(exportBlock(true, 0), std::nullopt);
}

TEST(NeedsAcknowledgement, WhenAnyFindingCarriesAnAckId)
{
    FindingGroup group;
    // An empty group, or findings without an ack id, need no acknowledgement. One ack id on any
    // finding is enough.
    EXPECT_FALSE(needsAcknowledgement(group));
    group.findings.resize(3);
    EXPECT_FALSE(needsAcknowledgement(group));
    group.findings[2].set_ack_id("a1");
    EXPECT_TRUE(needsAcknowledgement(group));
}

TEST(ShownRequests, PendingThenStaleThenTheRestInServerOrderAtMostTwenty)
{
    std::vector<cv1::PendingExport> requests;
    const auto add = [&](const std::string& id, cv1::ExportRequestState state) {
        cv1::PendingExport r = exportRequest(state, "bo");
        r.set_id(id);
        requests.push_back(r);
    };
    add("done", cv1::EXPORT_REQUEST_STATE_APPROVED);
    add("old1", cv1::EXPORT_REQUEST_STATE_STALE);
    add("new1", cv1::EXPORT_REQUEST_STATE_PENDING);
    // An unknown state value, 99, is grouped with the closed requests and keeps its server
    // position there.
    add("odd", cv1::ExportRequestState(99));
    add("old2", cv1::EXPORT_REQUEST_STATE_STALE);
    add("new2", cv1::EXPORT_REQUEST_STATE_PENDING);
    auto ids = [](const std::vector<cv1::PendingExport>& list) {
        QStringList out;
        for (const auto& r : list)
            out.append(QString::fromStdString(r.id()));
        return out;
    };
    // Pending requests come first in server order, then stale ones, then all the rest in server
    // order.
    EXPECT_EQ(ids(shownRequests(requests)), QStringList({"new1", "new2", "old1", "old2", "done", "odd"}));

    for (int i = 0; i < 20; ++i)
        add("late" + std::to_string(i), cv1::EXPORT_REQUEST_STATE_PENDING);
    // There are now 22 pending requests. The first twenty are new1, new2 and late0 to late17, so
    // no stale or closed request fits.
    const QStringList shown = ids(shownRequests(requests));
    ASSERT_EQ(shown.size(), 20);
    EXPECT_EQ(shown.first(), "new1");
    EXPECT_EQ(shown.last(), "late17") << "the pending ones fill the twenty";
    // Stale counts as open. Approved and the unknown state 99 do not.
    EXPECT_TRUE(isOpen(requests[1]));
    EXPECT_FALSE(isOpen(requests[0]));
    EXPECT_FALSE(isOpen(requests[3]));
}

TEST(RequestOffer, FollowsStateOwnershipRightsAndBusy)
{
    const PublishRights engineer{.username = "ana", .mayExport = true, .isOwner = false};
    const PublishRights viewer{.username = "ana", .mayExport = false, .isOwner = false};
    const QString own = "You requested this export: a second person must approve it.";
    struct Case {
        const char* name;
        cv1::ExportRequestState state;
        const char* by;
        PublishRights rights;
        int busy;
        bool shown;
        RequestOffer expected;
    };
    // While busy, approve turns off but reject stays. Your own pending request offers cancel
    // instead of approve or reject, and cancel is enabled only when idle. A viewer gets the role
    // blocker and no buttons. A stale request has no approver line but may still be rejected. A
    // closed request only toggles, and shows its impact only while shown.
    const Case cases[] = {
        {"another's pending, idle", cv1::EXPORT_REQUEST_STATE_PENDING, "bo", engineer, 0, false,
         {.showsImpact = true, .namesApprovers = true, .decides = true, .approve = true, .reject = true}},
        {"another's pending, busy", cv1::EXPORT_REQUEST_STATE_PENDING, "bo", engineer, 1, false,
         {.showsImpact = true, .namesApprovers = true, .decides = true, .approve = false, .reject = true}},
        {"own pending", cv1::EXPORT_REQUEST_STATE_PENDING, "ana", engineer, 0, false,
         {.showsImpact = true, .namesApprovers = true, .decides = true, .blocker = own, .cancel = true,
          .cancelEnabled = true}},
        {"own pending, busy", cv1::EXPORT_REQUEST_STATE_PENDING, "ana", engineer, 2, false,
         {.showsImpact = true, .namesApprovers = true, .decides = true, .blocker = own, .cancel = true}},
        {"pending, for a viewer", cv1::EXPORT_REQUEST_STATE_PENDING, "bo", viewer, 0, false,
         {.showsImpact = true, .namesApprovers = true, .decides = true,
          .blocker = "Only the owner and the engineer role approve an export."}},
        {"stale", cv1::EXPORT_REQUEST_STATE_STALE, "bo", engineer, 0, false,
         {.showsImpact = true, .decides = true,
          .blocker = "The catalogue changed after this request, so it cannot be approved. Reject it, or ask for a "
                     "new one.",
          .reject = true}},
        {"closed", cv1::EXPORT_REQUEST_STATE_REJECTED, "ana", engineer, 0, false, {.toggles = true}},
        {"closed and shown", cv1::EXPORT_REQUEST_STATE_APPROVED, "bo", engineer, 0, true,
         {.toggles = true, .showsImpact = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RequestOffer offer = requestOffer(exportRequest(c.state, c.by), c.rights, c.busy, c.shown);
        // Fields are compared one by one, so a failure names the exact flag that differs.
        EXPECT_EQ(offer.toggles, c.expected.toggles);
        EXPECT_EQ(offer.showsImpact, c.expected.showsImpact);
        EXPECT_EQ(offer.namesApprovers, c.expected.namesApprovers);
        EXPECT_EQ(offer.decides, c.expected.decides);
        EXPECT_EQ(offer.blocker, c.expected.blocker);
        EXPECT_EQ(offer.approve, c.expected.approve);
        EXPECT_EQ(offer.cancel, c.expected.cancel);
        EXPECT_EQ(offer.cancelEnabled, c.expected.cancelEnabled);
        EXPECT_EQ(offer.reject, c.expected.reject);
    }
}

TEST(MayReject, WithAReasonOtherThanBlanksWhileIdle)
{
    struct Case {
        int busy;
        const char* reason;
        bool expected;
    };
    // The reason counts only after surrounding blanks and tabs are trimmed. Any busy count above
    // zero refuses a rejection even with a reason.
    const Case cases[] = {{0, "outdated", true}, {0, " outdated ", true}, {0, "", false},
                          {0, "  \t ", false},   {1, "outdated", false}};
    for (const Case& c : cases)
        EXPECT_EQ(mayReject(c.busy, c.reason), c.expected) << c.busy << " '" << c.reason << "'";
}

TEST(ApproversLine, WaitsWithoutAListNamesTheEligibleOrSaysNobody)
{
    const std::vector<cv1::User> none;
    // Two default users make the list non-empty. Their contents do not matter here, because the
    // eligible names are passed separately.
    const std::vector<cv1::User> some(2);
    // A missing list or an empty one both wait. A non-empty list gives "named" when someone is
    // eligible and "nobody" otherwise.
    EXPECT_EQ(approversLine(nullptr, {}), ApproversLine::waiting);
    EXPECT_EQ(approversLine(&none, {}), ApproversLine::waiting) << "an empty or failed list";
    EXPECT_EQ(approversLine(&some, {"bo"}), ApproversLine::named);
    EXPECT_EQ(approversLine(&some, {}), ApproversLine::nobody);
}

} // namespace
} // namespace quillane::test
