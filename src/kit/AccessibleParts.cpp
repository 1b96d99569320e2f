/*
 * Implements the accessible interface of a painted part of a control and the list that keeps such
 * parts for one control. A PaintedPart stores only its owner, its index and a Facts function, and
 * asks that function again on every query, so its role, name, rect, state and press action always
 * follow the control as it is now. When the owner is gone or the function returns nothing, the
 * part answers as invalid. PartList registers a part with Qt's accessibility the first time its
 * index is asked for, reuses that id afterwards, and deletes every registered part when the list
 * itself is destroyed.
 */
#include "kit/AccessibleParts.h"

#include <QWidget>
#include <QWindow>

namespace quillane::kitaccess {

// --- painted part ---

PaintedPart::PaintedPart(QWidget* owner, int index, Facts facts)
    : m_owner(owner), m_index(index), m_facts(std::move(facts))
{
}

std::optional<PartFacts> PaintedPart::facts() const
{
    // An owner in its destructor no longer has its own class: the facts
    // function's cast fails and the part is gone.
    if (!m_owner || !m_facts)
        return std::nullopt;
    return m_facts(m_owner, m_index);
}

bool PaintedPart::isValid() const
{
    return facts().has_value();
}

QWindow* PaintedPart::window() const
{
    return m_owner ? m_owner->window()->windowHandle() : nullptr;
}

QAccessibleInterface* PaintedPart::parent() const
{
    return m_owner ? QAccessible::queryAccessibleInterface(m_owner) : nullptr;
}

QString PaintedPart::text(QAccessible::Text t) const
{
    const std::optional<PartFacts> f = facts();
    return f && t == QAccessible::Name ? f->name : QString();
}

QRect PaintedPart::rect() const
{
    const std::optional<PartFacts> f = facts();
    if (!f)
        return {};
    // The part's rect is in the control's coordinates, so it is moved to screen coordinates. For
    // example, a part at (10,4) of size 40×20, in a control whose origin sits at screen point
    // (300,200), becomes (310,204) with size 40×20.
    return {m_owner->mapToGlobal(f->rect.topLeft()), f->rect.size()};
}

QAccessible::Role PaintedPart::role() const
{
    const std::optional<PartFacts> f = facts();
    return f ? f->role : QAccessible::NoRole;
}

QAccessible::State PaintedPart::state() const
{
    if (const std::optional<PartFacts> f = facts())
        return f->state;
    QAccessible::State gone;
    gone.invalid = true;
    return gone;
}

void* PaintedPart::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is offered. A part with no press still has it, but lists no action
    // names.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList PaintedPart::actionNames() const
{
    const std::optional<PartFacts> f = facts();
    if (f && f->press)
        return {pressAction()};
    return {};
}

void PaintedPart::doAction(const QString& name)
{
    const std::optional<PartFacts> f = facts();
    // Any name other than the single press action is ignored.
    if (f && f->press && name == pressAction())
        f->press();
}

// --- list of parts ---

PartList::~PartList()
{
    for (QAccessible::Id id : std::as_const(m_ids)) {
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    }
}

QAccessibleInterface* PartList::part(QWidget* owner, int index, int count) const
{
    if (index < 0 || index >= count)
        return nullptr;
    // Slots that are filled with 0 are unregistered. Asking for index 3 of an empty list grows it
    // to four zeros and registers only index 3.
    if (m_ids.size() <= index)
        m_ids.resize(index + 1, 0);
    if (!m_ids[index])
        m_ids[index] = QAccessible::registerAccessibleInterface(new PaintedPart(owner, index, m_facts));
    return QAccessible::accessibleInterface(m_ids[index]);
}

int PartList::indexOf(const QAccessibleInterface* part) const
{
    // Only registered slots can match, so an index that has never been asked for is never found.
    for (int i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] && QAccessible::accessibleInterface(m_ids[i]) == part)
            return i;
    }
    return -1;
}

} // namespace quillane::kitaccess
