#pragma once
// The publishing state of one session: the last validation and diff, the
// exports and export requests, the export made here, the warnings the user
// has acknowledged, a busy count, a stale flag and the last error. It is the
// only place that runs publishing calls. Its operations never raise for a
// failed call: they keep the ApiError in error() and give none (or false).

#include "console/api/ConsoleApi.h"
#include "console/state/SerialLoad.h"
#include "core/Observable.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quillane {

using ExportList = ListSnapshot<cv1::Export>;
using ExportRequestList = ListSnapshot<cv1::PendingExport>;

// The findings of one code and severity, in the validation's order.
struct FindingGroup {
    QString code;
    cv1::Severity severity = cv1::SEVERITY_UNSPECIFIED; // that of the group's first finding
    std::vector<cv1::Finding> findings;
};

class PublishStore : public Observable {
    Q_OBJECT
public:
    // `api` must outlive the store; the store does not close it.
    explicit PublishStore(ConsoleApi& api, QObject* parent = nullptr);

    // The last successful validation and diff: replaced, never cleared.
    const std::optional<cv1::ValidateResponse>& validation() const { return m_validation; }
    // Moves each time the validation is replaced (0 before the first).
    quint64 validationRevision() const { return m_validationRevision; }
    const std::optional<cv1::DiffResponse>& diff() const { return m_diff; }
    // Moves each time the diff is replaced (0 before the first), so that a
    // view can tell another diff from a notification that left it alone.
    quint64 diffRevision() const { return m_diffRevision; }
    const ExportList& exports() const { return m_exports.list(); }
    const ExportRequestList& requests() const { return m_requests.list(); }
    // The export made by export_ or approve in this session.
    const std::optional<cv1::Export>& lastExport() const { return m_lastExport; }
    // Foreground operations in progress (refreshAll counts itself and each
    // foreground step inside it).
    int busy() const { return m_busy; }
    // The shown validation and diff no longer describe the catalogue.
    bool stale() const { return m_stale; }
    const std::optional<ApiError>& error() const { return m_error; }
    // The ticked acknowledgement ids, in the order they were ticked.
    const QStringList& acknowledged() const { return m_acknowledged; }
    bool isAcknowledged(const QString& ackId) const { return m_acknowledgedSet.contains(ackId); }

    // Derived on every read.
    int errorCount() const;
    // The findings that carry an acknowledgement id, whatever their severity.
    std::vector<cv1::Finding> ackWarnings() const;
    bool allAcknowledged() const;
    // A validation is held, its error count is 0 and every warning is ticked.
    bool canExport() const;
    QString reviewedHash() const;
    const google::protobuf::RepeatedPtrField<cv1::AccessChange>& accessChanges() const;
    bool accessChanging() const;
    int pendingCount() const;
    // Groups by severity and code: error groups first, then the others, each
    // part ordered by code.
    std::vector<FindingGroup> groups() const;

    QCoro::Task<> validate();
    QCoro::Task<> loadDiff();
    // Background loads: a failure is recorded only while nothing runs in
    // the foreground; the old list stays.
    QCoro::Task<> loadExports();
    QCoro::Task<> loadRequests();
    // Validation, diff, exports and requests, one after the other.
    QCoro::Task<> refreshAll();
    void markStale();

    // Validates afresh and exports when the new validation allows it. The
    // new export becomes lastExport once the export list (and, for an
    // approval, the request list) has been reloaded with it; a failed
    // reload raises its ApiError after the new lastExport is shown.
    QCoro::Task<std::optional<cv1::Export>> export_(QString note);
    QCoro::Task<std::optional<cv1::PendingExport>> requestExport(QString note);
    QCoro::Task<std::optional<cv1::Export>> approve(cv1::PendingExport request);
    QCoro::Task<bool> reject(cv1::PendingExport request, QString reason);
    QCoro::Task<bool> cancel(cv1::PendingExport request);

    void setAcknowledged(const QString& ackId, bool on);
    void acknowledgeAll(bool on);

private:
    // A server call, started only when run() is ready for it. Callers keep
    // it in a named variable: GCC 12 destroys a lambda temporary that
    // captures by copy twice when it sits in a co_await expression.
    template <class T>
    using Call = std::function<QCoro::Task<T>()>;

    template <class T>
    QCoro::Task<std::optional<T>> run(Call<T> call);
    // What a list load does with a failure: keep it only while nothing runs
    // in the foreground, ignore it, or raise it to the caller.
    enum class OnFailure { background, ignore, raise };
    // Loads one of the two lists through its queue and puts it in place;
    // notifies, except when raising.
    template <class T>
    QCoro::Task<> loadList(SerialLoad<ListSnapshot<T>>& loads, HeldList<T>& list, OnFailure onFailure);
    QCoro::Task<> reloadRequests();
    QCoro::Task<bool> prepareExport();
    // Keeps an export the server has made and reloads the exports (and,
    // `withRequests`, the requests) and the diff. A failed list reload
    // raises its ApiError once the new export is shown.
    QCoro::Task<std::optional<cv1::Export>> settleExport(cv1::Export made, bool withRequests);
    // Runs a call that changes one export request, then reloads the
    // requests whatever its outcome; true when the call succeeded.
    QCoro::Task<bool> changeRequest(Call<cv1::PendingExport> call);
    void staleIfAborted();
    QStringList acknowledgedIds() const;
    void tick(const QString& ackId, bool on);

    ConsoleApi& m_api;
    std::optional<cv1::ValidateResponse> m_validation;
    quint64 m_validationRevision = 0;
    std::optional<cv1::DiffResponse> m_diff;
    quint64 m_diffRevision = 0;
    StampClock m_clock;
    HeldList<cv1::Export> m_exports;
    HeldList<cv1::PendingExport> m_requests;
    SerialLoad<ExportList> m_exportLoads;
    SerialLoad<ExportRequestList> m_requestLoads;
    std::optional<cv1::Export> m_lastExport;
    int m_busy = 0;
    bool m_stale = false;
    std::optional<ApiError> m_error;
    QStringList m_acknowledged;
    QSet<QString> m_acknowledgedSet;
};

} // namespace quillane
