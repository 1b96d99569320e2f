#pragma once
// The updater's items of the application menu: this build's label (shown
// disabled) and "Check for Updates…".

#include <QList>

class QAction;
class QObject;

namespace quillane {

class Updater;

// The items for the installed updater, owned by `parent`: the label action
// ("update-menu-version", no action, disabled) and "Check for Updates…"
// ("update-menu-check", runs checkNow). Empty when no updater is installed.
QList<QAction*> updateMenuItems(QObject* parent);
QList<QAction*> updateMenuItems(QObject* parent, Updater* updater);

} // namespace quillane
