#pragma once
// Hands every view below it one store of each kind at all times: the
// session workspace's stores while someone is signed in, and four stand-by
// stores on the signed-out API otherwise. A view that outlives its session
// for a moment (a screen being taken down, an open sheet, the menu bar)
// thus always finds a live store, and any call it makes fails in the
// ordinary way ("Sign in first.").
//
// The workspace and its stores are deleted soon after a session ends. The
// scope emits storesChanged() at the controller's notification that signs
// in or out, before that happens: views that hold a store reconnect to the
// one the scope hands out now. A sheet that keeps a store across a wait
// holds it in a QPointer and treats a vanished store as signed out.

#include "console/api/SignedOutApi.h"
#include "console/state/AuditStore.h"
#include "console/state/CatalogStore.h"
#include "console/state/PublishStore.h"
#include "console/state/SessionController.h"
#include "console/state/UsersStore.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quillane {

class WorkspaceScope : public QWidget {
    Q_OBJECT
public:
    // Wraps `content` (taken over). `controller` must outlive the scope.
    WorkspaceScope(SessionController* controller, QWidget* content, QWidget* parent = nullptr);
    ~WorkspaceScope() override;

    // The scope that `context` lies in, or the one of its window when it
    // lies outside (the menu bar); null when none.
    static WorkspaceScope* of(const QWidget* context);

    CatalogStore& catalog();
    PublishStore& publish();
    AuditStore& audit();
    UsersStore& users();

    // No workspace is held: the stores are the stand-by ones.
    bool standingBy() const;
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    // The stores handed out changed (a sign-in or the end of a session).
    void storesChanged();

private:
    void sessionChanged();

    QPointer<SessionController> m_controller;
    QPointer<QWidget> m_content;
    QPointer<Workspace> m_shown; // the workspace whose stores were handed out last
    // Declared first, destroyed last: the stand-by stores use it.
    SignedOutApi m_signedOut;
    std::unique_ptr<CatalogStore> m_catalog;
    std::unique_ptr<PublishStore> m_publish;
    std::unique_ptr<AuditStore> m_audit;
    std::unique_ptr<UsersStore> m_users;
};

} // namespace quillane
