#include "console/ui/bundles/BundlesBoard.h"

#include "kit/Theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace quillane {

void BundlesBoard::keyPressEvent(QKeyEvent* event)
{
    // Keys that a field inside the board left unused bubble up here; only
    // the board's own focus steps cards.
    if (QApplication::focusWidget() == this && onKey && onKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BundlesBoard::setColumnCount(int count)
{
    if (count == m_columns)
        return;
    m_columns = count;
    setMinimumWidth(padding + count * step);
    update();
}

QRect BundlesBoard::columnRect(qsizetype index) const
{
    return {padding + int(index) * step, padding, BoardColumn::width, std::max(0, height() - 2 * padding)};
}

void BundlesBoard::paintEvent(QPaintEvent* event)
{
    if (m_columns == 0)
        return;
    const VelmoraPalette& palette = VelmoraTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.separator, 1));
    painter.setBrush(palette.group);
    const QRect area = event->rect();
    const int first = std::max(0, (area.left() - padding) / step);
    const int last = std::min(m_columns - 1, (area.right() - padding) / step);
    for (int i = first; i <= last; ++i) {
        if (!madeAt || !madeAt(i))
            painter.drawRoundedRect(QRectF(columnRect(i)).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
}

void BundlesBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (onResize)
        onResize();
}

} // namespace quillane
