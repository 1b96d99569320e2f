// The range ruler by keyboard: one Tab stop whose current block moves with
// the arrows, Home and End, jumps with Return or Space, carries the focus
// ring and is the focused item for assistive tools; and the plain rule of
// those keys.

#include "KitTestSupport.h"

#include "kit/FocusRing.h"
#include "kit/RangeRuler.h"
#include "kit/RovingStep.h"
#include "support/AccessibilityProbe.h"
#include "support/AccessibilityRecorder.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// velmoraRovingStep returns the new index, or nullopt when the key is not one it handles. Arrows
// along the orientation move one step and stop at the ends, Home and End go to 0 and count − 1,
// and a current outside 0..count − 1 restarts at 0.
TEST(RovingStep, arrowsHomeAndEndStopAtTheEnds)
{
    constexpr auto across = Qt::Horizontal;
    constexpr auto down = Qt::Vertical;
    const struct {
        const char* name;
        int key;
        qsizetype current;
        qsizetype count;
        Qt::Orientation orientation;
        std::optional<qsizetype> to;
    } cases[] = {
        {"next", Qt::Key_Down, 1, 4, down, 2},
        {"previous", Qt::Key_Up, 1, 4, down, 0},
        {"stays at the last", Qt::Key_Down, 3, 4, down, 3},
        {"stays at the first", Qt::Key_Up, 0, 4, down, 0},
        {"Home", Qt::Key_Home, 2, 4, down, 0},
        {"End", Qt::Key_End, 0, 4, down, 3},
        {"across: right", Qt::Key_Right, 0, 3, across, 1},
        {"across: left", Qt::Key_Left, 2, 3, across, 1},
        {"across: up is not its key", Qt::Key_Up, 1, 3, across, std::nullopt},
        {"down: right is not its key", Qt::Key_Right, 1, 3, down, std::nullopt},
        {"none current: the first", Qt::Key_Down, -1, 3, down, 0},
        {"a current gone past the end: the first", Qt::Key_Up, 7, 3, down, 0},
        {"no items", Qt::Key_Home, -1, 0, down, std::nullopt},
        {"another key", Qt::Key_A, 1, 3, down, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velmoraRovingStep(c.key, c.current, c.count, c.orientation), c.to) << c.name;
}

// The label is the id plus " label", the name the accessibility test reads back as "B label".
RangeRulerBlock block(const QString& id, qint64 start, qint64 end)
{
    return {id, id + " label", start, end, {}};
}

class RangeRulerKeysTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        auto* layout = new QVBoxLayout(window.home());
        before = new QPushButton(QStringLiteral("Before"));
        layout->addWidget(before);
        // onJump records each jumped id in order, so a step's expected jumps list is the whole
        // history so far.
        ruler = new VelmoraRangeRuler({.blocks = {block("A", 1, 100), block("B", 200, 300), block("C", 900, 0)},
                                       .onJump = [this](const QString& id) { jumps << id; }});
        layout->addWidget(ruler);
        layout->addStretch(1);
        window.show();
        // Focus with TabFocusReason sits just before the ruler, so a single Tab reaches it.
        before->setFocus(Qt::TabFocusReason);
    }

    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys go to whatever has the focus now, so they follow the focus when it moves.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    KitWindow window{QSize(700, 240)};
    QPushButton* before = nullptr;
    VelmoraRangeRuler* ruler = nullptr;
    QStringList jumps;
};

TEST_F(RangeRulerKeysTest, tabReachesTheBlocksAndTheKeysMoveAndJump)
{
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), ruler) << "one Tab stop for the blocks";
    EXPECT_EQ(ruler->focusedId(), "A") << "the first block first";
    EXPECT_EQ(ruler->hoveredId(), "A") << "the line describes the current block";
    // The info line starts with the label, two spaces and start–end joined by an en dash.
    EXPECT_TRUE(ruler->currentLayout().info.startsWith("A label  1\u2013100"));
    EXPECT_EQ(VelmoraFocusRing::ringedControl(), ruler);
    EXPECT_TRUE(VelmoraFocusRing::outerRect().contains(QRectF(ruler->blockRect("A")))) << "the ring is round it";

    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* current;
        QStringList jumps;
    } steps[] = {
        {Qt::Key_Right, {}, "B", {}},
        {Qt::Key_Return, {}, "B", {"B"}},
        {Qt::Key_End, {}, "C", {"B"}},
        {Qt::Key_Right, {}, "C", {"B"}},
        {Qt::Key_Space, {}, "C", {"B", "C"}},
        {Qt::Key_Home, {}, "A", {"B", "C"}},
        {Qt::Key_Left, {}, "A", {"B", "C"}},
        {Qt::Key_Enter, Qt::KeypadModifier, "A", {"B", "C", "A"}},
        {Qt::Key_Right, Qt::ControlModifier, "A", {"B", "C", "A"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key | s.modifiers).toString().toStdString());
        key(s.key, s.modifiers);
        EXPECT_EQ(ruler->focusedId(), s.current);
        EXPECT_EQ(jumps, s.jumps);
        EXPECT_TRUE(VelmoraFocusRing::outerRect().contains(QRectF(ruler->blockRect(s.current))));
    }

    // Away and back: the block left current is current again.
    key(Qt::Key_Right);
    key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
    // With the focus gone, no block is current.
    EXPECT_EQ(ruler->focusedId(), "");
    EXPECT_EQ(ruler->hoveredId(), "") << "the keyboard's hover ends with its focus";
    key(Qt::Key_Tab);
    EXPECT_EQ(ruler->focusedId(), "B");
}

TEST_F(RangeRulerKeysTest, aRulerWithoutBlocksIsNoTabStop)
{
    // configure({}) clears the blocks, and Tab then passes the ruler by.
    ruler->configure({});
    key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), ruler);
    ruler->configure({.blocks = {block("B", 200, 300)}});
    // Focus is put back before the ruler, because the Tab above moved it on.
    before->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ruler);
    EXPECT_EQ(ruler->focusedId(), "B");
}

// Assistive tools hear which block has the focus, and each block reads
// as focusable, and focused while it is current under the focus.
TEST_F(RangeRulerKeysTest, theCurrentBlockIsTheFocusedItem)
{
    AccessibilityProbe probe(false);
    AccessibilityRecorder tool;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(ruler);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->focusChild(), nullptr);
    key(Qt::Key_Tab);
    pumpEvents();
    key(Qt::Key_Right);
    // Child 1 is B, because children follow the blocks' order A, B, C.
    QAccessibleInterface* b = iface->child(1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text(QAccessible::Name), "B label");
    EXPECT_EQ(iface->focusChild(), b);
    EXPECT_TRUE(b->state().focusable);
    EXPECT_TRUE(b->state().focused);
    EXPECT_FALSE(iface->child(0)->state().focused);
    // Focus events come first for the ruler, then one for each block as it became current.
    EXPECT_EQ(tool.names(QAccessible::Focus), (QStringList{"Number plan", "A label", "B label"}))
        << "the ruler, then each block as it became current";
    key(Qt::Key_Backtab);
    EXPECT_FALSE(b->state().focused);
    // After Backtab no block is the focus child any more.
    EXPECT_EQ(iface->focusChild(), nullptr);
}

} // namespace
} // namespace quillane::test
