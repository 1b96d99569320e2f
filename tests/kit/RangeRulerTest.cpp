/*
 * Checks the number-plan ruler in two layers: the pure model functions and the VelmoraRangeRuler
 * widget built on them. Model tests feed lists of blocks (id, name, start, end, used numbers) plus
 * free numbers into rangeRulerExtent, rangeRulerStep, computeRangeRuler and
 * describeRangeRulerBlock, then compare the extent, tick step, labels, overlap boxes, info line
 * and per-block text. Widget tests show a ruler in a KitWindow and drive it with the mouse. They
 * also grab the screen to check hover, click-to-jump, the broken axis and that reconfiguring draws
 * exactly what a fresh ruler draws.
 */
#include "KitTestSupport.h"

#include "kit/RangeRuler.h"
#include "kit/Text.h"

#include <QScreen>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace quillane::test {
namespace {

// Builds a block whose id and shown name are the same string. An end of 0 marks an open-ended
// block, as the open-range cases below use it.
RangeRulerBlock block(const QString& id, qint64 start, qint64 end, QList<qint64> numbers = {})
{
    // Aggregate order follows RangeRulerBlock: id, name, start, end, numbers.
    return {id, id, start, end, std::move(numbers)};
}

// The extent is the axis length in numbers: the largest of block ends, block starts (for open
// blocks), block numbers and free numbers, plus a margin. With nothing at all it still yields 11.
TEST(RangeRulerModel, extents)
{
    struct Case {
        const char* name;
        QList<RangeRulerBlock> blocks;
        QList<qint64> others;
        qint64 expected;
    };
    // The last expected sum is formed after widening to qint64, because 2147483647 plus anything
    // positive overflows a 32-bit int.
    const Case cases[] = {
        {"nothing at all", {}, {}, 11},
        {"largest 500", {block("a", 1, 500)}, {}, 540},
        {"largest 50", {}, {50}, 60},
        {"a block's number counts", {block("a", 1, 20, {480})}, {}, 480 + 39},
        {"an open end counts its start", {block("a", 900, 0)}, {}, 900 + 72},
        {"an LCN near 2^31 with its margin needs 64 bits", {}, {2147483647}, qint64(2147483647) + 171798692},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE makes a failure report which named case it came from.
        EXPECT_EQ(rangeRulerExtent(c.blocks, c.others), c.expected);
    }
}

// The step is the tick spacing in numbers for a given extent and ruler width in pixels. The case
// names give the pixel gaps. For example, 100 over an extent of 1100 at 600 px is 100/1100*600 =
// 54.5 px, while 50 would give only 27.3 px.
TEST(RangeRulerModel, tickSteps)
{
    struct Case {
        const char* name;
        qint64 extent;
        qreal width;
        qint64 expected;
    };
    const Case cases[] = {
        {"an empty plan at 58 px", 11, 58, 10},
        {"600 px over 1100: 100 (54.5 px), not 50 (27.3 px)", 1100, 600, 100},
        {"5000 where it suffices", 50000, 600, 5000},
        {"past 5000 the 1-2-5 steps go on", 100000, 600, 10000},
        {"and on", 540000, 600, 50000},
        {"a narrow ruler takes the first step far enough apart", 11, 20, 50},
        {"past 5000 it stops at the first step above the extent", 6000, 2, 10000},
        {"nothing changes where 5000 is already above the extent", 3000, 20, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rangeRulerStep(c.extent, c.width), c.expected);
    }
}

// With no blocks and no numbers the extent is 11 and the step 10, so the only tick that fits is
// 10. The info line then falls back to the idle hint and is not a warning.
TEST(RangeRulerModel, anEmptyPlanShowsOneLabelAndTheIdleText)
{
    const RangeRulerLayout l = computeRangeRuler({}, {}, 600, {});
    EXPECT_EQ(l.extent, 11);
    EXPECT_EQ(l.step, 10);
    ASSERT_EQ(l.labels.size(), 1);
    EXPECT_EQ(l.labels[0].value, 10);
    EXPECT_EQ(l.info, "Number plan: hover a range for its numbers, click it to jump to its column");
    EXPECT_FALSE(l.infoIsWarning);
}

// Base covers 1–100 and Films 90–150, so they share 90–100 and yield one overlap that names both.
TEST(RangeRulerModel, overlappingBlocksDrawOneOverlapAndNameEachOther)
{
    const QList<RangeRulerBlock> blocks = {block("Base", 1, 100, {1, 2}), block("Films", 90, 150)};
    const RangeRulerLayout l = computeRangeRuler(blocks, {}, 600, {});
    const qreal e = qreal(l.extent); // 150 + 12
    ASSERT_EQ(l.overlaps.size(), 1);
    EXPECT_EQ(l.overlaps[0].first, "Base");
    EXPECT_EQ(l.overlaps[0].second, "Films");
    // Number n fills the cell from n−1 to n on the axis. So the shared numbers 90 to 100 span 89
    // to 100, scaled by 600/extent.
    EXPECT_NEAR(l.overlaps[0].rect.left(), 89 / e * 600, 1e-9);
    EXPECT_NEAR(l.overlaps[0].rect.right(), 100 / e * 600, 1e-9);
    // The second of two overlapping blocks is expected at top 2 with height 32.
    EXPECT_EQ(l.blocks[1].rect.top(), 2);
    EXPECT_EQ(l.blocks[1].rect.height(), 32);
    // Counts are inclusive: 1–100 holds 100 numbers and 90–150 holds 61. Films has no numbers of
    // its own, so it reports 0 used.
    EXPECT_EQ(describeRangeRulerBlock(blocks, 0, l.extent),
              "Base  1\u2013100  \u00B7  2 used (100 numbers)  \u00B7  overlaps Films");
    EXPECT_EQ(describeRangeRulerBlock(blocks, 1, l.extent),
              "Films  90\u2013150  \u00B7  0 used (61 numbers)  \u00B7  overlaps Base");
}

// 1200 numbers lie inside 1–2000, and 9000 and 9001 lie outside it. Counts get thousands
// separators ("1,200", "2,000"), while the range bounds "1–2000" do not.
TEST(RangeRulerModel, countsInADescriptionAreGroupedAndNumbersAreNot)
{
    QList<qint64> numbers;
    for (qint64 n = 1; n <= 1200; ++n)
        numbers << n;
    numbers << 9000 << 9001;
    const QList<RangeRulerBlock> blocks = {block("Big", 1, 2000, numbers)};
    const RangeRulerLayout l = computeRangeRuler(blocks, {}, 600, {});
    EXPECT_EQ(describeRangeRulerBlock(blocks, 0, l.extent),
              "Big  1\u20132000  \u00B7  1,200 used (2,000 numbers)  \u00B7  2 outside its range");
}

// An end of 0 makes the block open-ended. Its box runs to the ruler's right edge, and its
// description shows "900+" with no number count.
TEST(RangeRulerModel, anOpenBlockReachesTheRightEnd)
{
    const QList<RangeRulerBlock> blocks = {block("Films", 900, 0, {900, 901})};
    const RangeRulerLayout l = computeRangeRuler(blocks, {}, 600, {});
    EXPECT_NEAR(l.blocks[0].rect.right(), 600, 1e-9);
    EXPECT_EQ(describeRangeRulerBlock(blocks, 0, l.extent), "Films  900+  \u00B7  2 used (open ended)");
}

// A free number that falls in no block's range is a stray. Strays make the info line a warning,
// and block numbers inside their range are listed in used.
TEST(RangeRulerModel, strayNumbers)
{
    const RangeRulerLayout one = computeRangeRuler({block("a", 1, 10, {3})}, {44}, 600, {});
    EXPECT_EQ(one.info, "1 number is in no range: 44");
    EXPECT_TRUE(one.infoIsWarning);
    EXPECT_EQ(one.strays, QList<qint64>{44});
    EXPECT_EQ(one.used, QList<qint64>{3});

    QList<qint64> twelve;
    for (qint64 n = 112; n >= 101; --n)
        twelve << n;
    // The strays are 101–112 from the free list plus 200 from the block (outside 1–10). The
    // block's 101 repeats a free one, so 13 distinct numbers remain. They are sorted ascending,
    // and only the first eight are listed before an ellipsis.
    const RangeRulerLayout many = computeRangeRuler({block("a", 1, 10, {200, 101})}, twelve, 600, {});
    EXPECT_EQ(many.info, "13 numbers are in no range: 101, 102, 103, 104, 105, 106, 107, 108 \u2026")
        << "ascending, without duplicates";
    EXPECT_TRUE(many.infoIsWarning);
}

// 120 is outside A's own range 1–100 but inside B's 110–200. It therefore counts as used, not
// stray, yet A's description still reports 1 outside its range.
TEST(RangeRulerModel, aNumberInAnotherBlocksRangeIsUsedButOutsideItsOwn)
{
    const QList<RangeRulerBlock> blocks = {block("A", 1, 100, {5, 120}), block("B", 110, 200)};
    const RangeRulerLayout l = computeRangeRuler(blocks, {}, 600, {});
    EXPECT_EQ(l.used, (QList<qint64>{5, 120}));
    EXPECT_TRUE(l.strays.isEmpty());
    EXPECT_EQ(describeRangeRulerBlock(blocks, 0, l.extent),
              "A  1\u2013100  \u00B7  1 used (100 numbers)  \u00B7  1 outside its range");
}

TEST(RangeRulerModel, theLineWhileHovering)
{
    const QList<RangeRulerBlock> blocks = {block("A", 1, 100, {5})};
    // A hovered id that matches a block replaces the stray warning with that block's description
    // and marks the block hovered.
    const RangeRulerLayout hovered = computeRangeRuler(blocks, {500}, 600, "A");
    EXPECT_TRUE(hovered.info.startsWith("A  1\u2013100"));
    EXPECT_FALSE(hovered.infoIsWarning) << "never in danger while a block is hovered";
    EXPECT_TRUE(hovered.blocks[0].hovered);

    // An id that matches no block leaves the stray text in place but not as a warning.
    const RangeRulerLayout gone = computeRangeRuler(blocks, {500}, 600, "vanished");
    EXPECT_EQ(gone.info, "1 number is in no range: 500");
    EXPECT_FALSE(gone.infoIsWarning) << "the hovered block went away: secondary until the pointer moves";
}

TEST(RangeRulerModel, aNarrowRulerStillLaysOut)
{
    const RangeRulerLayout l = computeRangeRuler({block("A", 1, 2)}, {}, 2, {});
    // Even on a 2 px ruler a block keeps a width of 3 px, and every label stays at x = 0.
    EXPECT_EQ(l.blocks[0].rect.width(), 3);
    for (const auto& label : l.labels)
        EXPECT_EQ(label.rect.left(), 0);
    const RangeRulerLayout labels = computeRangeRuler({block("A", 1, 1000)}, {}, 600, {});
    for (const auto& label : labels.labels) {
        EXPECT_GE(label.rect.left(), 0);
        EXPECT_LE(label.rect.right(), 600);
    }
}

// A single stray near two billion stretches the extent, yet labels stay at least 52 px apart. On
// 800 px that allows at most 800/52 + 1 = 16 of them.
TEST(RangeRulerModel, oneStrayNumberOfTwoBillionKeepsTheLabelsBounded)
{
    const RangeRulerLayout l = computeRangeRuler({block("A", 1, 100)}, {2000000000}, 800, {});
    EXPECT_LE(l.labels.size(), 800 / 52 + 1);
    EXPECT_GE(l.labels.size(), 1);
    for (int i = 1; i < int(l.labels.size()); ++i)
        EXPECT_GE(l.labels[i].rect.left() - l.labels[i - 1].rect.left(), 52 - 1e-6);
}

class RangeRulerWidgetTest : public KitTest {};

// One open-ended range holding the largest number the wire allows: the
// axis breaks past the ranges, so that they keep their room, and every label
// has room for its whole number.
TEST_F(RangeRulerWidgetTest, aFarNumberBreaksTheAxisAndNoLabelIsCut)
{
    // news holds 100–119, twenty numbers inside its 100–199 range.
    QList<qint64> news;
    for (qint64 n = 100; n < 120; ++n)
        news << n;
    const qint64 largest = 2147483647;
    const QList<RangeRulerBlock> blocks = {block("news", 100, 199, news), block("films", 300, 399, {300}),
                                           block("open", 900, 0, {900, largest})};
    QFont font = VelmoraText::base();
    font.setPixelSize(10);
    const QFontMetricsF metrics(font);
    for (const qreal width : {300.0, 800.0, 1320.0}) {
        SCOPED_TRACE(width);
        // Each width gets its own layout. The break gap must lie between the closed ranges and the
        // far number, and each closed block keeps at least a twentieth of the width.
        const RangeRulerLayout l = computeRangeRuler(blocks, {}, width, {});
        const QRectF gap = l.axis.breakRect();
        ASSERT_FALSE(gap.isEmpty());
        EXPECT_GE(l.blocks[0].rect.width(), width / 20) << "the closed ranges keep their room";
        EXPECT_GE(l.blocks[1].rect.width(), width / 20);
        EXPECT_LT(l.blocks[1].rect.right(), gap.left());
        // largest − 0.5 is the middle of the largest number's cell, which must land right of the
        // gap and inside the ruler.
        const qreal far = l.axis.at(qreal(largest) - 0.5);
        EXPECT_GT(far, gap.right());
        EXPECT_LE(far, width);
        EXPECT_NEAR(l.blocks[2].rect.right(), width, 1e-6) << "the open range runs on past the break";

        ASSERT_FALSE(l.labels.isEmpty());
        // The last label names the largest number itself. Each label is at least as wide as its
        // number's text in the 10 px font, and each starts right of the previous one's end.
        EXPECT_EQ(l.labels.last().value, largest);
        for (int i = 0; i < int(l.labels.size()); ++i) {
            const RangeRulerLayout::Label& label = l.labels[i];
            SCOPED_TRACE(label.value);
            EXPECT_GE(label.rect.left(), 0);
            EXPECT_LE(label.rect.right(), width + 1e-6);
            EXPECT_GE(label.rect.width(), metrics.horizontalAdvance(QString::number(label.value)));
            if (i > 0) {
                EXPECT_GT(label.rect.left(), l.labels[i - 1].rect.right());
            }
        }
    }
    // Numbers that follow one another keep the axis even.
    EXPECT_TRUE(computeRangeRuler({block("a", 1, 100, {5, 150, 290, 600})}, {}, 800, {}).axis.breakRect().isEmpty());
}

// Blocks A (1–100) and B (50–150) overlap on 50–100. The free number 400 lies in neither, so the
// ruler opens with a warning.
TEST_F(RangeRulerWidgetTest, hoverAndClickTakeTheTopmostBlock)
{
    KitWindow window({640, 200});
    QStringList jumps;
    auto* ruler = new VelmoraRangeRuler({.blocks = {block("A", 1, 100, {10}), block("B", 50, 150)},
                                         .otherNumbers = {400},
                                         .onJump = [&](const QString& id) { jumps << id; }});
    auto* layout = new QVBoxLayout(window.home());
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(ruler);
    layout->addStretch(1);
    window.show();

    EXPECT_TRUE(ruler->currentLayout().infoIsWarning);
    const QRect a = ruler->blockRect("A");
    const QRect b = ruler->blockRect("B");
    const QRect both = a.intersected(b);
    ASSERT_FALSE(both.isEmpty());
    ASSERT_FALSE(ruler->overlapRect("A", "B").isEmpty());

    QTest::mouseMove(ruler, QPoint(a.left() + 3, a.center().y()));
    EXPECT_EQ(ruler->hoveredId(), "A");
    EXPECT_TRUE(ruler->currentLayout().info.startsWith("A  1\u2013100"));
    QTest::mouseMove(ruler, both.center());
    // Where boxes overlap, hit testing prefers the block later in the list.
    EXPECT_EQ(ruler->hoveredId(), "B") << "the later block lies on top";
    EXPECT_FALSE(ruler->currentLayout().infoIsWarning);
    QTest::mouseClick(ruler, Qt::LeftButton, {}, both.center());
    EXPECT_EQ(jumps, QStringList{"B"});

    // Near the right edge lies only the axis beyond B, which stretches out to take in 400. There
    // hover clears and a click calls onJump with nothing.
    QTest::mouseMove(ruler, QPoint(ruler->width() - 5, b.center().y()));
    EXPECT_EQ(ruler->hoveredId(), "");
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(ruler->width() - 5, b.center().y()));
    EXPECT_EQ(jumps, QStringList{"B"}) << "only block boxes take clicks";
    // The info line's top and the widget's height are expected to match its heightForWidth layout.
    EXPECT_EQ(ruler->infoRect().top(), 54);
    EXPECT_EQ(ruler->height(), ruler->heightForWidth(ruler->width()));
}

// What the window shows now, as the platform holds it: after a change only
// the changed parts are drawn again, and the rest must still be right.
QImage shownImage(QWidget* window)
{
    // Pending events are run first so that queued repaints have reached the window before it is
    // grabbed from the screen.
    pumpEvents();
    return window->screen()->grabWindow(window->winId()).toImage();
}

// A plan before and after one change, shown in a single ruler via configure.
struct PlanChange {
    const char* name;
    QList<RangeRulerBlock> beforeBlocks;
    QList<qint64> beforeOthers;
    QList<RangeRulerBlock> afterBlocks;
    QList<qint64> afterOthers;
};

// A ruler changed from one plan to another shows what a ruler made on the
// second plan shows, pixel for pixel.
TEST_F(RangeRulerWidgetTest, aChangedPlanLooksLikeOneDrawnAfresh)
{
    const QList<RangeRulerBlock> plan = {block("A", 1, 100, {10, 20, 30}), block("B", 200, 300, {210})};
    const QList<PlanChange> changes = {
        {"a number moves within its block", plan, {350, 400},
         {block("A", 1, 100, {10, 25, 30}), block("B", 200, 300, {210})}, {350, 400}},
        {"a number leaves its range, a stray goes", plan, {350, 400},
         {block("A", 1, 100, {10, 20, 30}), block("B", 200, 300, {210, 150})}, {400}},
        {"two channels share a number, then one leaves it", {block("A", 1, 100, {10, 20, 20})}, {400},
         {block("A", 1, 100, {10, 20, 21})}, {400}},
        {"a block is renamed and its range moves", plan, {400},
         {block("A", 1, 100, {10, 20, 30}), {"B", "B renamed", 180, 320, {210}}}, {400}},
        {"the largest number grows", plan, {400}, plan, {900}},
    };
    for (const PlanChange& change : changes) {
        SCOPED_TRACE(change.name);
        // The window is handed back as a unique_ptr so it closes at the end of each case. The
        // ruler pointer stays owned by the window's layout.
        const auto shownRuler = [](const QList<RangeRulerBlock>& blocks, const QList<qint64>& others) {
            auto window = std::make_unique<KitWindow>(QSize(640, 160));
            auto* ruler = new VelmoraRangeRuler({.blocks = blocks, .otherNumbers = others});
            auto* layout = new QVBoxLayout(window->home());
            layout->setContentsMargins(20, 20, 20, 20);
            layout->addWidget(ruler);
            layout->addStretch(1);
            window->show();
            return std::pair(std::move(window), ruler);
        };
        const auto [changed, ruler] = shownRuler(change.beforeBlocks, change.beforeOthers);
        const QImage before = shownImage(changed->window.get());
        // Only the changed parts repaint here, so the grab checks that partial updates leave no
        // stale pixels.
        ruler->configure({.blocks = change.afterBlocks, .otherNumbers = change.afterOthers});
        const QImage after = shownImage(changed->window.get());
        const auto [fresh, freshRuler] = shownRuler(change.afterBlocks, change.afterOthers);
        ASSERT_TRUE(before != after) << "the change shows";
        // A second ruler built directly on the new plan serves as the reference image.
        EXPECT_TRUE(after == shownImage(fresh->window.get())) << "drawn as a new ruler draws it";
    }
}

} // namespace
} // namespace quillane::test
