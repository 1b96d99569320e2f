/*
 * Turns a number plan (blocks with a start, an end that is 0 when open, and their numbers, plus
 * numbers that belong to no block) into a RangeRulerLayout, then paints that layout as a ruler
 * widget. computeRangeRuler is a plain function: it finds the extent and an optional axis break,
 * splits numbers into used and strays, places a box for each block and for each overlapping pair,
 * chooses the label step and writes the information line. The widget keeps the last layout;
 * relayout builds the next one, diffs it in changedRegion and changedTicks so that only what
 * changed is repainted, and tells assistive tools. Ticks are cached in a pixmap keyed by axis,
 * size, pixel ratio and colours, and redrawn whole or strip by strip as m_allTicksStale and
 * m_staleTicks direct.
 */
#include "kit/RangeRuler.h"

#include "core/CountText.h"
#include "kit/Paint.h"
#include "kit/RangeRulerAccessible.h"
#include "kit/Text.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace quillane {

namespace {

// The smallest pixel distance between neighbouring axis labels; rangeRulerStep widens the step
// until it is met, and axisLabels uses it to thin labels before the far end.
constexpr qreal minLabelSpacing = 52;
constexpr qreal labelBoxWidth = 40;
constexpr qreal minBoxWidth = 3;
constexpr qreal boxInset = 2;
constexpr qreal trackRadius = 4;
constexpr qreal boxRadius = 3;
constexpr qreal labelInset = 4;
constexpr qreal tickBottomGap = 3;
constexpr qreal usedTickLength = 9;
constexpr qreal strayTickLength = 18;
constexpr qreal tickWidth = 1.2;
// How many strays strayText lists by value before it adds an ellipsis.
constexpr int previewCount = 8;
// The information line wraps to at most this many lines; infoHeight reserves them and paintEvent
// elides the last one when more would follow.
constexpr int infoMaxLines = 2;
// Label steps tried in order; once they run out, nextStep continues the 1, 2, 5 pattern.
const qint64 partSteps[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000};

const QString idleText = QStringLiteral("Number plan: hover a range for its numbers, click it to jump to its column");

// An end of 0 marks an open-ended block, which is drawn as running to the ruler's extent.
qint64 endOrExtent(const RangeRulerBlock& b, qint64 extent)
{
    return b.end == 0 ? extent : b.end;
}

// Past a break, the far numbers take this share of the width (at most
// farMaxWidth px), after a gap of breakGap px; a ruler narrower than
// minBreakWidth has no break.
constexpr qreal farShare = 0.15;
constexpr qreal farMaxWidth = 140;
constexpr qreal breakGap = 12;
constexpr qreal minBreakWidth = 200;
// A label's width per digit at 10 px, generous for any font, and its
// padding; and the room between two labels.
constexpr qreal labelDigitWidth = 7;
constexpr qreal labelPadding = 6;
constexpr qreal labelGap = 8;

// Example: m = 1000 gives 1000 + max(10, 80) = 1080; m = 50 gives 50 + max(10, 4) = 60, so a small
// plan always keeps at least 10 numbers of room past its largest.
qint64 margined(qint64 m)
{
    // ceil(0.08 × m) in whole numbers; an LCN near 2^31 with its margin
    // needs more than 32 bits.
    return m + std::max<qint64>(10, (m * 8 + 99) / 100);
}

// A box from `lo` to `hi` (numbers) on the axis: at least 3 px and at most
// the width, and 3 px even on a ruler narrower than that.
QRectF numberBox(qint64 lo, qint64 hi, const RangeRulerAxis& axis)
{
    const qreal width = axis.width;
    // Number n takes the cell from n−1 to n. Example: extent 100 and width 500, with lo = 11 and
    // hi = 20, give left 50 and a width of 50.
    const qreal left = axis.at(qreal(lo - 1));
    qreal w = axis.at(qreal(hi)) - left;
    // std::clamp needs its low bound to be no greater than its high one, so a ruler narrower than
    // 3 px takes the fixed width and skips the clamp.
    w = width < minBoxWidth ? minBoxWidth : std::clamp(w, minBoxWidth, width);
    return {left, boxInset, w, rangeRulerBarHeight - 2 * boxInset};
}

// Whether a number lies in some range, by binary search over the ranges
// merged into disjoint intervals.
class RangeIndex {
public:
    // An open end counts as the largest qint64, and a span that ends before it starts is dropped.
    // Sorting and then merging joins spans that overlap or share an end, e.g. [1,5], [3,9],
    // [12,14] become [1,9], [12,14].
    explicit RangeIndex(const QList<RangeRulerBlock>& blocks)
    {
        std::vector<std::pair<qint64, qint64>> spans;
        spans.reserve(size_t(blocks.size()));
        for (const RangeRulerBlock& b : blocks) {
            const qint64 hi = b.end == 0 ? std::numeric_limits<qint64>::max() : b.end;
            if (hi >= b.start)
                spans.emplace_back(b.start, hi);
        }
        std::sort(spans.begin(), spans.end());
        for (const auto& s : spans) {
            if (!m_spans.empty() && s.first <= m_spans.back().second)
                m_spans.back().second = std::max(m_spans.back().second, s.second);
            else
                m_spans.push_back(s);
        }
    }

    bool contains(qint64 n) const
    {
        // upper_bound finds the first span starting after n; since the spans are sorted and
        // disjoint, only the span before it can hold n. Example: n = 10 over [1,9], [12,14] lands
        // on [1,9] and fails because 10 > 9.
        auto it = std::upper_bound(m_spans.begin(), m_spans.end(), n,
                                   [](qint64 v, const std::pair<qint64, qint64>& s) { return v < s.first; });
        if (it == m_spans.begin())
            return false;
        --it;
        return n <= it->second;
    }

private:
    std::vector<std::pair<qint64, qint64>> m_spans;
};

// Expects strays sorted ascending, as computeRangeRuler leaves them, so the preview shows the
// smallest; with 10 strays it lists 8 and then an ellipsis.
QString strayText(const QList<qint64>& strays)
{
    const qsizetype n = strays.size();
    QStringList preview;
    for (qsizetype i = 0; i < std::min<qsizetype>(n, previewCount); ++i)
        preview << QString::number(strays.at(i));
    QString text = formatCount(n) + (n == 1 ? QStringLiteral(" number is") : QStringLiteral(" numbers are"))
        + QStringLiteral(" in no range: ") + preview.join(QStringLiteral(", "));
    if (n > previewCount)
        text += QStringLiteral(" \u2026");
    return text;
}

// Beyond this many changed ticks between two paints the tick layer is
// drawn anew rather than strip by strip.
constexpr qsizetype maxPatchedTicks = 256;

// The middle of number n's cell, which runs from n−1 to n.
qreal tickX(qint64 n, const RangeRulerAxis& axis)
{
    return axis.at(qreal(n) - 0.5);
}

// The whole pixels a tick at `x` can touch (1.2 px wide, not antialiased),
// with room to spare on either side.
QRect tickStrip(qreal x)
{
    // Five pixels starting 2 px left of floor(x) cover a 1.2 px line at x however it rounds, e.g.
    // x = 50.3 gives columns 48 to 52.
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
    // The label starts labelInset in from the box's left and ends 2 px short of its right.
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
    // Every overlap starting inside the room pulls the right end back, so the nearest one wins
    // whatever the list order.
    for (const RangeRulerLayout::Overlap& o : overlaps) {
        if (o.rect.left() > left && o.rect.left() < right)
            right = o.rect.left() - 2;
    }
    return right > left ? QRectF(left, box.top() + 1, right - left, box.height() - 1) : QRectF();
}

// Example: 5000 has decade 1000 and lead 5, giving 10000; 10000 has lead 1, giving 20000. Any lead
// other than 1 or 2 moves on to the next decade.
qint64 nextStep(qint64 step)
{
    // 5000 -> 10000 -> 20000 -> 50000 -> 100000 …
    qint64 decade = 1;
    while (decade * 10 <= step)
        decade *= 10;
    const qint64 lead = step / decade;
    return lead == 1 ? 2 * decade : lead == 2 ? 5 * decade : 10 * decade;
}

} // namespace

namespace {

// The largest of 1, every start and end and every number.
qint64 largestNumber(const QList<RangeRulerBlock>& blocks, const QList<qint64>& otherNumbers)
{
    // Starting at 1 keeps the extent at 11 or more (margined(1)), so the axis never divides by
    // zero.
    qint64 m = 1;
    for (const RangeRulerBlock& b : blocks) {
        m = std::max({m, b.start, b.end});
        for (qint64 n : b.numbers)
            m = std::max(m, n);
    }
    for (qint64 n : otherNumbers)
        m = std::max(m, n);
    return m;
}

RangeRulerLayout::Label labelAt(qint64 value, const RangeRulerAxis& axis)
{
    // The label centres on the axis position of value − 1 and is clamped inside the ruler; a ruler
    // narrower than the label puts it at 0, because the clamp's bounds would be reversed.
    const qreal w = rangeRulerLabelWidth(value);
    const qreal left = axis.width < w ? 0 : std::clamp(axis.at(qreal(value - 1)) - w / 2, 0.0, axis.width - w);
    return {value, QRectF(left, rangeRulerBarHeight, w, rangeRulerLabelsHeight)};
}

// The labels s, 2s, … over the even part of the axis, s spaced for the
// widest of them; past a break, the largest number at the right end, in
// place of the labels it would touch.
QList<RangeRulerLayout::Label> axisLabels(const RangeRulerAxis& axis, qint64 largest, qint64& step)
{
    // With a break, the evenly spaced labels cover only 0 to breakAt and the pixels left of the
    // gap.
    const bool broken = !axis.breakRect().isEmpty();
    const qint64 evenEnd = broken ? axis.breakAt : axis.extent;
    const qreal evenWidth = broken ? axis.breakRect().left() : axis.width;
    step = rangeRulerStep(evenEnd, evenWidth);
    const qreal widest = rangeRulerLabelWidth(evenEnd) + labelGap;
    // Widens the step until labels are far enough apart for the widest one. Example: evenEnd 1080
    // over 500 px starts at step 200 (92.6 px apart), which is more than the 48 px a four-digit
    // label needs, giving labels 200 to 1000.
    while (step <= evenEnd && qreal(step) / qreal(evenEnd) * evenWidth < widest)
        step = nextStep(step);
    QList<RangeRulerLayout::Label> labels;
    for (qint64 f = step; f <= evenEnd; f += step)
        labels.append(labelAt(f, axis));
    // The largest number labels the far end; even labels that would come within labelGap of it, or
    // start closer than minLabelSpacing, are removed from the end.
    if (broken) {
        const RangeRulerLayout::Label last = labelAt(largest, axis);
        while (!labels.isEmpty()
               && (labels.last().rect.right() + labelGap > last.rect.left()
                   || last.rect.left() - labels.last().rect.left() < minLabelSpacing))
            labels.removeLast();
        labels.append(last);
    }
    return labels;
}

} // namespace

// Shares largestNumber and margined with computeRangeRuler, so the widget's extent() matches the
// layout's.
qint64 rangeRulerExtent(const QList<RangeRulerBlock>& blocks, const QList<qint64>& otherNumbers)
{
    return margined(largestNumber(blocks, otherNumbers));
}

// Reach starts at the furthest start or end of any block; only numbers past it can open a far
// part.
qint64 rangeRulerBreak(const QList<RangeRulerBlock>& blocks, const QList<qint64>& otherNumbers)
{
    qint64 reach = 1;
    for (const RangeRulerBlock& b : blocks)
        reach = std::max({reach, b.start, b.end});
    QList<qint64> beyond;
    for (const RangeRulerBlock& b : blocks)
        std::copy_if(b.numbers.begin(), b.numbers.end(), std::back_inserter(beyond), [&](qint64 n) { return n > reach; });
    std::copy_if(otherNumbers.begin(), otherNumbers.end(), std::back_inserter(beyond),
                 [&](qint64 n) { return n > reach; });
    std::sort(beyond.begin(), beyond.end());
    // Numbers that follow one another (each at most twice the one before,
    // plus 100) stay on the even part; the first jump starts the far part.
    for (const qint64 n : std::as_const(beyond)) {
        // Example: reach 500 and numbers beyond it {900, 1200, 90000}: 900 and 1200 each stay
        // within 2 × reach + 100, but 90000 exceeds 2500, so the break falls at margined(1200) =
        // 1296. A return of 0 means no break.
        if (n > 2 * reach + 100)
            return margined(reach);
        reach = n;
    }
    return 0;
}

qreal rangeRulerLabelWidth(qint64 value)
{
    // Example: 123456 needs 6 × 7 + 6 = 48 px; anything of five digits or fewer gets the 40 px
    // minimum.
    return std::max(labelBoxWidth, qreal(QString::number(value).size()) * labelDigitWidth + labelPadding);
}

qreal RangeRulerAxis::at(qreal v) const
{
    // No break when breakAt is 0 or when the extent does not pass it: the whole width is linear.
    if (breakAt <= 0 || extent <= breakAt)
        return v / qreal(extent) * width;
    // Example: width 1000 gives far = min(140, 150) = 140 and near = 1000 − 140 − 12 = 848, so 0
    // to breakAt fills 848 px and the rest fills the last 140 px after a 12 px gap.
    const qreal far = std::min(farMaxWidth, width * farShare);
    const qreal near = width - far - breakGap;
    if (v <= qreal(breakAt))
        return v / qreal(breakAt) * near;
    return near + breakGap + (v - qreal(breakAt)) / qreal(extent - breakAt) * far;
}

QRectF RangeRulerAxis::breakRect() const
{
    if (breakAt <= 0 || extent <= breakAt)
        return {};
    const qreal far = std::min(farMaxWidth, width * farShare);
    // The gap sits between the near part and the far part, as at() lays them out.
    return {width - far - breakGap, 0, breakGap, qreal(rangeRulerBarHeight)};
}

qint64 rangeRulerStep(qint64 extent, qreal width)
{
    // The pixels between two labels that are s apart.
    auto spacing = [&](qint64 s) { return qreal(s) / qreal(extent) * width; };
    for (qint64 s : partSteps) {
        if (spacing(s) >= minLabelSpacing)
            return s;
    }
    qint64 s = partSteps[std::size(partSteps) - 1];
    // Past the table, it widens until the spacing fits or s passes the extent. Example: extent
    // 1000000 over 500 px gives 100000 at 50 px, too tight, then 200000 at 100 px.
    while (s <= extent && spacing(s) < minLabelSpacing)
        s = nextStep(s);
    return s;
}

QString describeRangeRulerBlock(const QList<RangeRulerBlock>& blocks, int index, qint64 extent)
{
    const RangeRulerBlock& b = blocks.at(index);
    const QString sep = QStringLiteral("  \u00B7  ");
    // An open block reads as its start followed by "+"; a closed one as start–end.
    QString text = b.label + QStringLiteral("  ") + QString::number(b.start)
        + (b.end != 0 ? QStringLiteral("\u2013") + QString::number(b.end) : QStringLiteral("+"));
    qint64 inside = 0;
    // Numbers the block lists but does not contain, by RangeRulerBlock::contains, are reported
    // separately as outside its range.
    for (qint64 n : b.numbers)
        inside += b.contains(n) ? 1 : 0;
    const QString size = b.end != 0 ? countText(b.end - b.start + 1, u"number", u"numbers")
                                    : QStringLiteral("open ended");
    text += sep + formatCount(inside) + QStringLiteral(" used (") + size + QStringLiteral(")");
    const qint64 outside = b.numbers.size() - inside;
    if (outside >= 1)
        text += sep + formatCount(outside) + QStringLiteral(" outside its range");
    QStringList overlapping;
    for (const RangeRulerBlock& other : blocks) {
        // Skips by id, so any block sharing b's id is not reported as overlapping b.
        if (other.id == b.id)
            continue;
        // Two ranges overlap when the smaller of their ends is at least the larger of their
        // starts; open ends count as the extent.
        if (std::min(endOrExtent(b, extent), endOrExtent(other, extent)) >= std::max(b.start, other.start))
            overlapping << other.label;
    }
    if (!overlapping.isEmpty())
        text += sep + QStringLiteral("overlaps ") + overlapping.join(QStringLiteral(", "));
    return text;
}

RangeRulerLayout computeRangeRuler(const QList<RangeRulerBlock>& blocks, const QList<qint64>& otherNumbers,
                                   qreal width, const QString& hoveredId)
{
    RangeRulerLayout out;
    const qint64 e = rangeRulerExtent(blocks, otherNumbers);
    out.extent = e;
    // A break is only considered when the ruler is at least minBreakWidth wide.
    out.axis = {.extent = e,
                .breakAt = width < minBreakWidth ? 0 : rangeRulerBreak(blocks, otherNumbers),
                .width = width};
    const RangeIndex ranges(blocks);

    // A number counts as used when any range holds it, not only its own block's, so a block's
    // stray number that falls into another range is not flagged.
    for (qint64 n : otherNumbers) {
        if (!ranges.contains(n))
            out.strays.append(n);
    }
    for (const RangeRulerBlock& b : blocks) {
        for (qint64 n : b.numbers) {
            if (ranges.contains(n))
                out.used.append(n);
            else
                out.strays.append(n);
        }
    }
    // Sorted and unique: strayText previews the smallest, and changedTicks feeds strays to
    // set_symmetric_difference, which needs sorted input.
    std::sort(out.strays.begin(), out.strays.end());
    out.strays.erase(std::unique(out.strays.begin(), out.strays.end()), out.strays.end());

    // The first block with the hovered id is the one described, while every box with that id is
    // drawn hovered.
    int hovered = -1;
    for (int i = 0; i < int(blocks.size()); ++i) {
        const RangeRulerBlock& b = blocks.at(i);
        if (!hoveredId.isEmpty() && b.id == hoveredId && hovered < 0)
            hovered = i;
        // i % 6 picks one of the six colours blockColour cycles through.
        out.blocks.append({b.id, b.label, numberBox(b.start, endOrExtent(b, e), out.axis), i % 6,
                           !hoveredId.isEmpty() && b.id == hoveredId});
    }
    // Each pair once, earlier block first, which is the order overlapRect expects. Example: A
    // 1–100 and open B from 80 give a box over 80 to 100.
    for (int i = 0; i < int(blocks.size()); ++i) {
        for (int j = i + 1; j < int(blocks.size()); ++j) {
            const qint64 lo = std::max(blocks[i].start, blocks[j].start);
            const qint64 hi = std::min(endOrExtent(blocks[i], e), endOrExtent(blocks[j], e));
            if (hi >= lo)
                out.overlaps.append({blocks[i].id, blocks[j].id, numberBox(lo, hi, out.axis)});
        }
    }

    // The far-end label shows the largest real number, not the margined extent.
    out.labels = axisLabels(out.axis, largestNumber(blocks, otherNumbers), out.step);

    // The information line prefers the hovered block, then the strays, then the idle hint.
    if (hovered >= 0)
        out.info = describeRangeRulerBlock(blocks, hovered, e);
    else if (!out.strays.isEmpty())
        out.info = strayText(out.strays);
    else
        out.info = idleText;
    // The warning colour depends on hoveredId being empty, so a hovered id that matches no block
    // shows the stray text in the normal colour.
    out.infoIsWarning = hoveredId.isEmpty() && !out.strays.isEmpty();
    return out;
}

// --- widget ---

VelmoraRangeRuler::VelmoraRangeRuler(QWidget* parent) : VelmoraRangeRuler(Config{}, parent) {}

VelmoraRangeRuler::VelmoraRangeRuler(Config config, QWidget* parent) : QWidget(parent)
{
    // Tracking lets mouseMoveEvent report hover without a button held.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Height depends on width because the information line wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    VelmoraTheme::follow(this);
    RangeRulerAccessible::install();
    configure(std::move(config));
}

VelmoraRangeRuler::~VelmoraRangeRuler()
{
    m_life.end();
}

void VelmoraRangeRuler::configure(Config config)
{
    // A null info means no layout has been made yet, since computeRangeRuler always sets one. A
    // new onJump alone does not relayout.
    const bool samePlan = !m_layout.info.isNull() && config.blocks == m_config.blocks
        && config.otherNumbers == m_config.otherNumbers;
    m_config = std::move(config);
    if (!samePlan)
        relayout();
}

void VelmoraRangeRuler::relayout()
{
    // Every layout is computed from scratch; cost saving happens in repainting, through
    // changedRegion.
    RangeRulerLayout next = computeRangeRuler(m_config.blocks, m_config.otherNumbers, width(), m_hovered);
    const QRegion dirty = changedRegion(next);
    const bool newInfo = next.info != m_layout.info;
    const bool newParts = next.blocks.size() != m_layout.blocks.size() || next.overlaps != m_layout.overlaps
        || !std::equal(next.blocks.cbegin(), next.blocks.cend(), m_layout.blocks.cbegin(),
                       [](const auto& a, const auto& b) { return a.id == b.id && a.label == b.label; });
    // The old height is measured only when the text changes; before any layout it is −1, which no
    // height equals, so the first layout always updates geometry.
    const int before = !newInfo ? 0 : m_layout.info.isNull() ? -1 : infoHeight(width(), m_layout.info);
    m_layout = std::move(next);
    // Bumped on every layout, for assistive tools that read the ruler.
    ++m_layoutRevision;
    if (newInfo && infoHeight(width(), m_layout.info) != before)
        updateGeometry();
    update(dirty);
    // Blocks added, removed, renamed or given new ids, or changed overlaps, count as new parts;
    // text alone only announces an info change.
    if (newParts)
        RangeRulerAccessible::partsChanged(this);
    else if (newInfo)
        RangeRulerAccessible::infoChanged(this);
}

// What looks different in `next` than in the current layout: the boxes,
// overlaps and ticks that changed, the labels and the line when they did.
QRegion VelmoraRangeRuler::changedRegion(const RangeRulerLayout& next)
{
    // A first layout, a new axis or a new block count repaints everything: m_usedSorted is
    // reseeded and all ticks are marked stale, so changedTicks is not needed.
    if (m_layout.info.isNull() || !(next.axis == m_layout.axis) || next.blocks.size() != m_layout.blocks.size()) {
        m_usedSorted = next.used;
        std::sort(m_usedSorted.begin(), m_usedSorted.end());
        m_allTicksStale = true;
        m_staleTicks.clear();
        return rect();
    }
    QRegion dirty;
    // A changed box needs both its old and its new area repainted.
    for (qsizetype i = 0; i < next.blocks.size(); ++i) {
        if (!(next.blocks[i] == m_layout.blocks[i])) {
            dirty += boxArea(m_layout.blocks[i].rect);
            dirty += boxArea(next.blocks[i].rect);
        }
    }
    // When overlaps change, every old and new overlap area is repainted, not just the ones that
    // differ.
    if (next.overlaps != m_layout.overlaps) {
        for (const RangeRulerLayout* layout : {&std::as_const(m_layout), &next}) {
            for (const RangeRulerLayout::Overlap& o : layout->overlaps)
                dirty += boxArea(o.rect);
        }
    }
    if (next.labels != m_layout.labels)
        dirty += QRect(0, rangeRulerBarHeight, width(), rangeRulerLabelsHeight);
    // The text area runs from the top of the information gap to the widget's bottom.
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
    // set_symmetric_difference needs sorted ranges; m_usedSorted is kept sorted and strays are
    // sorted by computeRangeRuler. Duplicates count by multiplicity, so a number used once more or
    // once less is also marked as changed.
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
    // Once everything is stale, or more than 256 ticks are pending, the whole bar is repainted and
    // the tick layer is redrawn in full.
    if (m_allTicksStale || m_staleTicks.size() + changed.size() > maxPatchedTicks) {
        m_allTicksStale = true;
        m_staleTicks.clear();
        return bar;
    }
    QRegion strips;
    // The axis is the same as before here, because changedRegion returns early when it changes, so
    // one strip covers both the old and the new tick.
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

// Blocks are painted in list order, so searching backwards finds the block drawn on top.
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
        // The pair must be given in stored order, earlier block first.
        if (o.first == first && o.second == second)
            return o.rect.toAlignedRect();
    }
    return {};
}

QRect VelmoraRangeRuler::infoRect() const
{
    // The information line sits below the bar, the labels and the gap.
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

// Lays out at most two lines at the given width; empty text still gets one line's height.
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
        // A zero or negative width would not make a usable line, so at least 1 px is used.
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
    // Before the widget has a width, 600 px stands in for measuring how the information wraps.
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

QSize VelmoraRangeRuler::minimumSizeHint() const
{
    return {0, heightForWidth(width() > 0 ? width() : 600)};
}

void VelmoraRangeRuler::resizeEvent(QResizeEvent*)
{
    // Every position scales with the width, so a resize needs a new layout.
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

void VelmoraRangeRuler::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on a block is taken; anything else is passed on to QWidget.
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
    // Converts 10.5 px to points at the widget's logical DPI, e.g. 7.875 pt at 96 dpi; the max
    // guards against a zero DPI.
    font.setPointSizeF(10.5 * 72.0 / std::max(1, logicalDpiY()));
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(VelmoraTheme::of(this).text);
    for (const RangeRulerLayout::Box& b : std::as_const(m_layout.blocks)) {
        // Only boxes in the repainted region get their label redrawn, matching the box pass in
        // paintEvent.
        if (!dirty.intersects(boxArea(b.rect)))
            continue;
        const QRectF room = labelRoom(b.rect, m_layout.overlaps);
        if (room.isEmpty())
            continue;
        // Elision can leave nothing when the room is narrower than the ellipsis.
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
    // A new axis, size, pixel ratio or colour makes a fresh transparent pixmap at device pixels
    // and forces a full redraw.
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
            // One strip without bounds, so every tick falls in it.
            strips.emplace_back(-std::numeric_limits<qreal>::infinity(), std::numeric_limits<qreal>::infinity());
        } else {
            // Going through a QRegion merges overlapping strips into disjoint rectangles; sorted
            // by left edge, they suit the binary search in inStrip.
            QRegion area;
            for (const qint64 n : std::as_const(m_staleTicks))
                area += tickStrip(tickX(n, m_layout.axis));
            for (const QRect& r : area)
                strips.emplace_back(r.left(), r.right() + 1);
            std::sort(strips.begin(), strips.end());
        }
        // The strip search has the same shape as RangeIndex::contains.
        const auto inStrip = [&](qreal x) {
            // A tick touches a strip when its x lies within 2 px of it.
            const auto it = std::upper_bound(strips.begin(), strips.end(), x + 2,
                                             [](qreal v, const std::pair<qreal, qreal>& s) { return v < s.first; });
            return it != strips.begin() && x - 2 < std::prev(it)->second;
        };
        QPainter tp(&m_ticks);
        // Source mode makes the transparent fill clear the pixels; in the default mode it would
        // leave them as they were.
        tp.setCompositionMode(QPainter::CompositionMode_Source);
        if (!m_allTicksStale) {
            QRegion clip;
            for (const auto& [left, right] : strips)
                clip += QRect(int(left), 0, int(right - left), rangeRulerBarHeight);
            tp.setClipRegion(clip);
        }
        // Clears the whole layer, or only the stale strips when the clip is set.
        tp.fillRect(QRect(0, 0, width(), rangeRulerBarHeight), Qt::transparent);
        tp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Crisp lines on whole pixels: far cheaper for thousands of ticks.
        tp.setRenderHint(QPainter::Antialiasing, false);
        const qreal bottom = rangeRulerBarHeight - tickBottomGap;
        auto draw = [&](const QList<qint64>& numbers, qreal length, const QColor& colour) {
            QList<QLineF> lines;
            // Space is reserved only for a full redraw, when every number becomes a line.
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
        // Strays are drawn after used ticks, so a red tick wins where the two meet.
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
    // Drawn after boxes and ticks, this covers them inside the gap.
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
    // The clip keeps box borders and ticks inside the bar.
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
        // The fill is inset by 1 px and the border is drawn on half pixels, so the 1 px line stays
        // sharp over the fill.
        painter.drawRoundedRect(b.rect.adjusted(1, 1, -1, -1), boxRadius - 1, boxRadius - 1);
        painter.setPen(QPen(kitpaint::withAlpha(colour, 0.9), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(b.rect.adjusted(0.5, 0.5, -0.5, -0.5), boxRadius - 0.5, boxRadius - 0.5);
    }
    // Overlaps are painted after all boxes, so the red covers both boxes they join.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kitpaint::withAlpha(p.danger, 0.65));
    for (const RangeRulerLayout::Overlap& o : std::as_const(m_layout.overlaps)) {
        if (dirty.intersects(boxArea(o.rect)))
            painter.drawRoundedRect(o.rect, boxRadius, boxRadius);
    }
    // Order matters: labels over boxes, ticks over labels, the break over everything.
    paintBlockLabels(painter, dirty);
    paintTicks(painter);
    paintBreak(painter);
    painter.restore();

    QFont numberFont = VelmoraText::base();
    // Axis numbers are always 10 px, the size labelDigitWidth is measured for.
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
    // The text layout is skipped when the repainted region does not reach the information line.
    if (!dirty.intersects(info))
        return;
    const VelmoraTextStyle caption = VelmoraText::caption(this);
    painter.setFont(caption.font);
    painter.setPen(m_layout.infoIsWarning ? p.danger : p.textSecondary);
    QTextLayout layout(m_layout.info, caption.font);
    layout.beginLayout();
    QList<QTextLine> lines;
    // Every line is laid out, so the code can tell whether text goes past the two lines shown.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width()));
        lines.append(line);
    }
    layout.endLayout();
    const QFontMetrics metrics(caption.font);
    for (int i = 0; i < int(lines.size()) && i < infoMaxLines; ++i) {
        const QTextLine& line = lines.at(i);
        QString text = m_layout.info.mid(line.textStart(), line.textLength());
        // The last shown line takes the rest of the text, elided to the width, so the cut is
        // marked.
        if (i == infoMaxLines - 1 && lines.size() > infoMaxLines)
            text = metrics.elidedText(m_layout.info.mid(line.textStart()), Qt::ElideRight, width());
        painter.drawText(QRect(info.left(), info.top() + i * caption.lineHeightPx(), width(), caption.lineHeightPx()),
                         Qt::AlignLeft | Qt::AlignVCenter, text.trimmed());
    }
}

} // namespace quillane
