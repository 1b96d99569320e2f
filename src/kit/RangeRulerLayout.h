#pragma once
// Where the range ruler draws what: the blocks of the number plan, the
// axis that maps numbers onto the ruler's width, and the layout of boxes,
// overlaps, ticks, labels and the information line for one width. Plain
// functions, drawn by VelmoraRangeRuler.

#include <QList>
#include <QRectF>
#include <QString>

namespace quillane {

struct RangeRulerBlock {
    QString id{};
    QString label{};
    qint64 start = 0;
    qint64 end = 0; // 0: open ended
    QList<qint64> numbers{};

    bool contains(qint64 n) const { return start <= n && (end == 0 || n <= end); }
    bool operator==(const RangeRulerBlock&) const = default;
};

// How numbers map onto the ruler's width: 0 to `extent` evenly, or, when a
// few numbers lie far past every range (one channel at 2,147,483,647), with
// a break: 0 to `breakAt` evenly over the width left of the break, and the
// far numbers over a short part right of it.
struct RangeRulerAxis {
    qint64 extent = 1;
    qint64 breakAt = 0; // 0: no break
    qreal width = 0;

    // Where the point `v` of the number line lies (number n spans n - 1 to n).
    qreal at(qreal v) const;
    // The gap drawn for the break (empty without one).
    QRectF breakRect() const;
    bool operator==(const RangeRulerAxis&) const = default;
};

struct RangeRulerLayout {
    struct Box {
        QString id{};
        QString label{};
        QRectF rect{};
        int colour = 0; // index into the six block colours
        bool hovered = false;
        bool operator==(const Box&) const = default;
    };
    struct Overlap {
        QString first{};
        QString second{};
        QRectF rect{};
        bool operator==(const Overlap&) const = default;
    };
    struct Label {
        qint64 value = 0;
        QRectF rect{};
        bool operator==(const Label&) const = default;
    };

    qint64 extent = 0;
    RangeRulerAxis axis{};
    qint64 step = 0;
    QList<Box> blocks{};
    QList<Overlap> overlaps{};
    QList<qint64> used{};   // short ticks, block by block
    QList<qint64> strays{}; // long red ticks, ascending, without duplicates
    QList<Label> labels{};
    QString info{};
    bool infoIsWarning = false; // danger; otherwise textSecondary
};

inline constexpr int rangeRulerBarHeight = 36;
inline constexpr int rangeRulerLabelsHeight = 16;
inline constexpr int rangeRulerInfoGap = 2;

// The largest number shown plus a margin: m + max(10, ceil(8 % of m)), m
// being the largest of 1, every start and end and every number.
qint64 rangeRulerExtent(const QList<RangeRulerBlock>& blocks, const QList<qint64>& otherNumbers);

// The label step: the first of 10, 20, 50 … 5000 whose labels lie at least
// 52 px apart; past 5000 the same 1-2-5 sequence goes on until they do,
// stopping at the first step above the extent, so that the number of labels
// stays bounded whatever the numbers are.
qint64 rangeRulerStep(qint64 extent, qreal width);

// Where the axis breaks (0: nowhere): past the largest start, closed end and
// number that follow one another without a jump, with the extent's margin,
// when some number lies far beyond that.
qint64 rangeRulerBreak(const QList<RangeRulerBlock>& blocks, const QList<qint64>& otherNumbers);

// The width a label of `value` needs: at least 40 px, more for long numbers.
qreal rangeRulerLabelWidth(qint64 value);

// Everything the ruler draws for `width`, with `hoveredId` the block under
// the pointer (empty: none). Rectangles are in the ruler's coordinates.
RangeRulerLayout computeRangeRuler(const QList<RangeRulerBlock>& blocks, const QList<qint64>& otherNumbers,
                                   qreal width, const QString& hoveredId);

// The block's description for the information line.
QString describeRangeRulerBlock(const QList<RangeRulerBlock>& blocks, int index, qint64 extent);

} // namespace quillane
