// Publishing: validation, the diff and its hash, direct exports, and export
// requests with a second person's approval.

#include "devserver/ServerFixture.h"

#include <algorithm>

namespace quillane::devserver::test {
namespace {

// Helpers that build publishing requests for a given token. Each one re-reads validation or the
// diff, so it always works on the server's current state.
class PublishingTest : public ServerTest {
protected:
    cv1::ValidateResponse validation(const std::string& token)
    {
        cv1::ValidateResponse reply;
        // A failed call is recorded, and the default reply is returned so callers can still run.
        EXPECT_TRUE(publish->Validate(context(token).get(), {}, &reply).ok());
        return reply;
    }
    cv1::DiffResponse diff(const std::string& token)
    {
        cv1::DiffResponse reply;
        EXPECT_TRUE(publish->Diff(context(token).get(), {}, &reply).ok());
        return reply;
    }
    static std::vector<std::string> ackIds(const cv1::ValidateResponse& validation)
    {
        std::vector<std::string> ids;
        // Only findings with an ack id are collected. These are the ids that Export and
        // RequestExport accept as acknowledged warnings.
        for (const cv1::Finding& finding : validation.findings()) {
            if (!finding.ack_id().empty())
                ids.push_back(finding.ack_id());
        }
        return ids;
    }
    // Gives every channel without a genre one, as `token`.
    void fixErrors(const std::string& token)
    {
        // Only genre_missing findings are fixed. The assertion at the end therefore needs every
        // error in the state to be of that kind; the seed has two.
        const cv1::ValidateResponse checked = validation(token);
        for (const cv1::Finding& finding : checked.findings()) {
            if (finding.code() != "genre_missing")
                continue;
            // For these findings the object id is a channel id, which is read here for its current
            // version.
            const cv1::Channel c = channel(token, finding.object_id());
            cv1::UpdateChannelProfileRequest request;
            request.set_id(c.id());
            request.set_expected_version(c.version());
            *request.mutable_profile() = c.profile();
            request.mutable_profile()->set_genre("urn:tva:metadata:cs:ContentCS:2010:1");
            cv1::Channel reply;
            ASSERT_TRUE(catalog->UpdateChannelProfile(context(token).get(), request, &reply).ok());
        }
        // A failed ASSERT here returns only from this helper, and the calling test goes on.
        ASSERT_EQ(validation(token).error_count(), 0);
    }
    grpc::Status exportAs(const std::string& token, const std::string& hash, bool acknowledge,
                          cv1::ExportResponse* reply = nullptr)
    {
        // The hash comes from the caller, so a test can send a stale or made-up one. With
        // acknowledge set, every ack id from a fresh validation is sent.
        cv1::ExportRequest request;
        request.set_note("Weekend line-up");
        request.set_expected_diff_hash(hash);
        if (acknowledge) {
            for (const std::string& id : ackIds(validation(token)))
                request.add_acknowledged_warning_ids(id);
        }
        // Used when the caller passes no reply, so Export always gets somewhere to write.
        cv1::ExportResponse ignored;
        return publish->Export(context(token).get(), request, reply ? reply : &ignored);
    }
    grpc::Status requestAs(const std::string& token, cv1::PendingExport* reply)
    {
        // Sends the current diff hash and acknowledges every warning, so only the server's request
        // rules can refuse it.
        cv1::RequestExportRequest request;
        request.set_note("Needs a second look");
        request.set_expected_diff_hash(diff(token).diff_hash());
        for (const std::string& id : ackIds(validation(token)))
            request.add_acknowledged_warning_ids(id);
        return publish->RequestExport(context(token).get(), request, reply);
    }
    grpc::Status approveAs(const std::string& token, const cv1::PendingExport& pending, cv1::ExportResponse* reply,
                           const std::string& hash = {})
    {
        cv1::ApproveExportRequestRequest request;
        request.set_id(pending.id());
        // An empty hash means the request's own hash; any other value lets a test send a mismatch.
        request.set_expected_diff_hash(hash.empty() ? pending.diff_hash() : hash);
        return publish->ApproveExportRequest(context(token).get(), request, reply);
    }
    cv1::PendingExport requestNamed(const std::string& token, const std::string& id)
    {
        cv1::ListExportRequestsResponse list;
        EXPECT_TRUE(publish->ListExportRequests(context(token).get(), {}, &list).ok());
        // Searches the full list. If the id is missing, a failure is recorded and a default
        // PendingExport is returned, with the default state.
        for (const cv1::PendingExport& request : list.requests()) {
            if (request.id() == id)
                return request;
        }
        ADD_FAILURE() << "no request " << id;
        return {};
    }
    void renameAs(const std::string& token, const std::string& id, const std::string& name)
    {
        const cv1::Channel c = channel(token, id);
        cv1::UpdateChannelProfileRequest request;
        // Changes only the display name, using the channel's current version.
        request.set_id(id);
        request.set_expected_version(c.version());
        *request.mutable_profile() = c.profile();
        request.mutable_profile()->set_display_name(name);
        cv1::Channel reply;
        ASSERT_TRUE(catalog->UpdateChannelProfile(context(token).get(), request, &reply).ok());
    }
};

bool contains(const google::protobuf::RepeatedPtrField<std::string>& list, const std::string& value)
{
    // Linear search over a repeated string field, used for the excluded-approver lists.
    return std::find(list.begin(), list.end(), value) != list.end();
}

TEST_F(PublishingTest, TheSeedHasSomethingForEveryScreen)
{
    const std::string token = login("vera");
    const cv1::ValidateResponse checked = validation(token);
    // The seed is invalid on purpose: exactly two errors, some warnings, and at least one of them
    // can be acknowledged.
    EXPECT_FALSE(checked.ok());
    EXPECT_EQ(checked.error_count(), 2);
    EXPECT_GT(checked.warning_count(), 0);
    EXPECT_FALSE(ackIds(checked).empty());
    // At least one finding has no object type but does name a catalogue source.
    EXPECT_TRUE(std::any_of(checked.findings().begin(), checked.findings().end(), [](const cv1::Finding& f) {
        return f.object_type().empty() && !f.catalog_source().empty();
    })) << "a finding that names a source, not an object";

    const cv1::DiffResponse pending = diff(token);
    EXPECT_TRUE(pending.has_baseline_at());
    EXPECT_FALSE(pending.changes().empty());
    EXPECT_FALSE(pending.access_changes().empty());
    EXPECT_FALSE(pending.impact().packages().empty());
    // Two diffs of an unchanged state must hash the same, or no reviewed hash could ever match.
    EXPECT_EQ(pending.diff_hash(), diff(token).diff_hash()) << "the same state, the same hash";
    // At least one change is a CHANGED entry that lists the fields it touched.
    const auto changed = std::find_if(pending.changes().begin(), pending.changes().end(), [](const auto& change) {
        return change.kind() == cv1::CHANGE_KIND_CHANGED && !change.fields().empty();
    });
    ASSERT_NE(changed, pending.changes().end());

    const cv1::PendingExport seeded = requestNamed(token, "req-0001");
    EXPECT_EQ(seeded.state(), cv1::EXPORT_REQUEST_STATE_PENDING);
    // The seeded request carries the hash of the current diff, so it was made on the state as
    // seeded.
    EXPECT_EQ(seeded.diff_hash(), pending.diff_hash());
    for (const char* name : {"enzo", "carlo", "mika"})
        EXPECT_TRUE(contains(seeded.excluded_approvers(), name)) << name;
    cv1::ListExportsResponse exports;
    ASSERT_TRUE(publish->ListExports(context(token).get(), {}, &exports).ok());
    // The seed holds three earlier exports; the approval test below expects a fourth.
    EXPECT_EQ(exports.exports_size(), 3);
}

TEST_F(PublishingTest, ExportNeedsTheReviewedHashNoErrorsAndTheAcknowledgements)
{
    const std::string olivia = login("olivia");
    const std::string carlo = login("carlo");
    // A wrong hash gives ABORTED even though the state also has errors, so the hash is checked
    // before the errors.
    EXPECT_EQ(exportAs(olivia, "not-the-hash", true).error_code(), Code::ABORTED);
    EXPECT_EQ(exportAs(olivia, diff(olivia).diff_hash(), true).error_code(), Code::FAILED_PRECONDITION)
        << "blocked by errors";

    // carlo's edits clear the errors, and as a catalogue change they also make the seeded req-0001
    // stale.
    fixErrors(carlo);
    EXPECT_EQ(requestNamed(olivia, "req-0001").state(), cv1::EXPORT_REQUEST_STATE_STALE)
        << "a catalogue change makes a pending request stale";
    // With the errors gone, leaving out the acknowledgements is the next thing that refuses the
    // export.
    EXPECT_EQ(exportAs(olivia, diff(olivia).diff_hash(), false).error_code(), Code::FAILED_PRECONDITION)
        << "warnings not acknowledged";
    // Everything is in order here; only the access changes in the diff still keep olivia from
    // exporting alone.
    const grpc::Status secondPerson = exportAs(olivia, diff(olivia).diff_hash(), true);
    EXPECT_EQ(secondPerson.error_code(), Code::FAILED_PRECONDITION) << "access changes need a second person";
}

TEST_F(PublishingTest, ASecondPersonApproves)
{
    const std::string carlo = login("carlo");
    // The errors are fixed first, so the requests below are not blocked by them.
    fixErrors(carlo);
    const std::string olivia = login("olivia");
    const std::string enzo = login("enzo");
    const std::string mika = login("mika");

    cv1::PendingExport pending;
    ASSERT_TRUE(requestAs(olivia, &pending).ok());
    EXPECT_EQ(pending.state(), cv1::EXPORT_REQUEST_STATE_PENDING);
    EXPECT_EQ(pending.requested_by(), "olivia");
    EXPECT_FALSE(pending.access_changes().empty());
    for (const char* name : {"olivia", "carlo", "mika"})
        EXPECT_TRUE(contains(pending.excluded_approvers(), name)) << name;
    // Of the four signed-in accounts, enzo is the only one not excluded from approving.
    EXPECT_FALSE(contains(pending.excluded_approvers(), "enzo"));

    cv1::ExportResponse exported;
    // Each refusal below fails on one thing: being the requester, lacking the export right, then a
    // hash that does not match.
    EXPECT_EQ(approveAs(olivia, pending, &exported).error_code(), Code::PERMISSION_DENIED) << "the requester";
    EXPECT_EQ(approveAs(mika, pending, &exported).error_code(), Code::PERMISSION_DENIED) << "no export right";
    EXPECT_EQ(approveAs(enzo, pending, &exported, "another-hash").error_code(), Code::ABORTED);
    const grpc::Status approved = approveAs(enzo, pending, &exported);
    ASSERT_TRUE(approved.ok()) << approved.error_message();
    EXPECT_EQ(exported.export_().created_by(), "enzo");
    EXPECT_EQ(exported.export_().note(), "Needs a second look");

    const cv1::PendingExport decided = requestNamed(olivia, pending.id());
    EXPECT_EQ(decided.state(), cv1::EXPORT_REQUEST_STATE_APPROVED);
    EXPECT_EQ(decided.decided_by(), "enzo");
    EXPECT_EQ(decided.export_id(), exported.export_().id());
    // Once approved, the request is closed, and approving it again is refused.
    EXPECT_EQ(approveAs(enzo, pending, &exported).error_code(), Code::FAILED_PRECONDITION) << "closed";

    // The export is the new baseline: nothing is pending any more.
    const cv1::DiffResponse after = diff(olivia);
    // The diff is taken against the new export, so both change lists are empty.
    EXPECT_TRUE(after.changes().empty());
    EXPECT_TRUE(after.access_changes().empty());
    cv1::ListExportsResponse exports;
    ASSERT_TRUE(publish->ListExports(context(olivia).get(), {}, &exports).ok());
    // The three seeded exports plus the one made by the approval.
    ASSERT_EQ(exports.exports_size(), 4);
    EXPECT_EQ(exports.exports(0).id(), exported.export_().id()) << "newest first";

    // A change that alters no access is exported directly.
    renameAs(carlo, "ch-00007", "Plain rename");
    // Renaming ch-00007 gives a diff with no access changes, so olivia's direct export is allowed
    // and recorded as hers.
    cv1::ExportResponse direct;
    const grpc::Status plain = exportAs(olivia, diff(olivia).diff_hash(), true, &direct);
    ASSERT_TRUE(plain.ok()) << plain.error_message();
    EXPECT_EQ(direct.export_().created_by(), "olivia");
}

TEST_F(PublishingTest, StaleRejectedAndCancelledRequests)
{
    const std::string carlo = login("carlo");
    fixErrors(carlo);
    const std::string olivia = login("olivia");
    const std::string enzo = login("enzo");

    cv1::PendingExport first;
    ASSERT_TRUE(requestAs(enzo, &first).ok());
    // Any catalogue change after the request makes it stale.
    renameAs(carlo, "ch-00003", "Changed after the request");
    EXPECT_EQ(requestNamed(olivia, first.id()).state(), cv1::EXPORT_REQUEST_STATE_STALE);
    cv1::ExportResponse exported;
    // A stale request cannot be approved, even by someone allowed to approve.
    EXPECT_EQ(approveAs(olivia, first, &exported).error_code(), Code::FAILED_PRECONDITION);

    cv1::RejectExportRequestRequest reject;
    reject.set_id(first.id());
    cv1::PendingExport rejected;
    // With no reason given, the reject is refused as INVALID_ARGUMENT before anything else is
    // decided.
    EXPECT_EQ(publish->RejectExportRequest(context(olivia).get(), reject, &rejected).error_code(),
              Code::INVALID_ARGUMENT)
        << "a reason is needed";
    reject.set_reason("Out of date");
    // enzo made the request, so enzo may not reject it, even with a reason.
    EXPECT_EQ(publish->RejectExportRequest(context(enzo).get(), reject, &rejected).error_code(),
              Code::FAILED_PRECONDITION)
        << "the requester cancels instead";
    // A stale request can still be rejected by someone else, and the reply records who decided and
    // why.
    ASSERT_TRUE(publish->RejectExportRequest(context(olivia).get(), reject, &rejected).ok());
    EXPECT_EQ(rejected.state(), cv1::EXPORT_REQUEST_STATE_REJECTED);
    EXPECT_EQ(rejected.decided_by(), "olivia");
    EXPECT_EQ(rejected.decision_reason(), "Out of date");

    cv1::PendingExport second;
    ASSERT_TRUE(requestAs(enzo, &second).ok());
    cv1::CancelExportRequestRequest cancel;
    cancel.set_id(second.id());
    cv1::PendingExport cancelled;
    // Only the requester may cancel; olivia is refused.
    EXPECT_EQ(publish->CancelExportRequest(context(olivia).get(), cancel, &cancelled).error_code(),
              Code::PERMISSION_DENIED);
    ASSERT_TRUE(publish->CancelExportRequest(context(enzo).get(), cancel, &cancelled).ok());
    EXPECT_EQ(cancelled.state(), cv1::EXPORT_REQUEST_STATE_CANCELLED);
    // A cancelled request is closed, so a second cancel fails.
    EXPECT_EQ(publish->CancelExportRequest(context(enzo).get(), cancel, &cancelled).error_code(),
              Code::FAILED_PRECONDITION);
}

} // namespace
} // namespace quillane::devserver::test

namespace quillane::devserver::test {
namespace {

TEST_F(PublishingTest, AnAccountCreatedByAnEditorMayNotApprove)
{
    const std::string olivia = login("olivia");
    // These edits make olivia an editor of the catalogue, which matters for the exclusions checked
    // below.
    fixErrors(olivia); // olivia edits the catalogue now
    cv1::CreateUserRequest create;
    create.set_username("nils");
    // nils gets only the engineer role and is created by olivia, who has edited.
    create.add_roles(cv1::ROLE_ENGINEER);
    create.set_password("a-long-enough-password");
    cv1::CreateUserResponse created;
    ASSERT_TRUE(users->CreateUser(context(olivia).get(), create, &created).ok());

    cv1::PendingExport pending;
    ASSERT_TRUE(requestAs(login("enzo"), &pending).ok());
    EXPECT_TRUE(contains(pending.excluded_approvers(), "olivia"));
    // Both olivia, as an editor, and nils, as an account an editor created, are excluded from
    // approving.
    EXPECT_TRUE(contains(pending.excluded_approvers(), "nils"));
    cv1::ExportResponse exported;
    cv1::LoginResponse signedIn;
    ASSERT_TRUE(tryLogin("nils", "a-long-enough-password", "", &signedIn).ok());
    const std::string nils = signedIn.token();
    EXPECT_EQ(approveAs(nils, pending, &exported).error_code(), Code::PERMISSION_DENIED);
    // sofia is the engineer in this test who made no edit, so her approval goes through.
    EXPECT_TRUE(approveAs(login("sofia"), pending, &exported).ok()) << "an engineer who made no edit";
}

} // namespace
} // namespace quillane::devserver::test
