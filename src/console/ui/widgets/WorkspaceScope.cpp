/*
 * Gives views one store of each kind. Each accessor asks the controller afresh and returns the
 * current workspace's store, or otherwise a stand-by store built lazily on the signed-out API and
 * kept for the scope's life. sessionChanged compares the controller's workspace with the last one
 * seen and emits storesChanged only when it differs, so other session changes cause no reconnects.
 */
#include "console/ui/widgets/WorkspaceScope.h"

#include <QVBoxLayout>

namespace quillane {

namespace {

// The stand-by store of one kind, made on its first need.
template <class Store>
Store& standBy(std::unique_ptr<Store>& slot, ConsoleApi& api)
{
    // Made once and reused, so every later signed-out call returns the same store and views
    // connected to it stay connected.
    if (!slot)
        slot = std::make_unique<Store>(api);
    return *slot;
}

} // namespace

WorkspaceScope::WorkspaceScope(SessionController* controller, QWidget* content, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_content(content)
{
    setObjectName("workspace-scope");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
    if (controller) {
        // Recorded now so that a first change notification that keeps the same workspace emits
        // nothing.
        m_shown = controller->workspace();
        connect(controller, &SessionController::changed, this, &WorkspaceScope::sessionChanged);
    }
}

WorkspaceScope::~WorkspaceScope() = default;

WorkspaceScope* WorkspaceScope::of(const QWidget* context)
{
    // Walks up from context itself; a widget outside any scope, such as the menu bar, falls back
    // to the first scope among its window's descendants.
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<WorkspaceScope*>(const_cast<QWidget*>(w)))
            return scope;
    }
    return context ? context->window()->findChild<WorkspaceScope*>() : nullptr;
}

bool WorkspaceScope::standingBy() const
{
    return !m_controller || !m_controller->workspace();
}

CatalogStore& WorkspaceScope::catalog()
{
    if (Workspace* workspace = m_controller ? m_controller->workspace() : nullptr)
        return workspace->catalog();
    return standBy(m_catalog, m_signedOut);
}

PublishStore& WorkspaceScope::publish()
{
    if (Workspace* workspace = m_controller ? m_controller->workspace() : nullptr)
        return workspace->publish();
    return standBy(m_publish, m_signedOut);
}

AuditStore& WorkspaceScope::audit()
{
    if (Workspace* workspace = m_controller ? m_controller->workspace() : nullptr)
        return workspace->audit();
    return standBy(m_audit, m_signedOut);
}

UsersStore& WorkspaceScope::users()
{
    if (Workspace* workspace = m_controller ? m_controller->workspace() : nullptr)
        return workspace->users();
    return standBy(m_users, m_signedOut);
}

void WorkspaceScope::sessionChanged()
{
    Workspace* now = m_controller ? m_controller->workspace() : nullptr;
    if (now == m_shown.data())
        return;
    m_shown = now;
    Q_EMIT storesChanged();
}

} // namespace quillane
