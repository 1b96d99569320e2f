#pragma once
// What assistive tools see of the kit's controls.
//
// The kit paints its controls itself, so Qt's accessibility knows them
// only as anonymous widgets. Each control family has an interface (role,
// name, state and actions), made by one factory that the controls install
// as the first of them is built. An interface reaches its control through
// a checked cast: while the control is being destroyed it answers as
// invalid and never reads the control's state.
//
// Names: what the owner set with setAccessibleName comes first; then the
// control's own text (a button's label, else its tool tip; a toggle's
// label; a row's title); a field or a choice is named by the label of the
// form row it sits in, or by a label that has it as its buddy, else by its
// placeholder. A plain widget that VelmoraPressable makes clickable is a
// button named by the labels and badges it shows.
// Banners and badges read as their text.

#include <QString>

class QWidget;

namespace quillane::kitaccess {

// Registers the kit's interfaces with Qt's accessibility, once per process.
void install();

// The label that names `widget`: that of the form row whose field holds
// it, else the text of a label beside it that has it as its buddy
// (QLabel::setBuddy); empty when none.
QString formLabel(const QWidget* widget);

// The name of a field: the owner's accessible name, else its form row's
// label, else `fallback` (a placeholder).
QString fieldName(const QWidget* widget, const QString& fallback);

// Tells assistive tools that `widget` (a banner, an error text) that shows
// has changed its text, so that they read it again. Appearing needs no
// call: Qt tells them a widget shows.
void announce(QWidget* widget);

// Tells assistive tools that part `index` of `control` (a segment of a
// segmented control) holds the keyboard focus.
void focusPart(QWidget* control, int index);

// The text fields and search fields in `root` (itself included) name their
// editors again: a form row's label changed or the row took a new field.
void renameFields(QWidget* root);

} // namespace quillane::kitaccess
