#pragma once
// The state of one signed-in session: its API client, the four stores and
// the change feed. Change events are gathered for a short while and then
// turned into reloads of the lists they touch.

#include "console/api/ConsoleClient.h"
#include "console/state/AuditStore.h"
#include "console/state/CatalogStore.h"
#include "console/state/PublishStore.h"
#include "console/state/Timers.h"
#include "console/state/UsersStore.h"
#include "console/state/WatchController.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>

namespace quillane {

struct WorkspaceOptions {
    // How long change events are gathered, from the first of a batch.
    std::chrono::milliseconds gatherDelay{200};
    WatchController::Delays reconnectDelays = WatchController::defaultDelays();
    // Null: Qt timers. Must outlive the workspace.
    TimerSource* timers = nullptr;
};

class Workspace : public QObject {
    Q_OBJECT
public:
    // Takes the session's client; the stores and the watcher are made here.
    explicit Workspace(std::unique_ptr<ConsoleClient> api, WorkspaceOptions options = {},
                       QObject* parent = nullptr);
    // Deletes the watcher and the stores before the client they use. Delete
    // with deleteLater(), after dispose().
    ~Workspace() override;

    ConsoleClient& api() const { return *m_api; }
    CatalogStore& catalog() const { return *m_catalog; }
    PublishStore& publish() const { return *m_publish; }
    AuditStore& audit() const { return *m_audit; }
    UsersStore& users() const { return *m_users; }
    WatchController& watcher() const { return *m_watcher; }
    WatchStatus status() const { return m_watcher->status(); }

    // Starts the change feed. The catalogue is first loaded on its ready
    // event (or by a screen's refresh).
    void start();
    // Drops the gathered events, stops the feed and closes the client.
    QCoro::Task<> dispose();

private:
    void changed(const cv1::ChangeEvent& event);
    QCoro::Task<> flushNow();
    QCoro::Task<> reloadOnReady();

    TimerSource& m_timers;
    std::chrono::milliseconds m_gatherDelay;
    // Declared first, destroyed last: everything below uses it.
    std::unique_ptr<ConsoleClient> m_api;
    std::unique_ptr<CatalogStore> m_catalog;
    std::unique_ptr<PublishStore> m_publish;
    std::unique_ptr<AuditStore> m_audit;
    std::unique_ptr<UsersStore> m_users;
    std::unique_ptr<WatchController> m_watcher;
    QStringList m_pending; // object types, in order of first arrival
    std::unique_ptr<OneShot> m_flushTimer;
    bool m_disposed = false;
};

} // namespace quillane
