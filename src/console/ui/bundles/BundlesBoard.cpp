#include "console/ui/bundles/BundlesBoard.h"

#include "console/ui/bundles/BoardCardList.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace quillane {

namespace {

// The column (a child of `board`) that holds `widget`, or null.
QWidget* columnHolding(const QWidget* board, QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->parentWidget() == board)
            return w;
    }
    return nullptr;
}

} // namespace

void BundlesBoard::orderTabStops(QWidget* before, const QList<QWidget*>& columns)
{
    // Qt orders only widgets that take the focus.
    QWidget* previous = before && before->focusPolicy() != Qt::NoFocus ? before : nullptr;
    for (QWidget* column : columns) {
        // Depth first: a column's header, its range row, then its cards. A
        // field that hands the focus to its editor is ordered as one: Qt
        // moves the editor with it.
        QWidget* compound = nullptr;
        for (QWidget* stop : column->findChildren<QWidget*>()) {
            if (!(stop->focusPolicy() & Qt::TabFocus) || (compound && compound->isAncestorOf(stop)))
                continue;
            if (previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
            // The focus lands on the editor of a field.
            stop->installEventFilter(this);
            if (QWidget* editor = stop->focusProxy()) {
                editor->installEventFilter(this);
                compound = stop;
            }
        }
    }
}

bool BundlesBoard::eventFilter(QObject* watched, QEvent* event)
{
    // Only Tab scrolls: a click lands on what shows already, and the focus
    // given back when a sheet closes leaves the board where the user left it.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* column = columnHolding(this, qobject_cast<QWidget*>(watched));
        auto* area = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr;
        if (column && area && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
            area->ensureWidgetVisible(column, padding, 0);
    }
    return QWidget::eventFilter(watched, event);
}

void BundlesBoard::keyPressEvent(QKeyEvent* event)
{
    // Keys that a field inside the board left unused bubble up here; only
    // the board's own focus, or its cards', steps cards.
    QWidget* focus = QApplication::focusWidget();
    const bool ours = focus == this || (qobject_cast<BoardCardList*>(focus) && isAncestorOf(focus));
    if (ours && onKey && onKey(event)) {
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
