/*
 * Pure functions behind the board's drag, drop, click and key rules. Each one takes the selection,
 * ids or key state and returns the outcome, without touching a widget or a store.
 */
#include "console/ui/bundles/BoardRules.h"

#include "kit/RovingStep.h"

namespace quillane {

QStringList dragPayload(const QString& cardId, const QStringList& selection)
{
    // A drag of an unselected card carries that card alone, even while other cards are selected.
    return selection.contains(cardId) ? selection : QStringList{cardId};
}

bool slotAccepts(const QStringList& payload, const QString& cardId, const std::function<bool(const QString&)>& inColumn)
{
    // An empty `inColumn` rejects the drop. A payload of two or more ids never takes a slot and
    // falls through to the column: for example {"a","b"}.
    return payload.size() == 1 && payload.front() != cardId && inColumn && inColumn(payload.front());
}

QStringList tapSelection(const QStringList& selection, const QString& id, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier)) {
        QStringList next = selection;
        // removeOne fails only when `id` is absent, so the same call both removes and adds.
        if (!next.removeOne(id))
            next.append(id);
        return next;
    }
    if (selection.size() == 1 && selection.front() == id)
        return {};
    return {id};
}

CardKeyAction cardKeyAction(int key, Qt::KeyboardModifiers modifiers, qsizetype current, qsizetype count)
{
    using Kind = CardKeyAction::Kind;
    // The keypad flag is dropped, so keypad arrows and Enter count as unmodified.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers toggles = Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier;
    // Any key with Alt passes, so the board receives Alt with the arrows.
    if (held & Qt::AltModifier)
        return {};
    const bool hasCard = current >= 0 && current < count;
    switch (key) {
    case Qt::Key_Space:
        // Only Ctrl, Meta and Shift reach the tap. With none of them held, Space acts as a plain
        // click.
        return hasCard ? CardKeyAction{.kind = Kind::tap, .tapModifiers = held & toggles} : CardKeyAction{};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return hasCard && !held ? CardKeyAction{.kind = Kind::tap} : CardKeyAction{};
    case Qt::Key_Menu:
        return hasCard && !held ? CardKeyAction{.kind = Kind::menu} : CardKeyAction{};
    case Qt::Key_F10:
        return hasCard && held == Qt::ShiftModifier ? CardKeyAction{.kind = Kind::menu} : CardKeyAction{};
    default:
        break;
    }
    // Ctrl moves without selecting too, so that Ctrl+Space picks several.
    if (held & ~Qt::KeyboardModifiers(Qt::ControlModifier))
        return {};
    // Returns a position for the keys it steps; for any other key it returns nothing, so the key
    // passes.
    const std::optional<qsizetype> to = velmoraRovingStep(key, current, count, Qt::Vertical);
    return to ? CardKeyAction{.kind = Kind::move, .to = *to} : CardKeyAction{};
}

} // namespace quillane
