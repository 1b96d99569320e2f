#pragma once
// Where the first window opens and how small it may become, as a plain
// function of the screen's available area.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace quillane {

struct WindowGeometry {
    QRect content;   // the window's content rectangle, in screen coordinates
    QSize minimum;   // the smallest content size the user may choose
    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// The content opens at `preferred` where it fits in `available` together
// with the window's `frame` (title bar and borders, none when not yet
// known), otherwise as large as fits; it is centred in `available`. The
// minimum is `minimum`, or what fits when that is smaller. An empty
// `available` (no screen) keeps both sizes and places the window at the
// origin.
WindowGeometry initialWindowGeometry(const QRect& available, QSize preferred, QSize minimum,
                                     const QMargins& frame = {});

} // namespace quillane
