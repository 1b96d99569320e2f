#pragma once
// The plain rules of the publishing screens: the user's rights as the views
// take them, what the export button offers, why an export is blocked, who
// may approve a request and what its card offers, and the requests shown.
// The server enforces every rule; the views mirror them so that what they
// offer matches what the server accepts.

#include "console/api/ConsoleApi.h"
#include "console/state/PublishStore.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quillane {

class Permissions;

// The signed-in user as the publish views see them.
struct PublishRights {
    QString username{};     // empty: nobody signed in
    bool mayExport = false; // the owner or engineer role: exports, approves and rejects
    bool isOwner = false;   // reads the user list, to name who can approve
    friend bool operator==(const PublishRights&, const PublishRights&) = default;
};

PublishRights publishRights(const Permissions& permissions, const std::optional<cv1::User>& user);

// The export button.
struct ExportOffer {
    bool requesting = false; // "Request export": the change needs a second person
    bool enabled = false;
    friend bool operator==(const ExportOffer&, const ExportOffer&) = default;
};

ExportOffer exportOffer(bool mayExport, bool accessChanging, bool canExport, int busy);

// Why the catalogue cannot be exported yet ("Validate first." or the
// errors to fix), or none.
std::optional<QString> exportBlock(bool validated, int errorCount);

// Whether any finding of `group` must be acknowledged before an export.
bool needsAcknowledgement(const FindingGroup& group);

// Pending or stale: it can still be decided.
bool isOpen(const cv1::PendingExport& request);

// The requests the approvals section shows, in its order: pending, then
// stale, then every other state, each in the server's order; at most 20.
std::vector<cv1::PendingExport> shownRequests(const std::vector<cv1::PendingExport>& requests);

// Why `username` cannot approve `request`, or none when they may.
std::optional<QString> approveBlocker(const cv1::PendingExport& request, const QString& username, bool mayExport);

// The user names, in list order, of the enabled owners and engineers who
// neither asked for `request` nor are excluded from approving it.
QStringList eligibleApprovers(const cv1::PendingExport& request, const std::vector<cv1::User>& users);

// What a request's card offers the signed-in user.
struct RequestOffer {
    bool toggles = false;           // closed: a Show or Hide button for its impact
    bool showsImpact = false;       // open, or closed and shown
    bool namesApprovers = false;    // pending: the who-can-approve line
    bool decides = false;           // open: the approve row
    std::optional<QString> blocker{}; // open: why the user cannot approve
    bool approve = false;           // "Approve and export" may be pressed
    bool cancel = false;            // the user's own open request: "Cancel request"
    bool cancelEnabled = false;
    bool reject = false;            // the reason field and "Reject"
    friend bool operator==(const RequestOffer&, const RequestOffer&) = default;
};

// `shown`: the user opened the closed card's impact.
RequestOffer requestOffer(const cv1::PendingExport& request, const PublishRights& rights, int busy, bool shown);

// Whether "Reject" may be pressed with `reason` in its field.
bool mayReject(int busy, const QString& reason);

// The who-can-approve line of a pending request.
enum class ApproversLine {
    waiting, // no user list: "Waiting for a second person…"
    named,   // "Can approve: …"
    nobody,  // the list names nobody who may
};

// `users`: the list the section follows, or none.
ApproversLine approversLine(const std::vector<cv1::User>* users, const QStringList& approvers);

} // namespace quillane
