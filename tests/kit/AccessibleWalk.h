#pragma once
// Walks what assistive tools see of a window (Qt's accessibility tree, in
// process) and lists every element that can take the focus or be pressed
// but has no role or no name: an element a screen reader cannot announce.
//
// Tables and rulers are not walked into: their cells and items are made on
// demand and checked by their own tests.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>
#include <QWidget>

namespace quillane::test {

struct AccessibleWalk {
    QStringList problems; // one line per unnamed or role-less control
    QStringList named; // "<role in hex> <name>" of every element that has a name
    int visited = 0;
};

namespace detail {

inline bool presses(QAccessibleInterface* iface)
{
    QAccessibleActionInterface* actions = iface->actionInterface();
    if (!actions)
        return false;
    QStringList names = actions->actionNames();
    names.removeAll(QAccessibleActionInterface::setFocusAction());
    return !names.isEmpty();
}

// Where an element sits, by its objects' names or classes.
inline QString describe(QAccessibleInterface* iface)
{
    QObject* object = iface->object();
    if (!object)
        return QStringLiteral("(painted part of) ") + (iface->parent() ? describe(iface->parent()) : QString());
    const QString name = object->objectName();
    return QString::fromLatin1(object->metaObject()->className()) + (name.isEmpty() ? QString() : "#" + name);
}

inline bool walkedPast(QAccessibleInterface* iface)
{
    if (iface->role() == QAccessible::Table || iface->role() == QAccessible::Tree)
        return true;
    QObject* object = iface->object();
    return object
        && (object->inherits("quillane::VelmoraTableView") || object->inherits("quillane::VelmoraRangeRuler"));
}

inline void walk(QAccessibleInterface* iface, AccessibleWalk& out, int depth)
{
    if (!iface || !iface->isValid() || depth > 60)
        return;
    ++out.visited;
    const QAccessible::State state = iface->state();
    if (state.invisible)
        return;
    if (walkedPast(iface))
        return;
    const QAccessible::Role role = iface->role();
    const QString name = iface->text(QAccessible::Name).trimmed();
    if (!name.isEmpty())
        out.named.append(QStringLiteral("0x%1 %2").arg(int(role), 0, 16).arg(name));
    const bool unnamed = role == QAccessible::NoRole || role == QAccessible::Client || name.isEmpty();
    if (unnamed && (state.focusable || presses(iface))) {
        out.problems.append(
            QStringLiteral("%1: role 0x%2, name \"%3\"").arg(describe(iface)).arg(int(role), 0, 16).arg(name));
    }
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i)
        walk(iface->child(i), out, depth + 1);
}

} // namespace detail

// Walks everything under `root` (normally a window).
inline AccessibleWalk walkAccessible(QWidget* root)
{
    AccessibleWalk out;
    detail::walk(QAccessible::queryAccessibleInterface(root), out, 0);
    return out;
}

} // namespace quillane::test
