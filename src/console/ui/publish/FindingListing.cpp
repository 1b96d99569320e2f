#include "console/ui/publish/FindingListing.h"

#include "console/ui/publish/FindingListingAccessible.h"
#include "console/ui/widgets/ServerText.h"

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
constexpr int separatorInset = tokens::space::large;
// A message is shown on one line whatever it holds: a line break in the
// server's text would otherwise spill into the row below.
constexpr int lineFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// A server's name, whole, as an isolated run with its direction controls
// marked; empty stays empty.
QString markedLine(const std::string& text)
{
    return text.empty() ? QString() : isolate(markedControls(qs(text)));
}

} // namespace

std::vector<FindingRow> findingRows(const FindingGroup& group)
{
    std::vector<FindingRow> rows;
    const size_t shown = std::min<size_t>(group.findings.size(), FindingListing::maxRows);
    rows.reserve(shown);
    for (size_t i = 0; i < shown; ++i) {
        const cv1::Finding& finding = group.findings[i];
        // The message is a sentence of the server's, laid out left to right
        // whatever names it holds; the object's type, its id and the
        // catalogue source are isolated runs. Direction controls in any of
        // them show as marks.
        FindingRow row{.identifier = "finding-" + group.code + "-" + qs(finding.object_id()),
                       .title = serverSentence(finding.message()),
                       .subtitle = {},
                       .objectType = qs(finding.object_type()),
                       .objectId = qs(finding.object_id())};
        if (!row.objectType.isEmpty())
            row.subtitle =
                markedLine(finding.object_type()) + QLatin1Char(' ') + markedLine(finding.object_id());
        else if (!finding.catalog_source().empty())
            row.subtitle = markedLine(finding.catalog_source());
        rows.push_back(std::move(row));
    }
    return rows;
}

FindingListing::FindingListing(std::vector<FindingRow> rows, OpenAction onOpen, QWidget* parent)
    : QWidget(parent), m_rows(std::move(rows)), m_onOpen(std::move(onOpen))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    m_current = nextOpening(-1, true);
    setFocusPolicy(m_current >= 0 ? Qt::TabFocus : Qt::NoFocus);
    // The ring lies just inside the current row, as in a list of row widgets.
    VelmoraFocusRing::attach(this, [this] {
        constexpr qreal inset = VelmoraFocusRing::reach;
        return VelmoraFocusRing::Shape{QRectF(rowRect(m_current)).adjusted(inset, inset, -inset, -inset),
                                       tokens::radius::rowFocusRing};
    });
    VelmoraTheme::follow(this, [this] {
        layoutRows();
        update();
    });
    FindingListingAccessible::install();
    layoutRows();
}

FindingListing::~FindingListing()
{
    m_life.end();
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
        painter.drawText(QRect(left, y, textWidth, m_metrics.title), lineFlags,
                         titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
        y += m_metrics.title;
        if (!row.subtitle.isEmpty()) {
            painter.setFont(subtitle.font);
            painter.setPen(subtitle.color);
            painter.drawText(QRect(left, y, textWidth, m_metrics.subtitle), lineFlags,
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
    if (index < 0 || index >= count() || !m_rows[size_t(index)].opens())
        return;
    m_current = index;
    showCurrent();
}

void FindingListing::showCurrent()
{
    // The focus ring takes the current row's shape again.
    QEvent moved(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &moved);
    const QRect r = rowRect(m_current);
    // Scrolled into view within the scrolling column that holds the group.
    for (QWidget* w = parentWidget(); w && !r.isEmpty(); w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (area && area->widget() && area->widget()->isAncestorOf(this)) {
            const QPoint centre = mapTo(area->widget(), r.center());
            area->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2 + 1);
            break;
        }
    }
    if (hasFocus())
        FindingListingAccessible::focusMoved(this, m_current);
}

int FindingListing::nextOpening(int from, bool forward) const
{
    for (int i = forward ? from + 1 : from - 1; i >= 0 && i < count(); i += forward ? 1 : -1)
        if (m_rows[size_t(i)].opens())
            return i;
    return -1;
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
    const bool activate = event->modifiers() == Qt::NoModifier
        && ((event->key() == Qt::Key_Space && !event->isAutoRepeat()) || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter);
    if (!activate) {
        QWidget::keyPressEvent(event);
        return;
    }
    open(m_current);
    event->accept();
}

void FindingListing::focusInEvent(QFocusEvent* event)
{
    // Tab comes in at the first row that opens, Shift+Tab at the last.
    if (event->reason() == Qt::TabFocusReason)
        m_current = nextOpening(-1, true);
    else if (event->reason() == Qt::BacktabFocusReason)
        m_current = nextOpening(count(), false);
    showCurrent();
    QWidget::focusInEvent(event);
}

bool FindingListing::focusNextPrevChild(bool next)
{
    // Within the listing Tab moves from row to row; past its last row (or
    // before its first) the focus leaves it as usual.
    const int to = nextOpening(m_current, next);
    if (to < 0)
        return QWidget::focusNextPrevChild(next);
    setCurrent(to);
    return true;
}

QVariant FindingListing::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The scrolling view keeps this rectangle in sight when the focus comes
    // in, rather than the middle of the whole listing.
    if (query == Qt::ImCursorRectangle && m_current >= 0)
        return rowRect(m_current);
    return QWidget::inputMethodQuery(query);
}

} // namespace quillane
