#pragma once
// Keyboard focus that shows on every kind of control.
//
// The ring is `width::focusRing` of `accent`, drawn `gap::focusRing` clear
// of the control's own shape, outside it: a primary button's accent fill, a
// switch that is on and a selected sidebar entry all keep their look and
// gain the ring around it.
// A control names its shape once (`attach`); one ring widget per window
// follows whichever attached control holds the focus, above its siblings,
// clipped to the scrolling views that hold the control.
//
//   ring: width::focusRing ─┐  ┌─ gap::focusRing
//                           ▼  ▼
//                          ╭────────────╮
//                          │ ╭────────╮ │
//                          │ │ control│ │
//                          │ ╰────────╯ │
//                          ╰────────────╯

#include "kit/Tokens.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace quillane {

class VelmoraFocusRing {
public:
    // The control's outline, in its own coordinates. A control that fills
    // its scrolling view edge to edge (a list row, a table) gives a shape
    // inset far enough for the ring to stay inside it.
    struct Shape {
        QRectF rect;
        qreal radius = 0;
    };
    using ShapeOf = std::function<Shape()>;

    // How far the ring's outer edge lies outside the shape: the inset of a
    // shape that keeps the ring inside the control's own edge.
    static constexpr qreal reach = tokens::gap::focusRing + tokens::width::focusRing;

    // Shows the ring around `shape()` while `control` holds the focus, or
    // while the widget it hands the focus to (its focus proxy, such as a
    // text field's editor) does.
    static void attach(QWidget* control, ShapeOf shape);

    // `control` now gives another shape (a list whose current item moved, a
    // segmented control whose chosen segment changed):
    // the ring follows it when it is shown around `control`.
    static void shapeChanged(QWidget* control);

    // The control whose ring is shown now, and the ring's outer edge in
    // that control's coordinates; null and empty while none is shown.
    static QWidget* ringedControl();
    static QRectF outerRect();
};

} // namespace quillane
