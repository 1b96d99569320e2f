/*
 * Drives PublishStore against the fake console API. A pending call is answered by operation name,
 * which resumes the store's coroutines one step at a time. The tests check the derived values, the
 * busy counter, which failures are recorded, the stale flag, acknowledgement ticks, and the order
 * of calls behind validate, diff, export, request, approve, reject, cancel and refreshAll. The
 * fixture gets store, api and notifications from StoreTest and also records busy() at each change
 * signal. validated() brings the store to a held validation, and a diff if given, then clears the
 * call log and the counters, so each test counts only its own calls.
 */
#include "console/state/PublishStore.h"
#include "console/state/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quillane;
using quillane::test::await;
using quillane::test::FakeCall;
using quillane::test::FakeConsoleApi;

namespace {

using quillane::test::PrintTo;

// The message is made from the code, so "W" gives "W found"; the default empty ackId makes a
// finding with nothing to acknowledge.
cv1::Finding finding(cv1::Severity severity, const char* code, const char* ackId = "")
{
    cv1::Finding f;
    f.set_severity(severity);
    f.set_code(code);
    f.set_ack_id(ackId);
    f.set_message(std::string(code) + " found");
    return f;
}

// ok follows only the count given: a list of error findings with a count of 0 still makes a
// validation that is ok.
cv1::ValidateResponse validation(std::vector<cv1::Finding> findings, int errorCount = 0)
{
    cv1::ValidateResponse v;
    v.set_error_count(errorCount);
    v.set_ok(errorCount == 0);
    for (auto& f : findings)
        *v.add_findings() = f;
    return v;
}

// Access changes are added by count, each with the same code.
cv1::DiffResponse diff(const char* hash, int accessChanges = 0)
{
    cv1::DiffResponse d;
    d.set_diff_hash(hash);
    for (int i = 0; i < accessChanges; ++i)
        d.add_access_changes()->set_code("GAINS_PAY");
    return d;
}

cv1::ExportResponse exportResponse(const char* id)
{
    cv1::ExportResponse response;
    response.mutable_export_()->set_id(id);
    return response;
}

// By default a request is pending and carries an empty diff hash.
cv1::PendingExport request(const char* id, cv1::ExportRequestState state = cv1::EXPORT_REQUEST_STATE_PENDING,
                           const char* hash = "")
{
    cv1::PendingExport r;
    r.set_id(id);
    r.set_state(state);
    r.set_diff_hash(hash);
    return r;
}

// The ids are listed in the order given, which the tests treat as newest first.
cv1::ListExportsResponse exportsReply(std::vector<const char*> ids)
{
    cv1::ListExportsResponse reply;
    for (const char* id : ids)
        reply.add_exports()->set_id(id);
    return reply;
}

cv1::ListExportRequestsResponse requestsReply(std::vector<cv1::PendingExport> requests)
{
    return test::listReply(&cv1::ListExportRequestsResponse::add_requests, std::move(requests));
}

class PublishStoreTest : public test::StoreTest<PublishStore> {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Connected after the base SetUp so the store already exists; busySeen gets the busy value
        // at each notification, so a test can check its range and its last value.
        QObject::connect(&store, &Observable::changed, [this] { busySeen.push_back(store.busy()); });
    }

    // A held validation (and optionally a diff) to start from.
    void validated(cv1::ValidateResponse v, std::optional<cv1::DiffResponse> d = std::nullopt)
    {
        auto running = store.validate();
        api.next("validate").reply(v);
        await(std::move(running));
        if (d) {
            auto loading = store.loadDiff();
            api.next("diff").reply(*d);
            await(std::move(loading));
        }
        // Forgetting the finished calls makes api.operations() and api.count() start from the
        // test's own calls.
        api.forgetFinished();
        notifications = 0;
        busySeen.clear();
    }

    std::vector<int> busySeen;
};

// --- derived values --------------------------------------------------------

TEST_F(PublishStoreTest, WithoutAValidationNothingCanBeExported)
{
    // With no validation held, allAcknowledged holds because there is nothing to tick, yet
    // canExport is false: export needs a held validation.
    EXPECT_EQ(store.errorCount(), 0);
    EXPECT_TRUE(store.ackWarnings().empty());
    EXPECT_TRUE(store.groups().empty());
    EXPECT_TRUE(store.allAcknowledged());
    EXPECT_FALSE(store.canExport());
    EXPECT_EQ(store.reviewedHash(), "");
    EXPECT_FALSE(store.accessChanging());
}

struct ExportGateCase {
    const char* name;
    cv1::ValidateResponse validation;
    QStringList ticked;
    bool canExport;
};

class ExportGateTest : public PublishStoreTest, public ::testing::WithParamInterface<ExportGateCase> {};

TEST_P(ExportGateTest, TheServersErrorCountAndEveryWarningDecide)
{
    const ExportGateCase& c = GetParam();
    // The ids are ticked after validating, because ticks only count for warnings in the held
    // validation.
    validated(c.validation);
    for (const QString& id : c.ticked)
        store.setAcknowledged(id, true);
    EXPECT_EQ(store.canExport(), c.canExport);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportGateTest,
    ::testing::Values(
        ExportGateCase{"Clean", validation({finding(cv1::SEVERITY_WARNING, "W")}), {}, true},
        // The server's count decides, not the findings that look like errors.
        ExportGateCase{"ErrorFindingButCountZero", validation({finding(cv1::SEVERITY_ERROR, "E")}, 0), {}, true},
        ExportGateCase{"CountWithoutFindings", validation({}, 2), {}, false},
        ExportGateCase{"UntickedWarning", validation({finding(cv1::SEVERITY_WARNING, "W", "a1")}), {}, false},
        ExportGateCase{"TickedWarnings",
                       validation({finding(cv1::SEVERITY_WARNING, "W", "a1"), finding(cv1::SEVERITY_ERROR, "E", "a2")}),
                       {"a1", "a2"},
                       true},
        ExportGateCase{"OneOfTwoTicked",
                       validation({finding(cv1::SEVERITY_WARNING, "W", "a1"), finding(cv1::SEVERITY_WARNING, "W", "a2")}),
                       {"a2"},
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PublishStoreTest, AnErrorFindingWithAnAckIdIsAWarningToAcknowledgeToo)
{
    validated(validation({finding(cv1::SEVERITY_ERROR, "E", "e1"), finding(cv1::SEVERITY_WARNING, "W"),
                          finding(cv1::SEVERITY_WARNING, "V", "w1")}));
    QStringList ids;
    // Only findings with an ack id are listed, whatever their severity, in the server's order: the
    // error e1, then w1; "W" has no id and is left out.
    for (const auto& f : store.ackWarnings())
        ids.append(qs(f.ack_id()));
    EXPECT_EQ(ids, (QStringList{"e1", "w1"}));
}

TEST_F(PublishStoreTest, GroupsPutErrorsFirstAndOrderEachPartByCode)
{
    validated(validation({finding(cv1::SEVERITY_WARNING, "B"), finding(cv1::SEVERITY_WARNING, "A"),
                          finding(cv1::SEVERITY_ERROR, "C"), finding(cv1::SEVERITY_ERROR, "A"),
                          finding(cv1::SEVERITY_WARNING, "AB"), finding(cv1::SEVERITY_WARNING, "A"),
                          finding(cv1::Severity(7), "A")}));
    QStringList groups;
    // Each group is written severity:code x size. Errors come first, ordered by code (A, C); the
    // rest follow by code: the two warning A findings as "2:Ax2", then the severity 7 A, then AB,
    // then B.
    for (const FindingGroup& g : store.groups())
        groups.append(QStringLiteral("%1:%2x%3").arg(int(g.severity)).arg(g.code).arg(g.findings.size()));
    // An unlisted severity forms its own group among the non-errors, after
    // the warning group of the same code (the sort keeps first occurrence).
    EXPECT_EQ(groups, (QStringList{"1:Ax1", "1:Cx1", "2:Ax2", "7:Ax1", "2:ABx1", "2:Bx1"}));
}

TEST_F(PublishStoreTest, PendingCountCountsOnlyPendingRequests)
{
    // Only r1 counts; the stale and approved requests are left out.
    auto loading = store.loadRequests();
    api.next("listExportRequests")
        .reply(requestsReply({request("r1"), request("r2", cv1::EXPORT_REQUEST_STATE_STALE),
                              request("r3", cv1::EXPORT_REQUEST_STATE_APPROVED)}));
    await(std::move(loading));
    EXPECT_EQ(store.pendingCount(), 1);
}

// --- busy, error and refreshAll ---------------------------------------------

struct RefreshCase {
    // When set, validateFails and diffFails are the codes those steps fail with; backgroundFails
    // fails both list loads with UNAVAILABLE; errorLeft is the code expected in error() at the
    // end.
    const char* name;
    std::optional<grpc::StatusCode> validateFails;
    std::optional<grpc::StatusCode> diffFails;
    bool backgroundFails;
    std::optional<grpc::StatusCode> errorLeft;
};

class RefreshAllTest : public PublishStoreTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshAllTest, RunsTheFourStepsInOrderAndGivesBusyBack)
{
    const RefreshCase& c = GetParam();
    auto running = store.refreshAll();
    EXPECT_EQ(store.busy(), 2) << "refreshAll counts once and its validation once more";

    auto answer = [&](const char* operation, std::optional<grpc::StatusCode> failure,
                      const google::protobuf::Message& reply) {
        // Exactly one call waits at each step, which proves refreshAll runs validate, diff,
        // listExports and listExportRequests one after another.
        ASSERT_EQ(api.pending().size(), 1u) << "one step at a time";
        FakeCall& call = api.next(operation);
        if (failure)
            call.fail(*failure, QStringLiteral("%1 failed").arg(operation));
        else
            call.reply(reply);
    };
    answer("validate", c.validateFails, validation({}));
    // Nothing was validated before, so a failed validation leaves none held.
    EXPECT_EQ(store.validation().has_value(), !c.validateFails);
    answer("diff", c.diffFails, diff("h1"));
    const std::optional<grpc::StatusCode> background =
        c.backgroundFails ? std::optional(grpc::StatusCode::UNAVAILABLE) : std::nullopt;
    answer("listExports", background, exportsReply({"e1"}));
    answer("listExportRequests", background, requestsReply({request("r1")}));
    await(std::move(running));

    EXPECT_EQ(store.busy(), 0);
    EXPECT_EQ(busySeen.back(), 0);
    // Every notification saw busy within 0 to 2, and the last one saw 0.
    EXPECT_TRUE(std::all_of(busySeen.begin(), busySeen.end(), [](int b) { return b >= 0 && b <= 2; }));
    ASSERT_EQ(store.error().has_value(), c.errorLeft.has_value());
    if (c.errorLeft) {
        // When both steps fail, the diff failed later, so its code is the one left.
        EXPECT_EQ(store.error()->code(), *c.errorLeft);
    }
    // A failed list load keeps the list it had before, here still empty.
    EXPECT_EQ(store.exports()->size(), c.backgroundFails ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshAllTest,
    ::testing::Values(RefreshCase{"AllSucceed", {}, {}, false, {}},
                      // A failed validation stays shown even when the diff succeeds,
                      // or the validate tab would wait for a result that never comes.
                      RefreshCase{"ValidationFails", grpc::StatusCode::INTERNAL, {}, false, grpc::StatusCode::INTERNAL},
                      RefreshCase{"DiffFails", {}, grpc::StatusCode::FAILED_PRECONDITION, false,
                                  grpc::StatusCode::FAILED_PRECONDITION},
                      RefreshCase{"BothFailTheDiffIsShown", grpc::StatusCode::INTERNAL,
                                  grpc::StatusCode::FAILED_PRECONDITION, false, grpc::StatusCode::FAILED_PRECONDITION},
                      // Background loads do not record their failure while refreshAll runs.
                      RefreshCase{"BackgroundLoadsFail", {}, {}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PublishStoreTest, AForegroundFailureIsKeptAndTheNextForegroundCallClearsIt)
{
    auto failing = store.loadDiff();
    // A foreground load counts busy at 1 while it waits.
    EXPECT_EQ(store.busy(), 1);
    api.next("diff").fail(grpc::StatusCode::UNAVAILABLE);
    await(std::move(failing));
    EXPECT_EQ(store.busy(), 0);
    ASSERT_TRUE(store.error());
    // UNAVAILABLE given with no server message is shown as this fixed text, and no diff is held.
    EXPECT_EQ(store.error()->message(), "Cannot reach the server (UNAVAILABLE).");
    EXPECT_FALSE(store.diff());

    auto next = store.validate();
    EXPECT_FALSE(store.error()) << "a foreground call clears the error as it starts";
    api.next("validate").reply(validation({}));
    await(std::move(next));
}

TEST_F(PublishStoreTest, ABackgroundFailureIsShownOnlyWhileNothingRunsInTheForeground)
{
    auto idle = store.loadExports();
    // With nothing in the foreground, a background failure is recorded with the server's own
    // message and one notification.
    api.next("listExports").fail(grpc::StatusCode::PERMISSION_DENIED, "No right");
    await(std::move(idle));
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->message(), "No right");
    EXPECT_EQ(notifications, 1);

    auto foreground = store.loadDiff();
    // loadRequests does not count busy: it stays at 1 from loadDiff.
    auto background = store.loadRequests();
    api.next("listExportRequests").fail(grpc::StatusCode::UNAVAILABLE);
    await(std::move(background));
    EXPECT_FALSE(store.error()) << "dropped: the diff is running";
    EXPECT_EQ(store.busy(), 1);
    api.next("diff").reply(diff("h"));
    await(std::move(foreground));
    EXPECT_FALSE(store.error());
}

TEST_F(PublishStoreTest, BackgroundLoadsKeepTheOldListOnFailure)
{
    auto first = store.loadExports();
    api.next("listExports").reply(exportsReply({"e1", "e2"}));
    await(std::move(first));
    const ExportList held = store.exports();
    auto second = store.loadExports();
    api.next("listExports").fail(grpc::StatusCode::UNAVAILABLE);
    await(std::move(second));
    // The list held before the failed reload is still the one shown.
    EXPECT_EQ(store.exports(), held);
}

// --- stale ---------------------------------------------------------------------

TEST_F(PublishStoreTest, MarkStaleNeedsAValidationAndNotifiesOnlyWhenItChangesSomething)
{
    // With no validation held, markStale changes nothing and does not notify.
    store.markStale();
    EXPECT_FALSE(store.stale());
    EXPECT_EQ(notifications, 0);

    validated(validation({}));
    store.markStale();
    // The second call finds the flag already set, so there is only one notification.
    store.markStale();
    EXPECT_TRUE(store.stale());
    EXPECT_EQ(notifications, 1);

    auto revalidating = store.validate();
    api.next("validate").reply(validation({}));
    await(std::move(revalidating));
    // A fresh validation clears the stale flag.
    EXPECT_FALSE(store.stale());
}

struct RefusalCase {
    const char* name;
    bool viaRequest; // requestExport instead of export
    grpc::StatusCode code;
    bool becomesStale;
    const char* message;
};

class ExportRefusalTest : public PublishStoreTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExportRefusalTest, AConflictMarksTheChecksStaleAndSaysWhatToDo)
{
    const RefusalCase& c = GetParam();
    validated(validation({}), diff("h1"));
    // No captures: the coroutine outlives the lambda object.
    auto exporting = [](PublishStore& s, bool viaRequest) -> QCoro::Task<bool> {
        if (viaRequest)
            co_return (co_await s.requestExport("note")).has_value();
        co_return (co_await s.export_("note")).has_value();
    }(store, c.viaRequest);
    // Both export paths validate afresh first, and the refusal comes on the export call after it.
    api.next("validate").reply(validation({}));
    api.next(c.viaRequest ? "requestExport" : "export").fail(c.code, "The catalogue changed.");
    // A refusal gives an empty result, not an exception.
    EXPECT_FALSE(await(std::move(exporting)));
    // Only ABORTED marks the checks stale and adds the hint to press Validate; other codes keep
    // the server's message as it is.
    EXPECT_EQ(store.stale(), c.becomesStale);
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->code(), c.code);
    EXPECT_EQ(store.error()->message(), c.message);
    // After a refused export the store reloads neither list.
    EXPECT_EQ(api.count("listExports") + api.count("listExportRequests"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefusalTest,
    ::testing::Values(
        RefusalCase{"ExportConflict", false, grpc::StatusCode::ABORTED, true,
                    "The catalogue changed. Press Validate to load the new change set."},
        RefusalCase{"ExportPrecondition", false, grpc::StatusCode::FAILED_PRECONDITION, false,
                    "The catalogue changed."},
        RefusalCase{"RequestConflict", true, grpc::StatusCode::ABORTED, true,
                    "The catalogue changed. Press Validate to load the new change set."},
        RefusalCase{"RequestNoRight", true, grpc::StatusCode::PERMISSION_DENIED, false, "The catalogue changed."}),
    [](const auto& info) { return std::string(info.param.name); });

// --- acknowledgements --------------------------------------------------------

TEST_F(PublishStoreTest, TicksSurviveARevalidationForTheWarningsThatComeBack)
{
    validated(validation({finding(cv1::SEVERITY_WARNING, "W", "a1"), finding(cv1::SEVERITY_WARNING, "W", "a2")}));
    // acknowledgeAll ticks every ack id with one notification.
    store.acknowledgeAll(true);
    EXPECT_EQ(notifications, 1) << "once for all";
    EXPECT_EQ(store.acknowledged(), (QStringList{"a1", "a2"}));

    auto again = store.validate();
    api.next("validate").reply(validation({finding(cv1::SEVERITY_WARNING, "W", "a2"),
                                           finding(cv1::SEVERITY_WARNING, "W", "a3")}));
    await(std::move(again));
    // A revalidation keeps ticks only for ids still listed: a1 is dropped, a2 stays and the new a3
    // is unticked.
    EXPECT_EQ(store.acknowledged(), QStringList{"a2"});
    EXPECT_FALSE(store.isAcknowledged("a1"));

    auto back = store.validate();
    api.next("validate").reply(validation({finding(cv1::SEVERITY_WARNING, "W", "a1")}));
    await(std::move(back));
    EXPECT_FALSE(store.isAcknowledged("a1")) << "a dropped tick does not come back by itself";

    store.setAcknowledged("a1", true);
    // acknowledgeAll(false) clears every tick, including one set by hand.
    store.acknowledgeAll(false);
    EXPECT_TRUE(store.acknowledged().isEmpty());
}

TEST_F(PublishStoreTest, AFailedValidationKeepsThePreviousOneAndItsTicks)
{
    validated(validation({finding(cv1::SEVERITY_WARNING, "W", "a1")}));
    store.setAcknowledged("a1", true);
    auto failing = store.validate();
    api.next("validate").fail(grpc::StatusCode::UNAVAILABLE);
    await(std::move(failing));
    // The failed validation leaves the previous one held, along with its tick on a1.
    ASSERT_TRUE(store.validation());
    EXPECT_EQ(store.validation()->findings_size(), 1);
    EXPECT_TRUE(store.isAcknowledged("a1"));
}

// --- export --------------------------------------------------------------------

TEST_F(PublishStoreTest, ExportValidatesAfreshSendsTheReviewedHashAndTicksAndReloads)
{
    // Ticks go in the order of the warnings, twice for an id listed twice;
    // a tick for a warning that is not listed is not sent.
    validated(validation({finding(cv1::SEVERITY_WARNING, "W", "a2"), finding(cv1::SEVERITY_WARNING, "W", "a1")}));
    store.setAcknowledged("a1", true);
    store.setAcknowledged("a2", true);
    // A tick for an id the validation does not list is kept by the store but not sent with the
    // export.
    store.setAcknowledged("stray", true);

    auto exporting = store.export_("Weekly");
    api.next("validate").reply(validation({finding(cv1::SEVERITY_WARNING, "W", "a2"),
                                           finding(cv1::SEVERITY_WARNING, "W", "a1"),
                                           finding(cv1::SEVERITY_WARNING, "X", "a2")}));
    // No diff was held, so the export loads one to get the hash it sends.
    api.next("diff").reply(diff("hash-1")); // no diff was held
    // The request is read while the call is still pending, before its reply.
    const auto& sent = api.next("export").requestAs<cv1::ExportRequest>();
    EXPECT_EQ(sent.note(), "Weekly");
    EXPECT_EQ(sent.expected_diff_hash(), "hash-1");
    QStringList acknowledged;
    for (const std::string& id : sent.acknowledged_warning_ids())
        acknowledged.append(qs(id));
    EXPECT_EQ(acknowledged, (QStringList{"a2", "a1", "a2"}));
    api.next("export").reply(exportResponse("x-1"));
    api.next("listExports").reply(exportsReply({"x-1", "x-0"}));
    // After the export the store reloads the exports and then the diff, so reviewedHash becomes
    // the new hash.
    api.next("diff").reply(diff("hash-2"));
    const auto made = await(std::move(exporting));

    ASSERT_TRUE(made);
    EXPECT_EQ(made->id(), "x-1");
    EXPECT_EQ(api.operations(), (QStringList{"validate", "diff", "export", "listExports", "diff"}));
    EXPECT_EQ(store.exports()->size(), 2u);
    EXPECT_EQ(store.reviewedHash(), "hash-2");
    EXPECT_EQ(store.busy(), 0);
    EXPECT_TRUE(store.isAcknowledged("a1")) << "an export does not clear the ticks";
}

TEST_F(PublishStoreTest, ExportIsRefusedLocallyWhenTheNewValidationBlocks)
{
    validated(validation({}), diff("h"));
    auto exporting = store.export_("note");
    // A new validation with an error count of 1 stops the export in the store: no export call is
    // made, and errorCount shows the new count.
    api.next("validate").reply(validation({finding(cv1::SEVERITY_ERROR, "E")}, 1));
    EXPECT_FALSE(await(std::move(exporting)));
    EXPECT_EQ(api.count("export"), 0);
    EXPECT_EQ(store.errorCount(), 1);

    auto requesting = store.requestExport("note");
    // A warning that was never ticked blocks the request the same way.
    api.next("validate").reply(validation({finding(cv1::SEVERITY_WARNING, "W", "new")}));
    EXPECT_FALSE(await(std::move(requesting))) << "a new warning is not ticked yet";
    EXPECT_EQ(api.count("requestExport"), 0);
}

TEST_F(PublishStoreTest, AFailedValidationBeforeAnExportFallsBackOnThePreviousOne)
{
    validated(validation({}), diff("h"));
    auto exporting = store.export_("note");
    // The failed validation falls back on the clean one held before and its diff hash "h", so the
    // export goes ahead.
    api.next("validate").fail(grpc::StatusCode::UNAVAILABLE);
    api.next("export").reply(exportResponse("x"));
    api.next("listExports").reply();
    api.next("diff").reply(diff("h2"));
    EXPECT_TRUE(await(std::move(exporting)));
}

// A failed reload after a successful export must not hide the export.
TEST_F(PublishStoreTest, WhenTheReloadAfterAnExportFailsTheNewExportIsShownBeforeTheFailureIsRaised)
{
    validated(validation({}), diff("h"));
    std::optional<std::string> shownBeforeFailure;
    auto exporting = store.export_("note");
    api.next("validate").reply(validation({}));
    api.next("export").reply(exportResponse("x-9"));
    const int before = notifications;
    // Connected after the export's reply, so it sees only the notifications that follow it.
    QObject::connect(&store, &Observable::changed, [&] {
        if (store.lastExport())
            shownBeforeFailure = store.lastExport()->id();
    });
    api.next("listExports").fail(grpc::StatusCode::UNAVAILABLE);
    // The store tells of the new export before the failed reload is raised.
    EXPECT_GT(notifications, before);
    EXPECT_EQ(shownBeforeFailure, "x-9");
    try {
        await(std::move(exporting));
        ADD_FAILURE() << "the failed reload is raised";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), grpc::StatusCode::UNAVAILABLE);
    }
    // The reload's failure comes back through await as an ApiError and is not stored in error().
    EXPECT_FALSE(store.error()) << "the reload's failure is raised, not recorded";
}

// A list asked for before the export (a change event's reload) may land
// while the store reloads the list after it: whenever the store tells of
// the new export, its list holds it already, newest first.
TEST_F(PublishStoreTest, TheNewExportIsToldOfOnlyOnceTheExportListHoldsIt)
{
    struct Case {
        const char* name;
        bool approve;
        const char* made;
        const char* before;
    };
    for (const Case c : {Case{"a direct export", false, "x-2", "x-1"}, Case{"an approval", true, "x-3", "x-2"}}) {
        SCOPED_TRACE(c.name);
        // validated() runs once per case and clears the counters and the call log each time.
        validated(validation({}), diff("h"));
        std::vector<std::string> firstListed; // at each notification that tells of the new export
        const QMetaObject::Connection watching = QObject::connect(&store, &Observable::changed, [&] {
            if (store.lastExport() && store.lastExport()->id() == c.made)
                firstListed.push_back(store.exports()->empty() ? "" : store.exports()->front().id());
        });
        // This load is asked for before the export, so its older list may land after the export is
        // answered.
        auto earlier = store.loadExports();
        auto made = c.approve ? store.approve(request("r-1")) : store.export_("note");
        if (!c.approve)
            api.next("validate").reply(validation({}));
        api.next(c.approve ? "approveExportRequest" : "export").reply(exportResponse(c.made));
        // The reply without the new export must not be shown while lastExport names it.
        api.next("listExports").reply(exportsReply({c.before})); // asked for before the export
        await(std::move(earlier));
        api.next("listExports").reply(exportsReply({c.made, c.before}));
        if (c.approve)
            api.next("listExportRequests").reply(requestsReply({request("r-1", cv1::EXPORT_REQUEST_STATE_APPROVED)}));
        api.next("diff").reply(diff("after"));
        const auto exported = await(std::move(made));
        // The lambda holds c and firstListed by reference, and both end with this pass of the
        // loop, so it is disconnected first.
        QObject::disconnect(watching);
        ASSERT_TRUE(exported);
        EXPECT_EQ(store.exports()->front().id(), c.made);
        ASSERT_FALSE(firstListed.empty());
        for (const std::string& first : firstListed)
            EXPECT_EQ(first, c.made) << "the export was shown beside a history without it";
    }
}

TEST_F(PublishStoreTest, RequestExportSendsTheReviewedHashAndReloadsTheRequests)
{
    validated(validation({finding(cv1::SEVERITY_WARNING, "W", "a1")}), diff("rev"));
    store.setAcknowledged("a1", true);
    // requestExport validates afresh but, with a diff held, sends its hash "rev" without loading a
    // new one.
    auto requesting = store.requestExport("Please");
    api.next("validate").reply(validation({finding(cv1::SEVERITY_WARNING, "W", "a1")}));
    const auto& sent = api.next("requestExport").requestAs<cv1::RequestExportRequest>();
    EXPECT_EQ(sent.expected_diff_hash(), "rev");
    EXPECT_EQ(sent.note(), "Please");
    ASSERT_EQ(sent.acknowledged_warning_ids_size(), 1);
    EXPECT_EQ(sent.acknowledged_warning_ids(0), "a1");
    api.next("requestExport").reply(request("r-1"));
    api.next("listExportRequests").reply(requestsReply({request("r-1")}));
    const auto created = await(std::move(requesting));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id(), "r-1");
    EXPECT_EQ(store.pendingCount(), 1);
    // A request makes no export, so lastExport stays unset.
    EXPECT_FALSE(store.lastExport());
}

// --- approvals -----------------------------------------------------------------

TEST_F(PublishStoreTest, ApproveSendsTheRequestsOwnHashAndReloadsExportsRequestsAndDiff)
{
    validated(validation({}), diff("mine"));
    // An approval sends the request's own hash "theirs", not the store's "mine", and runs no
    // validation first.
    auto approving = store.approve(request("r-1", cv1::EXPORT_REQUEST_STATE_PENDING, "theirs"));
    const auto& sent = api.next("approveExportRequest").requestAs<cv1::ApproveExportRequestRequest>();
    EXPECT_EQ(sent.id(), "r-1");
    EXPECT_EQ(sent.expected_diff_hash(), "theirs");
    api.next("approveExportRequest").reply(exportResponse("x-5"));
    api.next("listExports").reply(exportsReply({"x-5"}));
    api.next("listExportRequests").reply(requestsReply({request("r-1", cv1::EXPORT_REQUEST_STATE_APPROVED)}));
    api.next("diff").reply(diff("after"));
    const auto made = await(std::move(approving));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id(), "x-5");
    EXPECT_EQ(store.lastExport()->id(), "x-5");
    EXPECT_EQ(store.pendingCount(), 0);
    // After an approval the store reloads exports, requests and diff, in that order.
    EXPECT_EQ(api.operations(),
              (QStringList{"approveExportRequest", "listExports", "listExportRequests", "diff"}));
}

TEST_F(PublishStoreTest, ARefusedApprovalReloadsTheRequestsAndKeepsItsError)
{
    auto approving = store.approve(request("r-1"));
    api.next("approveExportRequest").fail(grpc::StatusCode::FAILED_PRECONDITION, "You made these edits.");
    // The refused approval still reloads the requests; that reload's failure does not replace the
    // approval's error.
    api.next("listExportRequests").fail(grpc::StatusCode::UNAVAILABLE);
    EXPECT_FALSE(await(std::move(approving)));
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->message(), "You made these edits.");
    EXPECT_FALSE(store.stale()) << "no stale rule for approvals";
}

TEST_F(PublishStoreTest, WhenTheReloadAfterAnApprovalFailsTheNewExportIsShownBeforeTheFailureIsRaised)
{
    auto approving = store.approve(request("r-1"));
    api.next("approveExportRequest").reply(exportResponse("x-7"));
    api.next("listExports").reply(exportsReply({"x-7"}));
    const int before = notifications;
    api.next("listExportRequests").fail(grpc::StatusCode::UNAVAILABLE);
    // The store tells of the new export after the exports load, before the failed request reload
    // is raised.
    EXPECT_GT(notifications, before);
    EXPECT_EQ(store.exports()->size(), 1u);
    EXPECT_THROW(await(std::move(approving)), ApiError);
    EXPECT_EQ(store.lastExport()->id(), "x-7");
}

struct DecisionCase {
    const char* name;
    bool cancel;
    bool serverAccepts;
};

class DecisionTest : public PublishStoreTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTest, ReloadsTheRequestsWhateverTheServerSaid)
{
    const DecisionCase& c = GetParam();
    auto deciding = c.cancel ? store.cancel(request("r-1")) : store.reject(request("r-1"), "Too soon");
    FakeCall& call = api.next(c.cancel ? "cancelExportRequest" : "rejectExportRequest");
    if (!c.cancel) {
        // Only a rejection carries a reason.
        EXPECT_EQ(call.requestAs<cv1::RejectExportRequestRequest>().reason(), "Too soon");
    }
    if (c.serverAccepts)
        call.reply(request("r-1", cv1::EXPORT_REQUEST_STATE_REJECTED));
    else
        call.fail(grpc::StatusCode::FAILED_PRECONDITION, "Already decided.");
    // The requests are reloaded whether the server accepted or refused.
    api.next("listExportRequests").reply(requestsReply({request("r-1", cv1::EXPORT_REQUEST_STATE_REJECTED)}));
    EXPECT_EQ(await(std::move(deciding)), c.serverAccepts);
    EXPECT_EQ(store.pendingCount(), 0);
    // error() is recorded only when the server refused.
    EXPECT_EQ(store.error().has_value(), !c.serverAccepts);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecisionTest,
                         ::testing::Values(DecisionCase{"RejectAccepted", false, true},
                                           DecisionCase{"RejectRefused", false, false},
                                           DecisionCase{"CancelAccepted", true, true},
                                           DecisionCase{"CancelRefused", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PublishStoreLifetime, AnOperationWhoseStoreWentAwayGivesNone)
{
    FakeConsoleApi api;
    auto store = std::make_unique<PublishStore>(api);
    auto refreshing = store->refreshAll();
    auto approving = store->approve(request("r"));
    // The store goes while refreshAll waits on validate and approve waits on its call.
    store.reset();
    api.next("validate").reply(validation({}));
    api.next("approveExportRequest").reply(exportResponse("x"));
    await(std::move(refreshing));
    EXPECT_FALSE(await(std::move(approving)));
    // Answering both resumes coroutines that find the store gone: approve gives an empty result
    // and refreshAll makes no further call, so only two calls were ever made.
    EXPECT_EQ(api.calls().size(), 2u);
}

} // namespace
