#pragma once
// Work a view starts once it has first been drawn: a screen's first load,
// a note's fresh counts.

#include <QWidget>

#include <functional>

namespace quillane {

// Call from a showEvent: the first time (`started` false), runs `action`
// after the frame in which `widget` is shown, provided the widget is still
// there and shown then. Later calls do nothing.
void startAfterFirstFrame(QWidget* widget, bool& started, std::function<void()> action);

} // namespace quillane
