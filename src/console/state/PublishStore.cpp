/*
 * Keeps one session's publishing state and runs the publishing calls. Foreground calls go through
 * run, which counts m_busy, clears m_error, catches any failure into m_error and notifies before
 * and after. List loads go through the two SerialLoad queues, stamped by one shared clock, and
 * handle a failure as OnFailure says. export_ and requestExport validate afresh in prepareExport,
 * then send the ticked acknowledgements with the reviewed diff hash; settleExport then reloads the
 * lists and the diff. The coroutines keep a QPointer to the store and stop touching members once
 * it is gone after an await.
 */
#include "console/state/PublishStore.h"

#include <QPointer>

#include <algorithm>

namespace quillane {

namespace {

// staleIfAborted appends this to an ABORTED error's message, and the leading space separates it
// from the server's text.
const QString staleHint = QStringLiteral(" Press Validate to load the new change set.");

// This is the loader for the export queue: makeList turns the fetched list into a snapshot.
QCoro::Task<ExportList> fetchExports(ConsoleApi& api)
{
    co_return makeList(co_await api.listExports());
}

QCoro::Task<ExportRequestList> fetchRequests(ConsoleApi& api)
{
    co_return makeList(co_await api.listExportRequests());
}

} // namespace

// m_clock is declared before both queues, so it already exists when they take it. The loaders read
// m_api only when a queue calls them.
PublishStore::PublishStore(ConsoleApi& api, QObject* parent)
    : Observable(parent)
    , m_api(api)
    , m_exportLoads(m_clock, [this] { return fetchExports(m_api); })
    , m_requestLoads(m_clock, [this] { return fetchRequests(m_api); })
{
}

// --- derived values --------------------------------------------------------

int PublishStore::errorCount() const
{
    return m_validation ? m_validation->error_count() : 0;
}

std::vector<cv1::Finding> PublishStore::ackWarnings() const
{
    std::vector<cv1::Finding> warnings;
    if (!m_validation)
        return warnings;
    for (const cv1::Finding& finding : m_validation->findings()) {
        if (!finding.ack_id().empty())
            warnings.push_back(finding);
    }
    return warnings;
}

bool PublishStore::allAcknowledged() const
{
    if (!m_validation)
        return true;
    const auto& findings = m_validation->findings();
    return std::all_of(findings.begin(), findings.end(), [&](const cv1::Finding& finding) {
        // A finding without an ack id needs no tick.
        return finding.ack_id().empty() || isAcknowledged(qs(finding.ack_id()));
    });
}

bool PublishStore::canExport() const
{
    // The server's count decides; error findings are not counted here.
    return m_validation && m_validation->error_count() == 0 && allAcknowledged();
}

QString PublishStore::reviewedHash() const
{
    return m_diff ? qs(m_diff->diff_hash()) : QString();
}

const google::protobuf::RepeatedPtrField<cv1::AccessChange>& PublishStore::accessChanges() const
{
    // Without a diff, the default instance gives an empty list. With a diff, the reference lasts
    // only until loadDiff replaces m_diff.
    return (m_diff ? *m_diff : cv1::DiffResponse::default_instance()).access_changes();
}

bool PublishStore::accessChanging() const
{
    return !accessChanges().empty();
}

int PublishStore::pendingCount() const
{
    const ExportRequestList& listed = requests();
    return int(std::count_if(listed->begin(), listed->end(), [](const cv1::PendingExport& r) {
        return r.state() == cv1::EXPORT_REQUEST_STATE_PENDING;
    }));
}

std::vector<FindingGroup> PublishStore::groups() const
{
    std::vector<FindingGroup> groups;
    if (!m_validation)
        return groups;
    // One group per severity number and code, in order of first occurrence.
    QHash<QString, size_t> byKey;
    for (const cv1::Finding& finding : m_validation->findings()) {
        const QString code = qs(finding.code());
        // A severity numbered 2 with code "E1" gives the key "2|E1", so the same code at two
        // severities makes two groups.
        const QString key = QString::number(int(finding.severity())) + u'|' + code;
        const auto it = byKey.constFind(key);
        if (it != byKey.cend()) {
            // The stored index stays valid because the sort runs only after grouping is done.
            groups[*it].findings.push_back(finding);
            continue;
        }
        byKey.insert(key, groups.size());
        groups.push_back({code, finding.severity(), {finding}});
    }
    // Errors first; then by code, UTF-16 code unit by code unit.
    std::stable_sort(groups.begin(), groups.end(), [](const FindingGroup& a, const FindingGroup& b) {
        const bool aError = a.severity == cv1::SEVERITY_ERROR;
        const bool bError = b.severity == cv1::SEVERITY_ERROR;
        if (aError != bError)
            return aError;
        // stable_sort keeps first-occurrence order between groups of equal code, such as one code
        // at two non-error severities.
        return QString::compare(a.code, b.code, Qt::CaseSensitive) < 0;
    });
    return groups;
}

// --- calls -----------------------------------------------------------------

template <class T>
QCoro::Task<std::optional<T>> PublishStore::run(Call<T> call)
{
    QPointer<PublishStore> self(this);
    ++m_busy;
    // The error is cleared at the start, so error() shows only this call's outcome, and the notify
    // lets views show busy.
    m_error.reset();
    notify();
    std::optional<T> result;
    std::optional<ApiError> failure;
    try {
        result = co_await call();
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    // No member may be touched once the store is gone.
    if (!self)
        co_return std::optional<T>();
    if (failure)
        m_error = std::move(failure);
    // m_busy drops only after the error is stored, so a view never sees the store idle without the
    // outcome.
    --m_busy;
    notify();
    co_return result;
}

QCoro::Task<> PublishStore::validate()
{
    QPointer<PublishStore> self(this);
    const Call<cv1::ValidateResponse> call = [this] { return m_api.validate(); };
    auto response = co_await run(call);
    // A failed validation keeps the previous validation and its ticks.
    if (!self || !response)
        co_return;
    m_validation = std::move(*response);
    ++m_validationRevision;
    m_stale = false;
    // Ticks survive for the warnings that come back with the same id.
    QSet<QString> carried;
    for (const cv1::Finding& finding : m_validation->findings())
        carried.insert(qs(finding.ack_id()));
    // Ticks are pruned to the ids the new findings still carry: with A and B ticked and findings
    // now carrying B and C, only B stays. The list and the set are pruned alike.
    m_acknowledged.removeIf([&](const QString& id) { return !carried.contains(id); });
    m_acknowledgedSet.intersect(carried);
    notify();
}

QCoro::Task<> PublishStore::loadDiff()
{
    QPointer<PublishStore> self(this);
    const Call<cv1::DiffResponse> call = [this] { return m_api.diff(); };
    auto response = co_await run(call);
    if (!self || !response)
        co_return;
    m_diff = std::move(*response);
    ++m_diffRevision;
    notify();
}

template <class T>
QCoro::Task<> PublishStore::loadList(SerialLoad<ListSnapshot<T>>& loads, HeldList<T>& list, OnFailure onFailure)
{
    QPointer<PublishStore> self(this);
    const auto outcome = co_await loads.request();
    if (!self) {
        // Raising tells an awaiting caller that the list never arrived.
        if (onFailure == OnFailure::raise)
            throw storeGone();
        co_return;
    }
    if (outcome.failure) {
        // The old list stays.
        switch (onFailure) {
        // refreshAll counts itself in m_busy, so loadExports and loadRequests inside it never
        // record a failure.
        case OnFailure::background:
            // Foreground work shows its own outcome.
            if (m_busy > 0)
                co_return;
            m_error = outcome.failure;
            break;
        case OnFailure::ignore:
            // The operation that asked shows its own outcome.
            break;
        case OnFailure::raise:
            // There is no notify on raise: the caller catches the error and notifies.
            throw *outcome.failure;
        }
        notify();
        co_return;
    }
    offerOutcome(list, outcome);
    if (onFailure != OnFailure::raise)
        notify();
}

QCoro::Task<> PublishStore::loadExports()
{
    return loadList(m_exportLoads, m_exports, OnFailure::background);
}

QCoro::Task<> PublishStore::loadRequests()
{
    return loadList(m_requestLoads, m_requests, OnFailure::background);
}

QCoro::Task<> PublishStore::reloadRequests()
{
    // This is used after a request-changing call, whose own error must stay shown.
    return loadList(m_requestLoads, m_requests, OnFailure::ignore);
}

QCoro::Task<> PublishStore::refreshAll()
{
    QPointer<PublishStore> self(this);
    // refreshAll holds its own busy count across all four steps, so busy() never drops to 0
    // between them.
    ++m_busy;
    notify();
    co_await validate();
    if (!self)
        co_return;
    // The diff clears the error as it starts; a failed validation must stay
    // shown, or the validate tab would wait for a result that never comes.
    const std::optional<ApiError> validationFailure = m_error;
    co_await loadDiff();
    if (!self)
        co_return;
    // The validation error is restored only when the diff succeeded; a diff failure replaces it.
    if (validationFailure && !m_error)
        m_error = validationFailure;
    co_await loadExports();
    if (!self)
        co_return;
    co_await loadRequests();
    if (!self)
        co_return;
    --m_busy;
    notify();
}

void PublishStore::markStale()
{
    // Without a validation there is nothing to mark, and an already stale store does not notify
    // again.
    if (!m_validation || m_stale)
        return;
    m_stale = true;
    notify();
}

void PublishStore::staleIfAborted()
{
    if (!m_error || m_error->code() != grpc::StatusCode::ABORTED)
        return;
    m_stale = true;
    m_error = ApiError(grpc::StatusCode::ABORTED, m_error->message() + staleHint);
}

QStringList PublishStore::acknowledgedIds() const
{
    QStringList ids;
    // Ids come in findings order, not tick order, and a ticked id that no current finding carries
    // is left out.
    for (const cv1::Finding& finding : ackWarnings()) {
        const QString id = qs(finding.ack_id());
        if (isAcknowledged(id))
            ids.append(id);
    }
    return ids;
}

QCoro::Task<bool> PublishStore::prepareExport()
{
    // Every export validates afresh; it goes ahead only when the new (or, if
    // validating failed, the previous) validation allows it.
    QPointer<PublishStore> self(this);
    co_await validate();
    // If validating failed, run kept the error and canExport judges the previous validation.
    if (!self || !canExport())
        co_return false;
    // A held diff is reused, and its hash is what the export sends.
    if (!m_diff) {
        co_await loadDiff();
        if (!self)
            co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<cv1::Export>> PublishStore::settleExport(cv1::Export made, bool withRequests)
{
    QPointer<PublishStore> self(this);
    std::optional<ApiError> reloadFailure;
    try {
        // Raising lets both reloads share one catch, and either failure skips the rest of the try.
        co_await loadList(m_exportLoads, m_exports, OnFailure::raise);
        if (withRequests)
            co_await loadList(m_requestLoads, m_requests, OnFailure::raise);
    } catch (...) {
        reloadFailure = ApiError::from(std::current_exception());
    }
    if (!self)
        co_return std::nullopt;
    // Taken only now that the list holds it: a list asked for before the
    // export may land while the reload runs, and any notification then
    // would show the new export beside a history without it.
    m_lastExport = std::move(made);
    if (reloadFailure) {
        // The export stands: show it before reporting the failed reload.
        notify();
        // The export stands on the server, but the caller sees the ApiError instead of it.
        throw *reloadFailure;
    }
    co_await loadDiff();
    if (!self)
        co_return std::nullopt;
    notify();
    co_return std::optional<cv1::Export>(m_lastExport); // a copy: the store keeps its own
}

QCoro::Task<bool> PublishStore::changeRequest(Call<cv1::PendingExport> call)
{
    QPointer<PublishStore> self(this);
    // run stores a failure in m_error, and reloadRequests ignores its own failure, so the call's
    // error stays shown.
    auto updated = co_await run(call);
    if (!self)
        co_return false;
    co_await reloadRequests();
    co_return updated.has_value();
}

QCoro::Task<std::optional<cv1::Export>> PublishStore::export_(QString note)
{
    QPointer<PublishStore> self(this);
    if (!co_await prepareExport())
        co_return std::nullopt;
    // These values are captured by value before the call, so the request carries them even if
    // ticks change while it runs.
    const QStringList acknowledged = acknowledgedIds();
    const QString hash = reviewedHash();
    const Call<cv1::ExportResponse> call = [this, note, acknowledged, hash] {
        return m_api.export_(note, acknowledged, hash);
    };
    auto response = co_await run(call);
    if (!self)
        co_return std::nullopt;
    if (!response) {
        // An ABORTED refusal marks the store stale and asks the user to validate again.
        staleIfAborted();
        notify();
        co_return std::nullopt;
    }
    cv1::Export made = response->export_();
    co_return co_await settleExport(std::move(made), false);
}

QCoro::Task<std::optional<cv1::PendingExport>> PublishStore::requestExport(QString note)
{
    QPointer<PublishStore> self(this);
    if (!co_await prepareExport())
        co_return std::nullopt;
    const QStringList acknowledged = acknowledgedIds();
    const QString hash = reviewedHash();
    const Call<cv1::PendingExport> call = [this, note, acknowledged, hash] {
        return m_api.requestExport(hash, acknowledged, note);
    };
    auto created = co_await run(call);
    if (!self)
        co_return std::nullopt;
    if (!created) {
        staleIfAborted();
        notify();
        co_return std::nullopt;
    }
    // A failed reload raises its ApiError to the caller, after the request has already been made.
    co_await loadList(m_requestLoads, m_requests, OnFailure::raise);
    if (!self)
        co_return std::nullopt;
    notify();
    co_return created;
}

QCoro::Task<std::optional<cv1::Export>> PublishStore::approve(cv1::PendingExport request)
{
    QPointer<PublishStore> self(this);
    const QString id = qs(request.id());
    // Approval sends the hash the request carries, not the hash of the diff reviewed here.
    const QString hash = qs(request.diff_hash());
    const Call<cv1::ExportResponse> call = [this, id, hash] { return m_api.approveExportRequest(id, hash); };
    auto response = co_await run(call);
    if (!self)
        co_return std::nullopt;
    if (!response) {
        // A failed approval still reloads the requests and keeps the call's error.
        co_await reloadRequests();
        co_return std::nullopt;
    }
    cv1::Export made = response->export_();
    co_return co_await settleExport(std::move(made), true);
}

QCoro::Task<bool> PublishStore::reject(cv1::PendingExport request, QString reason)
{
    const QString id = qs(request.id());
    const Call<cv1::PendingExport> call = [this, id, reason] { return m_api.rejectExportRequest(id, reason); };
    co_return co_await changeRequest(call);
}

QCoro::Task<bool> PublishStore::cancel(cv1::PendingExport request)
{
    const QString id = qs(request.id());
    const Call<cv1::PendingExport> call = [this, id] { return m_api.cancelExportRequest(id); };
    co_return co_await changeRequest(call);
}

// --- acknowledgements ------------------------------------------------------

void PublishStore::tick(const QString& ackId, bool on)
{
    if (on) {
        // The set refuses duplicates, while the list keeps tick order.
        if (!m_acknowledgedSet.contains(ackId)) {
            m_acknowledgedSet.insert(ackId);
            m_acknowledged.append(ackId);
        }
    } else if (m_acknowledgedSet.remove(ackId)) {
        m_acknowledged.removeAll(ackId);
    }
}

void PublishStore::setAcknowledged(const QString& ackId, bool on)
{
    tick(ackId, on);
    notify();
}

void PublishStore::acknowledgeAll(bool on)
{
    for (const cv1::Finding& finding : ackWarnings())
        tick(qs(finding.ack_id()), on);
    notify();
}

} // namespace quillane
