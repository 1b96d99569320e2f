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

// Runs `action` once, after the frame in which `widget` or anything inside
// it is first drawn, provided the widget is still there then. For work that
// the first frame must not wait for, when the widget is not shown yet.
void runAfterFirstPaint(QWidget* widget, std::function<void()> action);

} // namespace quillane
