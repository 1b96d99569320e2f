#pragma once
// The keys that move the current item of a control that is one Tab stop
// for many painted items (the cards of a board column, the blocks of the
// range ruler): the arrows along the items, Home and End.

#include <QtCore/qnamespace.h>

#include <optional>

namespace quillane {

// The item that becomes current for `key` among `count` items laid out
// along `orientation`, `current` being the current one (-1: none yet):
// the next or previous one, stopping at either end, the first (Home) or
// the last (End). None for any other key, or without items.
std::optional<qsizetype> velmoraRovingStep(int key, qsizetype current, qsizetype count, Qt::Orientation orientation);

} // namespace quillane
