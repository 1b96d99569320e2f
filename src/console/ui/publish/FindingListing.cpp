#include "console/ui/publish/FindingListing.h"

#include "kit/FocusRing.h"
#include "kit/Icon.h"
#include "kit/Text.h"
#include "kit/Theme.h"
#include "wire/Text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace quillane {

namespace {

constexpr QMargins padding = tokens::padding::row;
constexpr int chevron = 12;
constexpr int separatorInset = 12;

} // namespace

std::vector<FindingRow> findingRows(const FindingGroup& group)
{
    std::vector<FindingRow> rows;
    const size_t shown = std::min<size_t>(group.findings.size(), FindingListing::maxRows);
    rows.reserve(shown);
    for (size_t i = 0; i < shown; ++i) {
        const cv1::Finding& finding = group.findings[i];
        FindingRow row{.identifier = "finding-" + group.code + "-" + qs(finding.object_id()),
                       .title = qs(finding.message()),
                       .subtitle = {},
                       .objectType = qs(finding.object_type()),
                       .objectId = qs(finding.object_id())};
        if (!row.objectType.isEmpty())
            row.subtitle = row.objectType + QLatin1Char(' ') + row.objectId;
        else if (!finding.catalog_source().empty())
            row.subtitle = qs(finding.catalog_source());
        rows.push_back(std::move(row));
    }
    return rows;
}

FindingListing::FindingListing(std::vector<FindingRow> rows, OpenAction onOpen, QWidget* parent)
    : QWidget(parent), m_rows(std::move(rows)), m_onOpen(std::move(onOpen))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    const bool opens = std::any_of(m_rows.begin(), m_rows.end(), [](const FindingRow& r) { return r.opens(); });
    setFocusPolicy(opens && m_onOpen ? Qt::TabFocus : Qt::NoFocus);
    // The ring lies just inside the current row, as in a list of row widgets.
    VelmoraFocusRing::attach(this, [this] {
        const qreal inset = VelmoraFocusRing::offset + VelmoraFocusRing::width;
        return VelmoraFocusRing::Shape{QRectF(rowRect(m_current)).adjusted(inset, inset, -inset, -inset),
                                       tokens::radius::rowFocusRing};
    });
    VelmoraTheme::follow(this, [this] {
        layoutRows();
        update();
    });
    layoutRows();
}

void FindingListing::layoutRows()
{
    m_metrics = {.title = VelmoraText::body(this).lineHeightPx(),
                 .subtitle = VelmoraText::caption(this).lineHeightPx()};
    m_tops.assign(m_rows.size() + 1, 0);
    int top = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (i > 0)
            ++top; // the separator
        m_tops[i] = top;
        top += padding.top() + m_metrics.title + (m_rows[i].subtitle.isEmpty() ? 0 : m_metrics.subtitle)
               + padding.bottom();
    }
    m_tops.back() = top;
    setFixedHeight(top);
    updateGeometry();
}

QSize FindingListing::sizeHint() const
{
    return {320, m_tops.back()};
}

int FindingListing::indexOf(const QString& identifier) const
{
    const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                 [&](const FindingRow& r) { return r.identifier == identifier; });
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

QRect FindingListing::rowRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const int top = m_tops[size_t(index)];
    const int bottom = index + 1 < count() ? m_tops[size_t(index) + 1] - 1 : m_tops.back();
    return QRect(0, top, width(), bottom - top);
}

int FindingListing::rowAt(QPoint pos) const
{
    if (!rect().contains(pos))
        return -1;
    // The last row whose top is at or above the point.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, pos.y());
    const int index = int(after - m_tops.begin()) - 1;
    return rowRect(index).contains(pos) ? index : -1;
}

void FindingListing::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const VelmoraPalette& palette = VelmoraTheme::of(this);
    const VelmoraTextStyle title = VelmoraText::body(this);
    const VelmoraTextStyle subtitle = VelmoraText::caption(this);
    const QFontMetrics titleMetrics(title.font);
    const QFontMetrics subtitleMetrics(subtitle.font);
    const QColor chevronColor = palette.color(VelmoraRole::textTertiary);
    const QRect exposed = event->rect();

    const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, exposed.top());
    int index = std::max(0, int(after - m_tops.begin()) - 1);
    const int first = index;
    for (; index < count() && m_tops[size_t(index)] <= exposed.bottom(); ++index) {
        const FindingRow& row = m_rows[size_t(index)];
        const QRect r = rowRect(index);
        if (index == m_hovered && row.opens() && m_onOpen)
            painter.fillRect(r, palette.hover);
        const int left = r.left() + padding.left();
        const int right = r.right() + 1 - padding.right() - (row.opens() ? chevron : 0);
        const int textWidth = std::max(0, right - left);
        int y = r.top() + padding.top();
        painter.setFont(title.font);
        painter.setPen(title.color);
        painter.drawText(QRect(left, y, textWidth, m_metrics.title), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
        y += m_metrics.title;
        if (!row.subtitle.isEmpty()) {
            painter.setFont(subtitle.font);
            painter.setPen(subtitle.color);
            painter.drawText(QRect(left, y, textWidth, m_metrics.subtitle), Qt::AlignLeft | Qt::AlignVCenter,
                             subtitleMetrics.elidedText(row.subtitle, Qt::ElideRight, textWidth));
        }
        if (row.opens())
            VelmoraIcon::paint(painter, VelmoraGlyph::chevronRight,
                               QRectF(right, r.top() + (r.height() - chevron) / 2.0, chevron, chevron),
                               chevronColor);
        if (index + 1 < count())
            painter.fillRect(QRect(separatorInset, r.bottom() + 1, std::max(0, width() - separatorInset), 1),
                             palette.separator);
    }
    m_lastPainted = {first, index};
}

void FindingListing::setHovered(int index)
{
    if (index == m_hovered)
        return;
    const QRect before = rowRect(m_hovered);
    m_hovered = index;
    const bool opens = index >= 0 && m_rows[size_t(index)].opens() && m_onOpen;
    setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update(before);
    update(rowRect(index));
}

void FindingListing::setCurrent(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    // The focus ring takes the current row's shape again.
    QEvent moved(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &moved);
    // Scrolled into view within the scrolling column that holds the group.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (area && area->widget() && area->widget()->isAncestorOf(this)) {
            const QRect r = rowRect(index);
            const QPoint centre = mapTo(area->widget(), r.center());
            area->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2 + 1);
            break;
        }
    }
}

void FindingListing::open(int index)
{
    if (index < 0 || index >= count() || !m_rows[size_t(index)].opens() || !m_onOpen)
        return;
    // Copies: the action may replace this listing.
    const OpenAction action = m_onOpen;
    const FindingRow row = m_rows[size_t(index)];
    action(row.objectType, row.objectId);
}

void FindingListing::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(rowAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void FindingListing::leaveEvent(QEvent* event)
{
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void FindingListing::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = rowAt(event->position().toPoint());
    event->accept();
}

void FindingListing::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A click is a press and a release on the same row.
    const int pressed = std::exchange(m_pressed, -1);
    const int index = rowAt(event->position().toPoint());
    event->accept();
    if (index < 0 || index != pressed)
        return;
    setCurrent(index);
    open(index);
}

void FindingListing::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrent(m_current - 1);
        break;
    case Qt::Key_Down:
        setCurrent(m_current + 1);
        break;
    case Qt::Key_Home:
        setCurrent(0);
        break;
    case Qt::Key_End:
        setCurrent(count() - 1);
        break;
    case Qt::Key_Space:
        if (event->isAutoRepeat())
            break;
        open(m_current);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        open(m_current);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace quillane
