/*
 * Computes, from the blocks of a number plan and the numbers around them, everything the range
 * ruler draws at one width. computeRangeRuler derives a margined extent and an optional break, so
 * that a few far numbers take a narrow right part of the axis. It sorts each number into used or
 * stray against a merged interval index, lays out block boxes and pairwise overlaps through the
 * axis, and chooses a label step that keeps the labels apart. It then picks the information text:
 * the hovered block first, then the strays, then an idle hint. The other functions are pure
 * helpers for these steps.
 */
#include "kit/RangeRulerLayout.h"

#include "core/CountText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace quillane {

namespace {

// The smallest distance in px allowed between neighbouring axis labels.
constexpr qreal minLabelSpacing = 52;
constexpr qreal labelBoxWidth = 40;
constexpr qreal minBoxWidth = 3;
constexpr qreal boxInset = 2;
// How many stray numbers the warning lists before it ends with an ellipsis.
constexpr int previewCount = 8;
// The candidate label steps; larger steps continue through nextStep.
const qint64 partSteps[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000};

const QString idleText = QStringLiteral("Number plan: hover a range for its numbers, click it to jump to its column");

qint64 endOrExtent(const RangeRulerBlock& b, qint64 extent)
{
    // An open-ended block (end 0) reaches to the axis extent for drawing and for overlap tests.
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

// m = 1000 gives 1000 + max(10, 80) = 1080; m = 50 gives 50 + max(10, 4) = 60, so the floor of 10
// takes over for small plans.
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
    // Number n spans n - 1 to n, so the box starts at lo - 1. For lo 1 and hi 100 on an even axis
    // of extent 1080 and width 540, the box runs from 0 to 50 px.
    const qreal left = axis.at(qreal(lo - 1));
    qreal w = axis.at(qreal(hi)) - left;
    w = width < minBoxWidth ? minBoxWidth : std::clamp(w, minBoxWidth, width);
    return {left, boxInset, w, rangeRulerBarHeight - 2 * boxInset};
}

// Whether a number lies in some range, by binary search over the ranges
// merged into disjoint intervals.
class RangeIndex {
public:
    explicit RangeIndex(const QList<RangeRulerBlock>& blocks)
    {
        std::vector<std::pair<qint64, qint64>> spans;
        spans.reserve(size_t(blocks.size()));
        for (const RangeRulerBlock& b : blocks) {
            // An open end becomes the largest qint64, and a span that ends before it starts is
            // skipped, so that block contains nothing here.
            const qint64 hi = b.end == 0 ? std::numeric_limits<qint64>::max() : b.end;
            if (hi >= b.start)
                spans.emplace_back(b.start, hi);
        }
        std::sort(spans.begin(), spans.end());
        // After sorting by start, a span that begins at or before the previous one's end is folded
        // into it: [1,10], [5,20] and [30,40] become [1,20] and [30,40].
        for (const auto& s : spans) {
            if (!m_spans.empty() && s.first <= m_spans.back().second)
                m_spans.back().second = std::max(m_spans.back().second, s.second);
            else
                m_spans.push_back(s);
        }
    }

    bool contains(qint64 n) const
    {
        // Finds the first span that starts after n; the span before it is the only candidate. For
        // n = 25 with the spans above, that span is [1,20], and since 25 > 20 the result is false.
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

QString strayText(const QList<qint64>& strays)
{
    const qsizetype n = strays.size();
    QStringList preview;
    for (qsizetype i = 0; i < std::min<qsizetype>(n, previewCount); ++i)
        preview << QString::number(strays.at(i));
    // Singular or plural follows the full count, while only the first previewCount numbers are
    // listed.
    QString text = formatCount(n) + (n == 1 ? QStringLiteral(" number is") : QStringLiteral(" numbers are"))
        + QStringLiteral(" in no range: ") + preview.join(QStringLiteral(", "));
    if (n > previewCount)
        text += QStringLiteral(" \u2026");
    return text;
}

qint64 nextStep(qint64 step)
{
    // 5000 -> 10000 -> 20000 -> 50000 -> 100000 …
    qint64 decade = 1;
    // Finds the power of ten at or below the step, then moves along 1-2-5: 5000 has decade 1000
    // and lead 5, giving 10000. A step off the sequence, such as 3000, also jumps to 10000.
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
    // Starts at 1, so an empty plan still gives a positive extent.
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
    const qreal w = rangeRulerLabelWidth(value);
    // Centres the label on the end of the value's span and clamps it inside the ruler; on a ruler
    // narrower than the label, it sits at 0.
    const qreal left = axis.width < w ? 0 : std::clamp(axis.at(qreal(value - 1)) - w / 2, 0.0, axis.width - w);
    return {value, QRectF(left, rangeRulerBarHeight, w, rangeRulerLabelsHeight)};
}

// The labels s, 2s, … over the even part of the axis, s spaced for the
// widest of them; past a break, the largest number at the right end, in
// place of the labels it would touch.
QList<RangeRulerLayout::Label> axisLabels(const RangeRulerAxis& axis, qint64 largest, qint64& step)
{
    const bool broken = !axis.breakRect().isEmpty();
    const qint64 evenEnd = broken ? axis.breakAt : axis.extent;
    const qreal evenWidth = broken ? axis.breakRect().left() : axis.width;
    // With a break, labels cover only the even part left of it.
    step = rangeRulerStep(evenEnd, evenWidth);
    const qreal widest = rangeRulerLabelWidth(evenEnd) + labelGap;
    // Widens the step until neighbouring labels have room for the widest one plus the gap. The
    // loop also stops once the step passes evenEnd, and then no even labels are made.
    while (step <= evenEnd && qreal(step) / qreal(evenEnd) * evenWidth < widest)
        step = nextStep(step);
    QList<RangeRulerLayout::Label> labels;
    for (qint64 f = step; f <= evenEnd; f += step)
        labels.append(labelAt(f, axis));
    if (broken) {
        const RangeRulerLayout::Label last = labelAt(largest, axis);
        // Drops labels from the end while they would touch the far label or lie closer than 52 px
        // to its left edge, then adds the largest number last.
        while (!labels.isEmpty()
               && (labels.last().rect.right() + labelGap > last.rect.left()
                   || last.rect.left() - labels.last().rect.left() < minLabelSpacing))
            labels.removeLast();
        labels.append(last);
    }
    return labels;
}

} // namespace

qint64 rangeRulerExtent(const QList<RangeRulerBlock>& blocks, const QList<qint64>& otherNumbers)
{
    return margined(largestNumber(blocks, otherNumbers));
}

qint64 rangeRulerBreak(const QList<RangeRulerBlock>& blocks, const QList<qint64>& otherNumbers)
{
    // Reach starts at the furthest start or end of any block; only numbers past it can cause a
    // break.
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
        // With reach 500 and numbers 700, 1500 and 2147483647: 700 ≤ 1100 gives reach 700, and
        // 1500 ≤ 1500 gives reach 1500. The last number exceeds 3100, so the break is
        // margined(1500) = 1620.
        if (n > 2 * reach + 100)
            return margined(reach);
        reach = n;
    }
    // Without such a jump the result is 0, meaning no break.
    return 0;
}

qreal rangeRulerLabelWidth(qint64 value)
{
    // A 10-digit number needs 10 × 7 + 6 = 76 px; numbers of up to four digits get the 40 px
    // floor.
    return std::max(labelBoxWidth, qreal(QString::number(value).size()) * labelDigitWidth + labelPadding);
}

qreal RangeRulerAxis::at(qreal v) const
{
    // Without a break, or with a break at or past the extent, the whole width maps evenly.
    if (breakAt <= 0 || extent <= breakAt)
        return v / qreal(extent) * width;
    // On a 600 px ruler, far is min(140, 90) = 90 and near is 600 - 90 - 12 = 498. Numbers up to
    // breakAt map onto 0 to 498 px, and the rest onto 510 to 600 px.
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
    // The gap lies between near and near + breakGap, matching at().
    return {width - far - breakGap, 0, breakGap, qreal(rangeRulerBarHeight)};
}

qint64 rangeRulerStep(qint64 extent, qreal width)
{
    auto spacing = [&](qint64 s) { return qreal(s) / qreal(extent) * width; };
    for (qint64 s : partSteps) {
        if (spacing(s) >= minLabelSpacing)
            return s;
    }
    // Past the table, 1-2-5 steps continue. For extent 1,000,000 and width 100, 500000 gives 50
    // px, so the step becomes 1000000, giving 100 px.
    qint64 s = partSteps[std::size(partSteps) - 1];
    while (s <= extent && spacing(s) < minLabelSpacing)
        s = nextStep(s);
    return s;
}

QString describeRangeRulerBlock(const QList<RangeRulerBlock>& blocks, int index, qint64 extent)
{
    const RangeRulerBlock& b = blocks.at(index);
    const QString sep = QStringLiteral("  \u00B7  ");
    // A closed block reads "start–end" and an open one "start+".
    QString text = b.label + QStringLiteral("  ") + QString::number(b.start)
        + (b.end != 0 ? QStringLiteral("\u2013") + QString::number(b.end) : QStringLiteral("+"));
    qint64 inside = 0;
    for (qint64 n : b.numbers)
        inside += b.contains(n) ? 1 : 0;
    // A closed block's size counts both ends: 100–199 holds 100 numbers.
    const QString size = b.end != 0 ? countText(b.end - b.start + 1, u"number", u"numbers")
                                    : QStringLiteral("open ended");
    text += sep + formatCount(inside) + QStringLiteral(" used (") + size + QStringLiteral(")");
    const qint64 outside = b.numbers.size() - inside;
    if (outside >= 1)
        text += sep + formatCount(outside) + QStringLiteral(" outside its range");
    QStringList overlapping;
    for (const RangeRulerBlock& other : blocks) {
        if (other.id == b.id)
            continue;
        // Two ranges overlap when the smaller end is at or past the larger start, with open ends
        // taken as the extent; blocks sharing this block's id are skipped.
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
    out.axis = {.extent = e,
                .breakAt = width < minBreakWidth ? 0 : rangeRulerBreak(blocks, otherNumbers),
                .width = width};
    // Each number is checked against all ranges merged, so a block's number that falls in another
    // block's range counts as used, not as a stray.
    const RangeIndex ranges(blocks);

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
    // Sorted and deduplicated, as the layout's strays field states.
    std::sort(out.strays.begin(), out.strays.end());
    out.strays.erase(std::unique(out.strays.begin(), out.strays.end()), out.strays.end());

    int hovered = -1;
    for (int i = 0; i < int(blocks.size()); ++i) {
        const RangeRulerBlock& b = blocks.at(i);
        // hovered keeps the first block with the id, while every box whose id matches is marked
        // hovered.
        if (!hoveredId.isEmpty() && b.id == hoveredId && hovered < 0)
            hovered = i;
        // Colours cycle through six by block position.
        out.blocks.append({b.id, b.label, numberBox(b.start, endOrExtent(b, e), out.axis), i % 6,
                           !hoveredId.isEmpty() && b.id == hoveredId});
    }
    for (int i = 0; i < int(blocks.size()); ++i) {
        // Each unordered pair is visited once, so first always comes before second in the block
        // list.
        for (int j = i + 1; j < int(blocks.size()); ++j) {
            const qint64 lo = std::max(blocks[i].start, blocks[j].start);
            const qint64 hi = std::min(endOrExtent(blocks[i], e), endOrExtent(blocks[j], e));
            if (hi >= lo)
                out.overlaps.append({blocks[i].id, blocks[j].id, numberBox(lo, hi, out.axis)});
        }
    }

    // The unmargined largest number labels the far end past a break; the chosen step is written
    // back into out.step.
    out.labels = axisLabels(out.axis, largestNumber(blocks, otherNumbers), out.step);

    // A hovered block comes before the stray warning, which comes before the idle hint.
    if (hovered >= 0)
        out.info = describeRangeRulerBlock(blocks, hovered, e);
    else if (!out.strays.isEmpty())
        out.info = strayText(out.strays);
    else
        out.info = idleText;
    // Warning styling applies only when no id is hovered and strays exist.
    out.infoIsWarning = hoveredId.isEmpty() && !out.strays.isEmpty();
    return out;
}

} // namespace quillane
