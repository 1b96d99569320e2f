#pragma once
// The rules of the bundles board that no widget needs to decide: what a
// drag of a card carries, which card's slot takes a drop, and what a click
// does to the selection.

#include <QString>
#include <QStringList>

#include <functional>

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

} // namespace quillane
