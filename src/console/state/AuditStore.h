#pragma once
// Pages through the server's audit trail, 100 entries at a time, filtered by
// user, object type and object id. Loads never raise: a failure is kept in
// error() and the entries of the last successful load stay.

#include "console/api/ConsoleApi.h"
#include "console/state/SerialLoad.h"
#include "core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace quillane {

using AuditList = ListSnapshot<cv1::AuditEntry>;

class AuditStore : public Observable {
    Q_OBJECT
public:
    static constexpr int pageSize = 100;

    // `api` must outlive the store.
    explicit AuditStore(ConsoleApi& api, QObject* parent = nullptr);

    const AuditList& entries() const { return m_entries; }
    // Token of the next page; none once the last page has been loaded.
    const std::optional<QString>& nextPageToken() const { return m_nextPageToken; }
    bool loading() const { return m_loads > 0; }
    const std::optional<ApiError>& error() const { return m_error; }
    const QString& user() const { return m_user; }
    const QString& objectType() const { return m_objectType; }
    const QString& objectId() const { return m_objectId; }

    // Stores the filters; neither loads nor notifies (call reload next).
    void setFilters(QString user, QString objectType, QString objectId);
    // Loads the first page with the filters as they are when the load
    // starts; while one loads, waits for one that starts after it.
    QCoro::Task<> reload();
    // Appends the next page; does nothing on the last page or while a load runs.
    QCoro::Task<> loadMore();

private:
    cv1::ListAuditRequest request(const QString& pageToken) const;
    QCoro::Task<> loadMorePage(QString pageToken);
    void show(cv1::ListAuditResponse& reply, bool append);
    QCoro::Task<cv1::ListAuditResponse> fetchFirstPage();

    ConsoleApi& m_api;
    AuditList m_entries = makeList<cv1::AuditEntry>();
    std::optional<QString> m_nextPageToken;
    int m_loads = 0; // loads in flight
    // Counts reloads. An answer to a query older than the latest reload
    // belongs to a list that is no longer shown and is dropped.
    quint64 m_query = 0;
    std::optional<ApiError> m_error;
    QString m_user;
    QString m_objectType;
    QString m_objectId;
    StampClock m_clock;
    SerialLoad<cv1::ListAuditResponse> m_firstPages;
};

} // namespace quillane
