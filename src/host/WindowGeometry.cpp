/*
 * Works out where the first window opens and how small it may get, from the screen's available
 * area. The preferred size is shrunk to what fits inside the frame, and the framed window is then
 * centred.
 */
#include "host/WindowGeometry.h"

namespace quillane {

WindowGeometry initialWindowGeometry(const QRect& available, QSize preferred, QSize minimum, const QMargins& frame)
{
    if (available.isEmpty())
        return {QRect(QPoint(0, 0), preferred), minimum};
    // The room is kept at least 1x1, so a frame larger than the area never gives an empty or
    // negative size. Example: an area of 1280x800 with a 28-pixel title bar leaves 1280x772; a
    // preferred 1320x820 becomes 1280x772, and the 1280x800 outer window sits at the area's
    // top-left.
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    const QSize size = preferred.boundedTo(room);
    const QSize outer = size.grownBy(frame);
    const QPoint outerTopLeft(available.x() + (available.width() - outer.width()) / 2,
                              available.y() + (available.height() - outer.height()) / 2);
    const QRect content(outerTopLeft + QPoint(frame.left(), frame.top()), size);
    return {content, minimum.boundedTo(room)};
}

} // namespace quillane
