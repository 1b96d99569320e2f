#pragma once
// What the kit's text fields share about the Qt editors inside them.

#include <QPalette>

class QLineEdit;
class QWidget;

namespace quillane::kitfield {

// A frameless single-line editor; the field around it paints the box.
QLineEdit* makeLineEdit(QWidget* parent);

// Colours of an editor inside a kit field: transparent base (the field
// paints the box), `text` (`textSecondary` while disabled: a read-only value,
// not a placeholder), a selection tinted with the accent.
QPalette editorPalette(const QWidget* context, QPalette palette);

} // namespace quillane::kitfield
