#include "console/state/Workspace.h"

#include "core/Async.h"

#include <QPointer>

namespace quillane {

namespace {

const QString channelType = QStringLiteral("channel");
const QString bundleType = QStringLiteral("bundle");
const QString packageType = QStringLiteral("package");
const QString exportType = QStringLiteral("export");
const QString exportRequestType = QStringLiteral("export_request");
const QString userType = QStringLiteral("user");

bool isCatalogueType(const QString& type)
{
    return type == channelType || type == bundleType || type == packageType;
}

// Store loads keep their failures themselves; should one throw all the same,
// the reloads that follow it still run.
QCoro::Task<> settled(QCoro::Task<> load)
{
    try {
        co_await std::move(load);
    } catch (...) {
    }
}

} // namespace

Workspace::Workspace(std::unique_ptr<ConsoleClient> api, WorkspaceOptions options, QObject* parent)
    : QObject(parent)
    , m_timers(options.timers ? *options.timers : TimerSource::qt())
    , m_gatherDelay(options.gatherDelay)
    , m_api(std::move(api))
    , m_catalog(std::make_unique<CatalogStore>(*m_api))
    , m_publish(std::make_unique<PublishStore>(*m_api))
    , m_audit(std::make_unique<AuditStore>(*m_api))
    , m_users(std::make_unique<UsersStore>(*m_api))
{
    m_watcher = std::make_unique<WatchController>(
        *m_api, [this](const cv1::ChangeEvent& event) { changed(event); },
        [this] { detach(reloadOnReady()); }, std::move(options.reconnectDelays), m_timers);
}

Workspace::~Workspace() = default;

void Workspace::start()
{
    if (!m_disposed)
        m_watcher->start();
}

QCoro::Task<> Workspace::dispose()
{
    QPointer<Workspace> self(this);
    m_disposed = true;
    m_flushTimer.reset();
    m_pending.clear();
    co_await m_watcher->stop();
    if (!self)
        co_return;
    // Not awaited: calls in flight may finish on their own.
    detach(m_api->close());
}

void Workspace::changed(const cv1::ChangeEvent& event)
{
    if (m_disposed)
        return;
    const QString type = qs(event.object_type());
    if (!m_pending.contains(type))
        m_pending.append(type);
    // Later events join the batch without restarting its wait.
    if (!m_flushTimer)
        m_flushTimer = m_timers.start(m_gatherDelay, [this] { detach(flushNow()); });
}

QCoro::Task<> Workspace::flushNow()
{
    QPointer<Workspace> self(this);
    // Events from now on start the next batch.
    const QStringList batch = std::exchange(m_pending, {});
    m_flushTimer.reset();
    const bool catalogueChanged = std::any_of(batch.begin(), batch.end(), isCatalogueType);
    if (catalogueChanged)
        m_publish->markStale();

    // The bundle reload loads the channels after the bundles, so it already
    // covers every channel event of the batch: one channel list is enough.
    // Likewise the export requests reloaded after a catalogue change cover
    // the batch's export-request events.
    const bool bundlesChanged = batch.contains(bundleType);
    const bool requestsFollow = catalogueChanged && !m_publish->requests()->empty();
    for (const QString& type : batch) {
        if ((type == channelType && bundlesChanged) || (type == exportRequestType && requestsFollow))
            continue;
        if (isCatalogueType(type))
            co_await settled(m_catalog->reloadObjectType(type));
        else if (type == exportType)
            co_await settled(m_publish->loadExports());
        else if (type == exportRequestType && m_publish->validation())
            co_await settled(m_publish->loadRequests());
        else if (type == userType && !m_users->users()->empty())
            co_await settled(m_users->reload());
        // Any other type is not shown here.
        if (!self || m_disposed)
            co_return;
    }
    if (requestsFollow || (catalogueChanged && !m_publish->requests()->empty())) {
        co_await settled(m_publish->loadRequests());
        if (!self || m_disposed)
            co_return;
    }
    if (!m_audit->entries()->empty())
        co_await settled(m_audit->reload());
}

QCoro::Task<> Workspace::reloadOnReady()
{
    QPointer<Workspace> self(this);
    // Only the session's first load shows its loading state.
    ReloadOptions options;
    options.quiet = m_catalog->loaded();
    co_await settled(m_catalog->reloadAll(options));
    if (!self || m_disposed)
        co_return;
    // Lists that were never opened stay for their screens to load.
    if (!m_publish->exports()->empty() || m_publish->validation()) {
        co_await settled(m_publish->loadExports());
        if (!self || m_disposed)
            co_return;
        co_await settled(m_publish->loadRequests());
        if (!self || m_disposed)
            co_return;
    }
    if (!m_audit->entries()->empty()) {
        co_await settled(m_audit->reload());
        if (!self || m_disposed)
            co_return;
    }
    if (!m_users->users()->empty())
        co_await settled(m_users->reload());
}

} // namespace quillane
