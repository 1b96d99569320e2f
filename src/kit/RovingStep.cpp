/*
 * Maps a navigation key to the item that becomes current among `count` items: Home and End jump to
 * either end, and the two arrows along the orientation step by one and stop at the ends.
 */
#include "kit/RovingStep.h"

#include <algorithm>

namespace quillane {

std::optional<qsizetype> velmoraRovingStep(int key, qsizetype current, qsizetype count, Qt::Orientation orientation)
{
    if (count <= 0)
        return std::nullopt;
    const bool vertical = orientation == Qt::Vertical;
    const int back = vertical ? Qt::Key_Up : Qt::Key_Left;
    const int forth = vertical ? Qt::Key_Down : Qt::Key_Right;
    const qsizetype last = count - 1;
    if (key == Qt::Key_Home)
        return 0;
    if (key == Qt::Key_End)
        return last;
    // With no valid current item, either arrow picks the first item: current -1, count 5 and
    // Key_Down give 0.
    if (current < 0 || current > last)
        return key == back || key == forth ? std::optional<qsizetype>(0) : std::nullopt;
    if (key == back)
        return std::max<qsizetype>(0, current - 1);
    if (key == forth)
        return std::min(last, current + 1);
    return std::nullopt;
}

} // namespace quillane
