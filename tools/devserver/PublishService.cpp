// The publish service: validation, the diff, direct exports, and export
// requests that a second person approves. Owners and engineers export and
// approve; an approver is neither the requester nor anyone who edited the
// pending changes (nor an account one of them created).

#include "rpc/RpcMethods.h"
#include "tools/devserver/Publishing.h"
#include "tools/devserver/Services.h"

#include "velmora/console/v1/services.grpc.pb.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace quillane::devserver {

namespace {

using Status = grpc::Status;
using Code = grpc::StatusCode;
using Access = Core::Access;
namespace paths = rpc::console;

// Returned with ABORTED whenever the diff hash a client sent no longer matches the live diff, both
// on direct export and on approval.
constexpr const char* changedText =
    "The catalogue changed after the diff you reviewed.";

// Formats one integer into a 32-byte buffer, where snprintf truncates anything longer. The short
// patterns used here fit: "req-%04d" with 7 gives "req-0007".
std::string numbered(const char* pattern, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

// The checks an export and an export request share.
Status checkReleaseRules(const cv1::ValidateResponse& validation, const cv1::DiffResponse& diff,
                         const google::protobuf::RepeatedPtrField<std::string>& acknowledged,
                         const std::string& expectedHash)
{
    // Checked first, because if the catalogue moved since the client's diff, the error and warning
    // checks below would judge a different change set from the one the client reviewed.
    if (expectedHash != diff.diff_hash())
        return refuse(Code::ABORTED, changedText);
    if (validation.error_count() > 0)
        return refuse(Code::FAILED_PRECONDITION, "Export is blocked: " + std::to_string(validation.error_count())
                                                     + " errors. Fix them on the Validate tab.");
    // A set of the acknowledged ids for lookup, in which duplicates collapse. A finding with an
    // empty ack_id needs no acknowledgement, so only findings that name one are checked, and the
    // first unticked one is reported.
    const std::set<std::string> ticked(acknowledged.begin(), acknowledged.end());
    for (const cv1::Finding& finding : validation.findings()) {
        if (!finding.ack_id().empty() && !ticked.count(finding.ack_id()))
            return refuse(Code::FAILED_PRECONDITION, "Acknowledge every warning that needs it first: "
                                                         + finding.message());
    }
    return Status::OK;
}

class PublishService final : public cv1::PublishService::Service {
public:
    explicit PublishService(Core& core) : m_core(core) {}

    Status Validate(grpc::ServerContext* context, const cv1::ValidateRequest*, cv1::ValidateResponse* reply) override
    {
        // Validation and diff are recomputed from the live state on every call and never cached.
        return m_core.serve(context, paths::validate.path, Access::catalogue, [&](Caller&) {
            *reply = validationOf(m_core.state);
            return Status::OK;
        });
    }

    Status Diff(grpc::ServerContext* context, const cv1::DiffRequest*, cv1::DiffResponse* reply) override
    {
        return m_core.serve(context, paths::diff.path, Access::catalogue, [&](Caller&) {
            *reply = diffOf(m_core.state);
            return Status::OK;
        });
    }

    Status Export(grpc::ServerContext* context, const cv1::ExportRequest* request, cv1::ExportResponse* reply) override
    {
        return m_core.serve(context, paths::export_.path, Access::catalogue, [&](Caller& caller) {
            cv1::ValidateResponse validation;
            cv1::DiffResponse diff;
            // Fills validation and diff from the live state, so the objects that passed the checks
            // are the same ones the export is built from.
            if (Status checked = checkRelease(caller, request->acknowledged_warning_ids(),
                                              request->expected_diff_hash(), validation, diff);
                !checked.ok())
                return checked;
            // Export refuses change sets with access changes, and RequestExport refuses those
            // without, so each change set has exactly one route to publication.
            if (!diff.access_changes().empty())
                return refuse(Code::FAILED_PRECONDITION,
                              "This change alters what subscribers can watch: a second person must approve it. "
                              "Request the export instead.");
            exportNow(caller, request->note(), validation, *reply);
            return Status::OK;
        });
    }

    Status ListExports(grpc::ServerContext* context, const cv1::ListExportsRequest*,
                       cv1::ListExportsResponse* reply) override
    {
        // Exports are appended in creation order, so walking in reverse lists them newest first.
        return m_core.serve(context, paths::listExports.path, Access::catalogue, [&](Caller&) {
            // Newest first.
            for (auto it = m_core.state.exports.rbegin(); it != m_core.state.exports.rend(); ++it)
                *reply->add_exports() = *it;
            return Status::OK;
        });
    }

    Status RequestExport(grpc::ServerContext* context, const cv1::RequestExportRequest* request,
                         cv1::PendingExport* reply) override
    {
        return m_core.serve(context, paths::requestExport.path, Access::catalogue, [&](Caller& caller) {
            State& state = m_core.state;
            cv1::ValidateResponse validation;
            cv1::DiffResponse diff;
            if (Status checked = checkRelease(caller, request->acknowledged_warning_ids(),
                                              request->expected_diff_hash(), validation, diff);
                !checked.ok())
                return checked;
            if (diff.access_changes().empty())
                return refuse(Code::FAILED_PRECONDITION,
                              "This change does not alter what subscribers can watch: export it directly.");
            cv1::PendingExport pending;
            // The counter's current value names this request and the counter then advances: with
            // nextRequestNumber at 7, this request is req-0007 and the next one is req-0008.
            pending.set_id(numbered("req-%04d", state.nextRequestNumber++));
            // This stored hash pins the change set. An approver must send the same hash, and the
            // live diff must still produce it.
            pending.set_diff_hash(diff.diff_hash());
            pending.set_requested_by(caller.username);
            *pending.mutable_requested_at() = timestampOf(m_core.now());
            *pending.mutable_impact() = diff.impact();
            *pending.mutable_access_changes() = diff.access_changes();
            pending.set_state(cv1::EXPORT_REQUEST_STATE_PENDING);
            pending.set_note(request->note());
            *pending.mutable_acknowledged_warning_ids() = request->acknowledged_warning_ids();
            // The exclusions are computed now and stored with the request, and approval checks
            // this stored list rather than recomputing it.
            for (const std::string& name : excludedApprovers(caller.username))
                pending.add_excluded_approvers(name);
            // A null before-object records this as a creation in the change log.
            m_core.recordChange(caller, "export_request.create", objectType::exportRequest, pending.id(), nullptr,
                                &pending, 0, cv1::CHANGE_EVENT_KIND_CREATED);
            state.requests.push_back(pending);
            *reply = pending;
            return Status::OK;
        });
    }

    Status ListExportRequests(grpc::ServerContext* context, const cv1::ListExportRequestsRequest*,
                              cv1::ListExportRequestsResponse* reply) override
    {
        return m_core.serve(context, paths::listExportRequests.path, Access::catalogue, [&](Caller&) {
            // Requests are appended in order, so the reverse walk lists them newest first.
            for (auto it = m_core.state.requests.rbegin(); it != m_core.state.requests.rend(); ++it)
                *reply->add_requests() = *it;
            return Status::OK;
        });
    }

    Status ApproveExportRequest(grpc::ServerContext* context, const cv1::ApproveExportRequestRequest* request,
                                cv1::ExportResponse* reply) override
    {
        return decide(context, paths::approveExportRequest.path, request->id(), [&](Caller& caller,
                                                                                  cv1::PendingExport& pending) {
            // Stale requests get their own message; every other non-pending state gets the generic
            // closed message. Both state checks run before the rights check.
            if (pending.state() == cv1::EXPORT_REQUEST_STATE_STALE)
                return refuse(Code::FAILED_PRECONDITION,
                              "The catalogue changed after this request, so it cannot be approved.");
            if (pending.state() != cv1::EXPORT_REQUEST_STATE_PENDING)
                return refuse(Code::FAILED_PRECONDITION, "This request is closed.");
            if (!caller.rights.exportRelease())
                return refuse(Code::PERMISSION_DENIED, "Only the owner and the engineer role approve an export.");
            // The requester is also in the excluded list, but this check comes first so the
            // requester sees the more specific message.
            if (pending.requested_by() == caller.username)
                return refuse(Code::PERMISSION_DENIED, "You requested this export: a second person must approve it.");
            const auto& excluded = pending.excluded_approvers();
            if (std::find(excluded.begin(), excluded.end(), caller.username) != excluded.end())
                return refuse(Code::PERMISSION_DENIED,
                              "You authored one of these changes: a person who did not make them must approve it.");
            // Two hash checks. The client must name the request's change set, and the live
            // catalogue must still produce it; either mismatch returns ABORTED.
            if (request->expected_diff_hash() != pending.diff_hash())
                return refuse(Code::ABORTED, "This is not the change set of the request.");
            const cv1::ValidateResponse validation = validationOf(m_core.state);
            const cv1::DiffResponse diff = diffOf(m_core.state);
            if (diff.diff_hash() != pending.diff_hash())
                return refuse(Code::ABORTED, changedText);
            // Reruns the release rules with the acknowledgements stored at request time. The hash
            // part passes, having just been compared, so this rechecks errors and required
            // warnings against the current validation.
            if (Status checked =
                    checkReleaseRules(validation, diff, pending.acknowledged_warning_ids(), pending.diff_hash());
                !checked.ok())
                return checked;
            // pending is decide's copy. exportNow passes this id so markRequestsStale spares it,
            // and decide then writes this copy back over the stored one.
            pending.set_state(cv1::EXPORT_REQUEST_STATE_APPROVED);
            exportNow(caller, pending.note(), validation, *reply, pending.id());
            // Links the request to the export that exportNow just created.
            pending.set_export_id(reply->export_().id());
            return Status::OK;
        });
    }

    Status RejectExportRequest(grpc::ServerContext* context, const cv1::RejectExportRequestRequest* request,
                               cv1::PendingExport* reply) override
    {
        return decide(context, paths::rejectExportRequest.path, request->id(),
                      [&](Caller& caller, cv1::PendingExport& pending) {
                          // open accepts stale requests too, so a stale request can still be
                          // rejected or cancelled, though not approved.
                          if (!open(pending))
                              return refuse(Code::FAILED_PRECONDITION, "This request is closed.");
                          if (!caller.rights.exportRelease())
                              return refuse(Code::PERMISSION_DENIED,
                                            "Only the owner and the engineer role decide on an export.");
                          // A requester cannot reject their own request. The refusal points them
                          // to cancel, which records who closed it the same way.
                          if (pending.requested_by() == caller.username)
                              return refuse(Code::FAILED_PRECONDITION,
                                            "This is your own request: cancel it instead.");
                          // The reason is checked only after the state and rights checks, so those
                          // refusals come first.
                          if (request->reason().empty())
                              return refuse(Code::INVALID_ARGUMENT, "Give a reason for rejecting.");
                          pending.set_state(cv1::EXPORT_REQUEST_STATE_REJECTED);
                          pending.set_decision_reason(request->reason());
                          return Status::OK;
                      },
                      reply);
    }

    Status CancelExportRequest(grpc::ServerContext* context, const cv1::CancelExportRequestRequest* request,
                               cv1::PendingExport* reply) override
    {
        return decide(context, paths::cancelExportRequest.path, request->id(),
                      [&](Caller& caller, cv1::PendingExport& pending) {
                          if (!open(pending))
                              return refuse(Code::FAILED_PRECONDITION, "This request is closed.");
                          // No role check here: the requester may cancel whatever rights they hold
                          // now.
                          if (pending.requested_by() != caller.username)
                              return refuse(Code::PERMISSION_DENIED, "Only the requester cancels a request.");
                          pending.set_state(cv1::EXPORT_REQUEST_STATE_CANCELLED);
                          return Status::OK;
                      },
                      reply);
    }

private:
    // What an export and an export request both need: the right, then the
    // checks of the release against the live catalogue (whose validation
    // and diff are left in `validation` and `diff`).
    Status checkRelease(const Caller& caller, const google::protobuf::RepeatedPtrField<std::string>& acknowledged,
                        const std::string& expectedHash, cv1::ValidateResponse& validation,
                        cv1::DiffResponse& diff) const
    {
        // The right is checked before the validation and diff are computed, so a refused caller
        // leaves both outputs untouched.
        if (!caller.rights.exportRelease())
            return refuse(Code::PERMISSION_DENIED, "Only the owner and the engineer role export.");
        validation = validationOf(m_core.state);
        diff = diffOf(m_core.state);
        return checkReleaseRules(validation, diff, acknowledged, expectedHash);
    }

    static bool open(const cv1::PendingExport& pending)
    {
        return pending.state() == cv1::EXPORT_REQUEST_STATE_PENDING
            || pending.state() == cv1::EXPORT_REQUEST_STATE_STALE;
    }

    // A decision on one request; `body` changes it; `decided` receives the
    // request as decided.
    Status decide(grpc::ServerContext* context, const char* path, const std::string& id,
                  const std::function<Status(Caller&, cv1::PendingExport&)>& body,
                  cv1::PendingExport* decided = nullptr)
    {
        // Runs inside the core's serve wrapper, so lookup, body and write-back all happen in one
        // served call.
        return m_core.serve(context, path, Access::catalogue, [&](Caller& caller) {
            auto& requests = m_core.state.requests;
            const auto it = std::find_if(requests.begin(), requests.end(),
                                         [&](const cv1::PendingExport& r) { return r.id() == id; });
            if (it == requests.end())
                return refuse(Code::NOT_FOUND, "No export request " + id + ".");
            // Snapshot of the stored request, used as the before-object of the change record.
            const cv1::PendingExport before = *it;
            // Work on a copy: a refused decision changes nothing.
            cv1::PendingExport pending = *it;
            // The body may call exportNow, which appends to state.requests' neighbours and can
            // change stored requests. That is why the request is looked up again before the copy
            // is written back.
            Status status = body(caller, pending);
            if (!status.ok())
                return status;
            pending.set_decided_by(caller.username);
            *pending.mutable_decided_at() = timestampOf(m_core.now());
            // The export may have made other requests stale; find ours again.
            const auto again = std::find_if(requests.begin(), requests.end(),
                                            [&](const cv1::PendingExport& r) { return r.id() == id; });
            *again = pending;
            // The action name follows the final state: APPROVED maps to approve, REJECTED to
            // reject, and any other state, here CANCELLED, to cancel.
            const std::string action = pending.state() == cv1::EXPORT_REQUEST_STATE_APPROVED ? "export_request.approve"
                : pending.state() == cv1::EXPORT_REQUEST_STATE_REJECTED                      ? "export_request.reject"
                                                                                              : "export_request.cancel";
            // The audit entry carries both the snapshot and the decided request, so the change log
            // shows the state transition.
            m_core.recordChange(caller, action, objectType::exportRequest, id, &before, &pending, 0,
                                cv1::CHANGE_EVENT_KIND_UPDATED);
            // Approve passes no pointer, because its reply is the ExportResponse that exportNow
            // fills.
            if (decided)
                *decided = pending;
            return Status::OK;
        });
    }

    // Who may not approve a request of `requester` now: the requester, the
    // editors of the pending changes, and accounts those editors created.
    std::vector<std::string> excludedApprovers(const std::string& requester) const
    {
        // Starts from everyone who edited since the last export, since exportNow clears this set.
        std::set<std::string> excluded = m_core.state.editors;
        excluded.insert(requester);
        for (const auto& [name, account] : m_core.state.accounts) {
            // An account whose creator is one of those editors is excluded too. If editor X
            // created account Y, Y cannot approve. Accounts with an empty createdBy are skipped.
            if (!account.createdBy.empty() && m_core.state.editors.count(account.createdBy))
                excluded.insert(name);
        }
        // The set makes the returned names sorted and free of duplicates.
        return {excluded.begin(), excluded.end()};
    }

    // Publishes the live catalogue: a new export, the new baseline, and
    // every pending request but the one `approving` made stale.
    void exportNow(const Caller& caller, const std::string& note, const cv1::ValidateResponse& validation,
                   cv1::ExportResponse& reply, const std::string& approving = {})
    {
        State& state = m_core.state;
        cv1::Export& done = *reply.mutable_export_();
        // Post-increment as for requests: with nextExportNumber at 4, this export is exp-0004.
        done.set_id(numbered("exp-%04d", state.nextExportNumber++));
        *done.mutable_created_at() = timestampOf(m_core.now());
        done.set_created_by(caller.username);
        // The archive path is derived from the export id.
        done.set_path("/srv/quillane/exports/" + done.id() + ".tar.gz");
        done.set_note(note);
        // Counts are taken from the live catalogue being published, not from the baseline it
        // replaces.
        done.set_channel_count(int(state.live.channels.size()));
        done.set_bundle_count(int(state.live.bundles.size()));
        done.set_package_count(int(state.live.packages.size()));
        // Both callers reach here only after the release checks rule out errors, so only warnings
        // are copied into the reply.
        for (const cv1::Finding& finding : validation.findings()) {
            if (finding.severity() == cv1::SEVERITY_WARNING)
                *reply.add_findings() = finding;
        }
        state.exports.push_back(done);
        // With the baseline now equal to live, the next diff is empty. Clearing editors means
        // later requests exclude only people who edit after this export.
        state.baseline = state.live;
        state.baselineAt = m_core.now();
        state.editors.clear();
        m_core.recordChange(caller, "export.create", objectType::exportType, done.id(), nullptr, &done, 0,
                            cv1::CHANGE_EVENT_KIND_CREATED);
        // Runs after the export is recorded. A direct export passes an empty id here.
        m_core.markRequestsStale(caller, approving);
    }

    Core& m_core;
};

} // namespace

// Returns the service bound to core, which it keeps by reference; core must outlive it.
std::unique_ptr<grpc::Service> makePublishService(Core& core)
{
    return std::make_unique<PublishService>(core);
}

} // namespace quillane::devserver
