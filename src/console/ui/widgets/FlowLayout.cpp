/*
 * Lays out items left to right and wraps them to a new line when the next one would pass the right
 * edge. heightForWidth() and setGeometry() share arrange(), which only measures or also places.
 * Every item keeps its size hint; a line is as tall as its tallest item and centres the others
 * vertically.
 */
#include "console/ui/widgets/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace quillane {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes them when it is destroyed.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    // One line of everything.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        // Empty items, such as hidden widgets, take no space and no spacing.
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        width += (width > 0 ? m_spacing : 0) + s.width();
        height = std::max(height, s.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The minimum is the largest single item, as each item may sit on its own line.
    for (QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    // Items of one line share its height and sit centred in it.
    QList<std::pair<QLayoutItem*, QPoint>> line;
    auto place = [&] {
        for (const auto& [item, at] : line) {
            const QSize s = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(at.x(), at.y() + (lineHeight - s.height()) / 2), s));
        }
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // A line's first item is placed even when wider than the area. Example: width 100, spacing
        // 8, items 60 and 50: the second starts at 68, and 68+50 > 100, so it moves to the next
        // line.
        if (!line.isEmpty() && x + s.width() > area.right() + 1) {
            place();
            x = area.x();
            y += lineHeight + m_spacing;
            lineHeight = 0;
        }
        line.append({item, QPoint(x, y)});
        x += s.width() + m_spacing;
        lineHeight = std::max(lineHeight, s.height());
    }
    place();
    const QMargins m = contentsMargins();
    // Height from the rect's top to the last line's bottom plus the bottom margin; with no visible
    // items it is just the two margins.
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace quillane
