/*
 * Pure rules that the publish views consult. Each function takes plain values from the store, the
 * session or a request and returns a verdict or a text, holding no state and touching no widget.
 * publishRights folds the session into a PublishRights, which requestOffer then reads together
 * with isOpen and approveBlocker to decide what a request's card offers. shownRequests orders and
 * trims the request list, while eligibleApprovers and approversLine decide the who-can-approve
 * line. The store's busy count gates exportOffer.enabled, approve, cancelEnabled and mayReject:
 * any nonzero value turns them off.
 */
#include "console/ui/publish/PublishRules.h"

#include "console/state/Permissions.h"
#include "console/ui/widgets/Format.h"
#include "wire/Text.h"

#include <algorithm>

namespace quillane {

namespace {

// The largest number of requests shownRequests returns; anything past it in the sorted order is
// dropped.
constexpr size_t shownRequestCount = 20;

// Sort key for shownRequests. Pending is 0 and stale is 1; approved, rejected, cancelled or any
// other value is 2. Lower ranks sort first.
int sortRank(const cv1::PendingExport& request)
{
    if (request.state() == cv1::EXPORT_REQUEST_STATE_PENDING)
        return 0;
    return request.state() == cv1::EXPORT_REQUEST_STATE_STALE ? 1 : 2;
}

} // namespace

// A missing user gives an empty username. Both flags come from Permissions whether or not a user
// is present.
PublishRights publishRights(const Permissions& permissions, const std::optional<cv1::User>& user)
{
    return {.username = user ? qs(user->username()) : QString(),
            .mayExport = permissions.exportRelease(),
            .isOwner = permissions.isOwner()};
}

// requesting follows accessChanging alone, so the label can read "Request export" while the button
// is disabled. enabled needs the export right, the store's canExport and no operation in flight
// (busy 0).
ExportOffer exportOffer(bool mayExport, bool accessChanging, bool canExport, int busy)
{
    return {.requesting = accessChanging, .enabled = mayExport && canExport && busy == 0};
}

// An unvalidated catalogue is reported before any error count. Example: validated with errorCount
// 2 gives "Export is blocked: " plus countText's plural text and the plural closing sentence;
// errorCount 1 picks the singular sentence.
std::optional<QString> exportBlock(bool validated, int errorCount)
{
    if (!validated)
        return QStringLiteral("Validate first.");
    if (errorCount > 0)
        return QStringLiteral("Export is blocked: ") + countText(errorCount, u"error", u"errors")
               + (errorCount == 1 ? ". Fix it on the Validate tab." : ". Fix them on the Validate tab.");
    return std::nullopt;
}

// A finding needs acknowledgement when its ack_id is non-empty. A group with no findings gives
// false.
bool needsAcknowledgement(const FindingGroup& group)
{
    return std::any_of(group.findings.begin(), group.findings.end(),
                       [](const cv1::Finding& f) { return !f.ack_id().empty(); });
}

bool isOpen(const cv1::PendingExport& request)
{
    return request.state() == cv1::EXPORT_REQUEST_STATE_PENDING || request.state() == cv1::EXPORT_REQUEST_STATE_STALE;
}

// Copies the list, then sorts it stably so requests of equal rank keep the server's order.
// Example: states [approved, pending, stale, pending] come out as [pending, pending, stale,
// approved], the two pending ones in their first order. A list of 25 is cut to the first 20 only
// after sorting, so closed requests are the first to go.
std::vector<cv1::PendingExport> shownRequests(const std::vector<cv1::PendingExport>& requests)
{
    std::vector<cv1::PendingExport> sorted(requests);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return sortRank(a) < sortRank(b); });
    if (sorted.size() > shownRequestCount)
        sorted.resize(shownRequestCount);
    return sorted;
}

// The checks run in this order. A stale request therefore reports staleness even to a user without
// the export right, and a closed state is reported before any right. The requester and
// excluded_approvers comparisons both convert with qs before comparing.
std::optional<QString> approveBlocker(const cv1::PendingExport& request, const QString& username, bool mayExport)
{
    if (request.state() == cv1::EXPORT_REQUEST_STATE_STALE)
        return QStringLiteral("The catalogue changed after this request, so it cannot be approved. Reject it, or ask "
                              "for a new one.");
    if (request.state() != cv1::EXPORT_REQUEST_STATE_PENDING)
        return QStringLiteral("This request is closed.");
    if (!mayExport)
        return QStringLiteral("Only the owner and the engineer role approve an export.");
    if (qs(request.requested_by()) == username)
        return QStringLiteral("You requested this export: a second person must approve it.");
    for (const std::string& excluded : request.excluded_approvers()) {
        if (qs(excluded) == username)
            return QStringLiteral(
                "You authored one of these changes: a person who did not make them must approve it.");
    }
    return std::nullopt;
}

// Each user must pass four tests in turn: not disabled, holding ROLE_OWNER or ROLE_ENGINEER, not
// the requester, and not listed in excluded_approvers. The requester and exclusion tests compare
// raw std::string names. Output keeps the order of `users`.
QStringList eligibleApprovers(const cv1::PendingExport& request, const std::vector<cv1::User>& users)
{
    QStringList names;
    for (const cv1::User& user : users) {
        if (user.disabled())
            continue;
        const bool approves = std::any_of(user.roles().begin(), user.roles().end(), [](int role) {
            return role == cv1::ROLE_OWNER || role == cv1::ROLE_ENGINEER;
        });
        if (!approves || user.username() == request.requested_by())
            continue;
        const auto& excluded = request.excluded_approvers();
        if (std::find(excluded.begin(), excluded.end(), user.username()) != excluded.end())
            continue;
        names.append(qs(user.username()));
    }
    return names;
}

// A closed request gets only the impact toggle, and its impact shows when `shown` is set; blocker
// stays empty and every action flag stays false. For an open request, approve needs no blocker and
// busy 0. Cancel appears on the user's own request but is enabled only when idle. Reject is
// offered to exporters on other people's requests. Example: someone else's pending request with
// mayExport true and busy 1 gives no blocker, approve false and reject true.
RequestOffer requestOffer(const cv1::PendingExport& request, const PublishRights& rights, int busy, bool shown)
{
    const bool open = isOpen(request);
    const bool own = qs(request.requested_by()) == rights.username;
    const bool idle = busy == 0;
    RequestOffer offer{.toggles = !open,
                       .showsImpact = open || shown,
                       .namesApprovers = request.state() == cv1::EXPORT_REQUEST_STATE_PENDING,
                       .decides = open};
    if (!open)
        return offer;
    offer.blocker = approveBlocker(request, rights.username, rights.mayExport);
    offer.approve = !offer.blocker && idle;
    offer.cancel = own;
    offer.cancelEnabled = own && idle;
    offer.reject = rights.mayExport && !own;
    return offer;
}

// A reason of only whitespace counts as empty, so "  " keeps Reject disabled.
bool mayReject(int busy, const QString& reason)
{
    return busy == 0 && !reason.trimmed().isEmpty();
}

// A null list and an empty list both give waiting. nobody is chosen only when a non-empty list
// names no eligible approver.
ApproversLine approversLine(const std::vector<cv1::User>* users, const QStringList& approvers)
{
    if (!users || users->empty())
        return ApproversLine::waiting;
    return approvers.isEmpty() ? ApproversLine::nobody : ApproversLine::named;
}

} // namespace quillane
