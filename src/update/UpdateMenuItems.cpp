/*
 * Builds the updater's two menu actions, owned by `parent`, and builds none without an updater.
 */
#include "update/UpdateMenuItems.h"

#include "core/AppIdentity.h"
#include "update/Updater.h"
#include "update/UpdaterTexts.h"

#include <QAction>
#include <QPointer>

namespace quillane {

QList<QAction*> updateMenuItems(QObject* parent)
{
    return updateMenuItems(parent, Updater::installed());
}

QList<QAction*> updateMenuItems(QObject* parent, Updater* updater)
{
    if (!updater)
        return {};
    auto* version = new QAction(AppIdentity::label(), parent);
    version->setObjectName("update-menu-version");
    version->setEnabled(false);
    // Placed by the menu bar, never moved by the platform's menu heuristics.
    version->setMenuRole(QAction::NoRole);

    auto* check = new QAction(QString::fromUtf8(updater_texts::checkForUpdates), parent);
    check->setObjectName("update-menu-check");
    check->setMenuRole(QAction::NoRole);
    // The updater is held through a QPointer, so a trigger that comes after the updater is
    // destroyed does nothing instead of calling a dangling pointer.
    QObject::connect(check, &QAction::triggered, check, [target = QPointer<Updater>(updater)] {
        if (target)
            target->checkNow();
    });
    return {version, check};
}

} // namespace quillane
