#pragma once
// The rules of the bundles board that no widget needs to decide: what a
// drag of a card carries, which card's slot takes a drop, what a click
// does to the selection, and what a key does in a column's cards.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillane {

// What a card drags: the selection in selection order when it is selected,
// else its own id alone.
QStringList dragPayload(const QString& cardId, const QStringList& selection);

// Whether a card's slot takes `payload`: exactly one id of its own column
// other than its own.
bool slotAccepts(const QStringList& payload, const QString& cardId, const std::function<bool(const QString&)>& inColumn);

// The selection after a click on `id` with `modifiers`: Ctrl, Meta or Shift
// adds or removes `id`; a plain click selects `id` alone, or nothing when it
// was the only one selected.
QStringList tapSelection(const QStringList& selection, const QString& id, Qt::KeyboardModifiers modifiers);

// What a key does in a column's card list, whose current card is one Tab
// stop: the arrows, Home and End make another card current (without
// selecting it); Space selects the current card as a click does, and with
// Ctrl, Meta or Shift toggles it as such a click does; Return and Enter
// select as a plain click; the Menu key and Shift+F10 open the card's menu.
// Alt with the arrows is left to the board (it steps the selected card).
struct CardKeyAction {
    enum class Kind { pass, move, tap, menu };
    Kind kind = Kind::pass;
    qsizetype to = -1;                     // move: the card that becomes current
    Qt::KeyboardModifiers tapModifiers{};  // tap: the click's modifiers
    bool operator==(const CardKeyAction&) const = default;
};

CardKeyAction cardKeyAction(int key, Qt::KeyboardModifiers modifiers, qsizetype current, qsizetype count);

} // namespace quillane
