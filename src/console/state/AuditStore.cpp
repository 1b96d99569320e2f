#include "console/state/AuditStore.h"

#include <QPointer>

namespace quillane {

AuditStore::AuditStore(ConsoleApi& api, QObject* parent)
    : Observable(parent)
    , m_api(api)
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

QCoro::Task<> AuditStore::reload()
{
    ++m_query;
    m_error.reset();
    return load(std::nullopt);
}

QCoro::Task<> AuditStore::loadMore()
{
    if (!m_nextPageToken || loading())
        return []() -> QCoro::Task<> { co_return; }();
    return load(m_nextPageToken);
}

QCoro::Task<> AuditStore::load(std::optional<QString> pageToken)
{
    QPointer<AuditStore> self(this);
    const quint64 query = m_query;
    ++m_loads;
    notify();
    std::optional<cv1::ListAuditResponse> reply;
    std::optional<ApiError> failure;
    try {
        reply = co_await m_api.listAudit(request(pageToken.value_or(QString())));
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!self)
        co_return;
    --m_loads;
    if (query == m_query) {
        if (failure) {
            m_error = std::move(failure);
        } else {
            auto& page = *reply->mutable_entries();
            if (pageToken) {
                std::vector<cv1::AuditEntry>& entries = editList(m_entries);
                entries.reserve(entries.size() + size_t(page.size()));
                for (cv1::AuditEntry& entry : page)
                    entries.push_back(std::move(entry));
            } else {
                m_entries = listFrom(std::move(page));
            }
            const std::string& next = reply->next_page_token();
            m_nextPageToken = next.empty() ? std::nullopt : std::optional<QString>(qs(next));
        }
    }
    notify();
}

} // namespace quillane
