#include "kit/RangeRuler.h"

#include "kit/FocusRing.h"
#include "kit/Paint.h"
#include "kit/RangeRulerAccessible.h"
#include "kit/RovingStep.h"
#include "kit/Text.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace quillane {

namespace {

constexpr qreal trackRadius = 4;
constexpr qreal boxRadius = 3;
constexpr qreal labelInset = 4;
constexpr qreal tickBottomGap = 3;
constexpr qreal usedTickLength = 9;
constexpr qreal strayTickLength = 18;
constexpr qreal tickWidth = 1.2;
constexpr int infoMaxLines = 2;

// Beyond this many changed ticks between two paints the tick layer is
// drawn anew rather than strip by strip.
constexpr qsizetype maxPatchedTicks = 256;

qreal tickX(qint64 n, const RangeRulerAxis& axis)
{
    return axis.at(qreal(n) - 0.5);
}

// The whole pixels a tick at `x` can touch (1.2 px wide, not antialiased),
// with room to spare on either side.
QRect tickStrip(qreal x)
{
    return {int(std::floor(x)) - 2, 0, 5, rangeRulerBarHeight};
}

// The rectangle to draw again for a box that appears, goes or changes; one
// pixel wider for its antialiased edge.
QRect boxArea(const QRectF& rect)
{
    return rect.toAlignedRect().adjusted(-1, -1, 1, 1);
}

// The part of a block's box where its label goes: from the inset after its
// left edge to its right edge, beside the overlap boxes, which the label
// never sits under. Empty when no room is left.
QRectF labelRoom(const QRectF& box, const QList<RangeRulerLayout::Overlap>& overlaps)
{
    qreal left = box.left() + labelInset;
    qreal right = box.right() - 2;
    // An overlap over the start pushes the label past it (several may chain).
    for (bool moved = true; moved;) {
        moved = false;
        for (const RangeRulerLayout::Overlap& o : overlaps) {
            if (o.rect.left() <= left && o.rect.right() > left && o.rect.right() < box.right()) {
                left = o.rect.right() + labelInset;
                moved = true;
            }
        }
    }
    for (const RangeRulerLayout::Overlap& o : overlaps) {
        if (o.rect.left() > left && o.rect.left() < right)
            right = o.rect.left() - 2;
    }
    return right > left ? QRectF(left, box.top() + 1, right - left, box.height() - 1) : QRectF();
}

} // namespace

VelmoraRangeRuler::VelmoraRangeRuler(QWidget* parent) : VelmoraRangeRuler(Config{}, parent) {}

VelmoraRangeRuler::VelmoraRangeRuler(Config config, QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    VelmoraTheme::follow(this);
    RangeRulerAccessible::install();
    VelmoraFocusRing::attach(this, [this] { return VelmoraFocusRing::Shape{QRectF(blockRect(m_current)), 3}; });
    configure(std::move(config));
}

VelmoraRangeRuler::~VelmoraRangeRuler()
{
    m_life.end();
}

void VelmoraRangeRuler::configure(Config config)
{
    const bool samePlan = !m_layout.info.isNull() && config.blocks == m_config.blocks
        && config.otherNumbers == m_config.otherNumbers;
    m_config = std::move(config);
    if (samePlan)
        return;
    // A Tab stop while there is a block to reach; the current block stays
    // while it is there, else the first one is.
    setFocusPolicy(m_config.blocks.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    if (!m_current.isEmpty() && blockIndex(m_current) < 0)
        m_current = m_config.blocks.isEmpty() ? QString() : m_config.blocks.front().id;
    relayout();
    VelmoraFocusRing::shapeChanged(this);
}

void VelmoraRangeRuler::relayout()
{
    RangeRulerLayout next = computeRangeRuler(m_config.blocks, m_config.otherNumbers, width(), m_hovered);
    const QRegion dirty = changedRegion(next);
    const bool newInfo = next.info != m_layout.info;
    const bool newParts = next.blocks.size() != m_layout.blocks.size() || next.overlaps != m_layout.overlaps
        || !std::equal(next.blocks.cbegin(), next.blocks.cend(), m_layout.blocks.cbegin(),
                       [](const auto& a, const auto& b) { return a.id == b.id && a.label == b.label; });
    const int before = !newInfo ? 0 : m_layout.info.isNull() ? -1 : infoHeight(width(), m_layout.info);
    m_layout = std::move(next);
    ++m_layoutRevision;
    if (newInfo && infoHeight(width(), m_layout.info) != before)
        updateGeometry();
    update(dirty);
    if (newParts)
        RangeRulerAccessible::partsChanged(this);
    else if (newInfo)
        RangeRulerAccessible::infoChanged(this);
}

// What looks different in `next` than in the current layout: the boxes,
// overlaps and ticks that changed, the labels and the line when they did.
QRegion VelmoraRangeRuler::changedRegion(const RangeRulerLayout& next)
{
    if (m_layout.info.isNull() || !(next.axis == m_layout.axis) || next.blocks.size() != m_layout.blocks.size()) {
        m_usedSorted = next.used;
        std::sort(m_usedSorted.begin(), m_usedSorted.end());
        m_allTicksStale = true;
        m_staleTicks.clear();
        return rect();
    }
    QRegion dirty;
    for (qsizetype i = 0; i < next.blocks.size(); ++i) {
        if (!(next.blocks[i] == m_layout.blocks[i])) {
            dirty += boxArea(m_layout.blocks[i].rect);
            dirty += boxArea(next.blocks[i].rect);
        }
    }
    if (next.overlaps != m_layout.overlaps) {
        for (const RangeRulerLayout* layout : {&std::as_const(m_layout), &next}) {
            for (const RangeRulerLayout::Overlap& o : layout->overlaps)
                dirty += boxArea(o.rect);
        }
    }
    if (next.labels != m_layout.labels)
        dirty += QRect(0, rangeRulerBarHeight, width(), rangeRulerLabelsHeight);
    if (next.info != m_layout.info || next.infoIsWarning != m_layout.infoIsWarning) {
        const int top = rangeRulerBarHeight + rangeRulerLabelsHeight;
        dirty += QRect(0, top, width(), std::max(0, height() - top));
    }
    return dirty + changedTicks(next);
}

// The strips of the ticks that `next` adds, drops or draws with another
// count than the current layout; noted for the tick layer's next paint.
QRegion VelmoraRangeRuler::changedTicks(const RangeRulerLayout& next)
{
    QList<qint64> used = next.used;
    std::sort(used.begin(), used.end());
    QList<qint64> changed;
    std::set_symmetric_difference(m_usedSorted.cbegin(), m_usedSorted.cend(), used.cbegin(), used.cend(),
                                  std::back_inserter(changed));
    std::set_symmetric_difference(m_layout.strays.cbegin(), m_layout.strays.cend(), next.strays.cbegin(),
                                  next.strays.cend(), std::back_inserter(changed));
    m_usedSorted = std::move(used);
    if (changed.isEmpty())
        return {};
    const QRect bar(0, 0, width(), rangeRulerBarHeight);
    if (m_allTicksStale || m_staleTicks.size() + changed.size() > maxPatchedTicks) {
        m_allTicksStale = true;
        m_staleTicks.clear();
        return bar;
    }
    QRegion strips;
    for (const qint64 n : std::as_const(changed))
        strips += tickStrip(tickX(n, next.axis));
    m_staleTicks += changed;
    return strips.intersected(bar);
}

void VelmoraRangeRuler::setHovered(const QString& id)
{
    if (id == m_hovered)
        return;
    m_hovered = id;
    relayout();
}

QString VelmoraRangeRuler::blockAt(QPointF point) const
{
    // A later block lies on top.
    for (auto it = m_layout.blocks.crbegin(); it != m_layout.blocks.crend(); ++it) {
        if (it->rect.contains(point))
            return it->id;
    }
    return {};
}

QRect VelmoraRangeRuler::blockRect(const QString& id) const
{
    for (const RangeRulerLayout::Box& b : m_layout.blocks) {
        if (b.id == id)
            return b.rect.toAlignedRect();
    }
    return {};
}

QRect VelmoraRangeRuler::overlapRect(const QString& first, const QString& second) const
{
    for (const RangeRulerLayout::Overlap& o : m_layout.overlaps) {
        if (o.first == first && o.second == second)
            return o.rect.toAlignedRect();
    }
    return {};
}

QRect VelmoraRangeRuler::infoRect() const
{
    const int top = rangeRulerBarHeight + rangeRulerLabelsHeight + rangeRulerInfoGap;
    return {0, top, width(), infoHeight(width(), m_layout.info)};
}

QColor VelmoraRangeRuler::blockColour(int index) const
{
    const VelmoraPalette& p = VelmoraTheme::of(this);
    switch (index % 6) {
    case 0: return p.accent;
    case 1: return p.success;
    case 2: return QColor::fromRgba(0xFFAF52DE);
    case 3: return QColor::fromRgba(0xFF30B0C7);
    case 4: return p.warning;
    default: return p.textSecondary;
    }
}

int VelmoraRangeRuler::infoHeight(int width, const QString& text) const
{
    const VelmoraTextStyle style = VelmoraText::caption(this);
    QTextLayout layout(text, style.font);
    layout.beginLayout();
    int lines = 0;
    while (lines < infoMaxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines) * style.lineHeightPx();
}

int VelmoraRangeRuler::heightForWidth(int width) const
{
    return rangeRulerBarHeight + rangeRulerLabelsHeight + rangeRulerInfoGap + infoHeight(width, m_layout.info);
}

QSize VelmoraRangeRuler::sizeHint() const
{
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

QSize VelmoraRangeRuler::minimumSizeHint() const
{
    return {0, heightForWidth(width() > 0 ? width() : 600)};
}

void VelmoraRangeRuler::resizeEvent(QResizeEvent*)
{
    relayout();
}

void VelmoraRangeRuler::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(blockAt(event->position()));
}

void VelmoraRangeRuler::leaveEvent(QEvent* event)
{
    setHovered({});
    QWidget::leaveEvent(event);
}

int VelmoraRangeRuler::blockIndex(const QString& id) const
{
    const QList<RangeRulerBlock>& blocks = m_config.blocks;
    const auto it = std::find_if(blocks.cbegin(), blocks.cend(), [&](const auto& b) { return b.id == id; });
    return it == blocks.cend() ? -1 : int(it - blocks.cbegin());
}

void VelmoraRangeRuler::setCurrent(const QString& id, bool tell)
{
    if (id != m_current) {
        m_current = id;
        VelmoraFocusRing::shapeChanged(this);
        if (tell)
            RangeRulerAccessible::focusChanged(this);
    }
    // The keyboard's hover: the line describes the current block.
    setHovered(id);
}

void VelmoraRangeRuler::keyPressEvent(QKeyEvent* event)
{
    const QList<RangeRulerBlock>& blocks = m_config.blocks;
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    const int current = blockIndex(m_current);
    const std::optional<qsizetype> to =
        plain ? velmoraRovingStep(event->key(), current, blocks.size(), Qt::Horizontal) : std::nullopt;
    const bool press = plain && current >= 0
                       && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                           || event->key() == Qt::Key_Space);
    if (to) {
        setCurrent(blocks.at(*to).id);
    } else if (press) {
        // A copy: jumping may configure this ruler again.
        if (const auto jump = m_config.onJump)
            jump(m_current);
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void VelmoraRangeRuler::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_config.blocks.isEmpty())
        return;
    setCurrent(blockIndex(m_current) >= 0 ? m_current : m_config.blocks.front().id, false);
    // Qt tells tools of the ruler's own focus after this event: the block
    // that has it comes after that.
    QTimer::singleShot(0, this, [this] { RangeRulerAccessible::focusChanged(this); });
}

void VelmoraRangeRuler::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (!underMouse() && m_hovered == m_current)
        setHovered({});
}

void VelmoraRangeRuler::mousePressEvent(QMouseEvent* event)
{
    const QString id = event->button() == Qt::LeftButton ? blockAt(event->position()) : QString();
    if (id.isEmpty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // A copy: jumping may configure this ruler again.
    if (const auto jump = m_config.onJump)
        jump(id);
}

void VelmoraRangeRuler::paintBlockLabels(QPainter& painter, const QRegion& dirty)
{
    QFont font = VelmoraText::base();
    font.setPointSizeF(10.5 * 72.0 / std::max(1, logicalDpiY()));
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(VelmoraTheme::of(this).text);
    for (const RangeRulerLayout::Box& b : std::as_const(m_layout.blocks)) {
        if (!dirty.intersects(boxArea(b.rect)))
            continue;
        const QRectF room = labelRoom(b.rect, m_layout.overlaps);
        if (room.isEmpty())
            continue;
        const QString shown = metrics.elidedText(b.label, Qt::ElideRight, room.width());
        if (shown.isEmpty())
            continue;
        painter.save();
        painter.setClipRect(room, Qt::IntersectClip);
        painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        painter.restore();
    }
}

void VelmoraRangeRuler::paintTicks(QPainter& painter)
{
    const VelmoraPalette& p = VelmoraTheme::of(this);
    const qreal ratio = devicePixelRatioF();
    TickKey key{m_layout.axis, QSize(width(), rangeRulerBarHeight), ratio, kitpaint::withAlpha(p.text, 0.75),
                p.danger};
    if (!(key == m_tickKey) || m_ticks.isNull()) {
        m_tickKey = std::move(key);
        m_ticks = QPixmap(QSize(std::max(1, width()), rangeRulerBarHeight) * ratio);
        m_ticks.setDevicePixelRatio(ratio);
        m_ticks.fill(Qt::transparent); // with an alpha channel
        m_allTicksStale = true;
    }
    if (m_allTicksStale || !m_staleTicks.isEmpty()) {
        // Left to right, the strips to draw again (all: one strip).
        std::vector<std::pair<qreal, qreal>> strips;
        if (m_allTicksStale) {
            strips.emplace_back(-std::numeric_limits<qreal>::infinity(), std::numeric_limits<qreal>::infinity());
        } else {
            QRegion area;
            for (const qint64 n : std::as_const(m_staleTicks))
                area += tickStrip(tickX(n, m_layout.axis));
            for (const QRect& r : area)
                strips.emplace_back(r.left(), r.right() + 1);
            std::sort(strips.begin(), strips.end());
        }
        const auto inStrip = [&](qreal x) {
            // A tick touches a strip when its x lies within 2 px of it.
            const auto it = std::upper_bound(strips.begin(), strips.end(), x + 2,
                                             [](qreal v, const std::pair<qreal, qreal>& s) { return v < s.first; });
            return it != strips.begin() && x - 2 < std::prev(it)->second;
        };
        QPainter tp(&m_ticks);
        tp.setCompositionMode(QPainter::CompositionMode_Source);
        if (!m_allTicksStale) {
            QRegion clip;
            for (const auto& [left, right] : strips)
                clip += QRect(int(left), 0, int(right - left), rangeRulerBarHeight);
            tp.setClipRegion(clip);
        }
        tp.fillRect(QRect(0, 0, width(), rangeRulerBarHeight), Qt::transparent);
        tp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Crisp lines on whole pixels: far cheaper for thousands of ticks.
        tp.setRenderHint(QPainter::Antialiasing, false);
        const qreal bottom = rangeRulerBarHeight - tickBottomGap;
        auto draw = [&](const QList<qint64>& numbers, qreal length, const QColor& colour) {
            QList<QLineF> lines;
            lines.reserve(m_allTicksStale ? numbers.size() : 0);
            for (qint64 n : numbers) {
                const qreal x = tickX(n, m_layout.axis);
                if (m_allTicksStale || inStrip(x))
                    lines.append(QLineF(x, bottom - length, x, bottom));
            }
            tp.setPen(QPen(colour, tickWidth));
            tp.drawLines(lines);
        };
        draw(m_layout.used, usedTickLength, m_tickKey.used);
        draw(m_layout.strays, strayTickLength, m_tickKey.stray);
        m_allTicksStale = false;
        m_staleTicks.clear();
    }
    painter.drawPixmap(0, 0, m_ticks);
}

// The break in the axis: a gap of bare track across the boxes and ticks,
// with a slanted line on either side.
void VelmoraRangeRuler::paintBreak(QPainter& painter)
{
    const QRectF gap = m_layout.axis.breakRect();
    if (gap.isEmpty())
        return;
    const VelmoraPalette& p = VelmoraTheme::of(this);
    painter.fillRect(gap.adjusted(2, 1, -2, -1), p.content);
    painter.setPen(QPen(p.textTertiary, 1.2));
    const qreal slant = 4;
    for (const qreal x : {gap.left() + 2, gap.right() - 2})
        painter.drawLine(QPointF(x - slant / 2, gap.bottom()), QPointF(x + slant / 2, gap.top()));
}

void VelmoraRangeRuler::paintEvent(QPaintEvent* event)
{
    // A change draws again only what it changed (see changedRegion).
    const QRegion& dirty = event->region();
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    const QRectF bar(0, 0, width(), rangeRulerBarHeight);
    painter.save();
    painter.setClipRect(bar);
    kitpaint::box(painter, bar, trackRadius, p.content, p.separator);

    // Hundreds of boxes: plain rounded rectangles (a fill inset by the
    // border, then the border as a pen), no path arithmetic.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const RangeRulerLayout::Box& b : std::as_const(m_layout.blocks)) {
        if (!dirty.intersects(boxArea(b.rect)))
            continue;
        const QColor colour = blockColour(b.colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kitpaint::withAlpha(colour, b.hovered ? 0.38 : 0.22));
        painter.drawRoundedRect(b.rect.adjusted(1, 1, -1, -1), boxRadius - 1, boxRadius - 1);
        painter.setPen(QPen(kitpaint::withAlpha(colour, 0.9), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(b.rect.adjusted(0.5, 0.5, -0.5, -0.5), boxRadius - 0.5, boxRadius - 0.5);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kitpaint::withAlpha(p.danger, 0.65));
    for (const RangeRulerLayout::Overlap& o : std::as_const(m_layout.overlaps)) {
        if (dirty.intersects(boxArea(o.rect)))
            painter.drawRoundedRect(o.rect, boxRadius, boxRadius);
    }
    paintBlockLabels(painter, dirty);
    paintTicks(painter);
    paintBreak(painter);
    painter.restore();

    QFont numberFont = VelmoraText::base();
    numberFont.setPixelSize(10);
    painter.setFont(numberFont);
    painter.setPen(p.textTertiary);
    painter.save();
    painter.setClipRect(QRectF(0, rangeRulerBarHeight, width(), rangeRulerLabelsHeight));
    for (const RangeRulerLayout::Label& l : std::as_const(m_layout.labels)) {
        if (dirty.intersects(l.rect.toAlignedRect()))
            painter.drawText(l.rect, Qt::AlignCenter, QString::number(l.value));
    }
    painter.restore();

    const QRect info = infoRect();
    if (!dirty.intersects(info))
        return;
    const VelmoraTextStyle caption = VelmoraText::caption(this);
    painter.setFont(caption.font);
    painter.setPen(m_layout.infoIsWarning ? p.danger : p.textSecondary);
    QTextLayout layout(m_layout.info, caption.font);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width()));
        lines.append(line);
    }
    layout.endLayout();
    const QFontMetrics metrics(caption.font);
    for (int i = 0; i < int(lines.size()) && i < infoMaxLines; ++i) {
        const QTextLine& line = lines.at(i);
        QString text = m_layout.info.mid(line.textStart(), line.textLength());
        if (i == infoMaxLines - 1 && lines.size() > infoMaxLines)
            text = metrics.elidedText(m_layout.info.mid(line.textStart()), Qt::ElideRight, width());
        painter.drawText(QRect(info.left(), info.top() + i * caption.lineHeightPx(), width(), caption.lineHeightPx()),
                         Qt::AlignLeft | Qt::AlignVCenter, text.trimmed());
    }
}

} // namespace quillane
