#include "console/state/AuditStore.h"

#include <QPointer>

namespace quillane {

AuditStore::AuditStore(ConsoleApi& api, QObject* parent)
    : Observable(parent)
    , m_api(api)
    , m_firstPages(m_clock, [this] { return fetchFirstPage(); })
{
}

void AuditStore::setFilters(QString user, QString objectType, QString objectId)
{
    m_user = std::move(user);
    m_objectType = std::move(objectType);
    m_objectId = std::move(objectId);
}

cv1::ListAuditRequest AuditStore::request(const QString& pageToken) const
{
    cv1::ListAuditRequest request;
    request.set_page_size(pageSize);
    request.set_page_token(utf8(pageToken));
    // The object type is chosen from a list and goes as it is; the two typed
    // filters go without surrounding white space.
    request.set_user(utf8(m_user.trimmed()));
    request.set_object_type(utf8(m_objectType));
    request.set_object_id(utf8(m_objectId.trimmed()));
    return request;
}

QCoro::Task<cv1::ListAuditResponse> AuditStore::fetchFirstPage()
{
    // Built now, when the load starts: a follow-up takes the latest filters.
    return m_api.listAudit(request(QString()));
}

QCoro::Task<> AuditStore::reload()
{
    QPointer<AuditStore> self(this);
    const quint64 query = ++m_query;
    m_error.reset();
    ++m_loads;
    notify();
    const auto outcome = co_await m_firstPages.request();
    if (!self)
        co_return;
    --m_loads;
    // A later reload's answer is on its way: this one shows nothing.
    if (query == m_query) {
        if (outcome.failure)
            m_error = outcome.failure;
        else if (std::optional<cv1::ListAuditResponse> reply = outcome.take())
            show(*reply, false);
    }
    notify();
}

QCoro::Task<> AuditStore::loadMore()
{
    if (!m_nextPageToken || loading())
        return []() -> QCoro::Task<> { co_return; }();
    return loadMorePage(*m_nextPageToken);
}

QCoro::Task<> AuditStore::loadMorePage(QString pageToken)
{
    QPointer<AuditStore> self(this);
    const quint64 query = m_query;
    ++m_loads;
    notify();
    std::optional<cv1::ListAuditResponse> reply;
    std::optional<ApiError> failure;
    try {
        reply = co_await m_api.listAudit(request(pageToken));
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!self)
        co_return;
    --m_loads;
    // A reload since this page was asked for starts the list again.
    if (query == m_query) {
        if (failure)
            m_error = std::move(failure);
        else
            show(*reply, true);
    }
    notify();
}

void AuditStore::show(cv1::ListAuditResponse& reply, bool append)
{
    auto& page = *reply.mutable_entries();
    if (append) {
        std::vector<cv1::AuditEntry>& entries = editList(m_entries);
        entries.reserve(entries.size() + size_t(page.size()));
        for (cv1::AuditEntry& entry : page)
            entries.push_back(std::move(entry));
    } else {
        m_entries = listFrom(std::move(page));
    }
    const std::string& next = reply.next_page_token();
    m_nextPageToken = next.empty() ? std::nullopt : std::optional<QString>(qs(next));
}

} // namespace quillane
