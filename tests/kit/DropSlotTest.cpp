/*
 * Tests the drag payload codec, the rule that picks a before or after mark from a drag's height,
 * and the drop slot that uses both. A fixture builds a column of three slots around 40 px cards
 * and sends synthetic drag events straight to one slot. The tests check the slot's mark and
 * insertion line, the single report to onDrop, and that refused or foreign drags are ignored so
 * that Qt passes them up to the column.
 */
#include "KitTestSupport.h"

#include "kit/DropSlot.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QVBoxLayout>

#include <memory>

namespace quillane::test {
namespace {

using Codec = VelmoraDragCodec<QStringList>;

// Mime data in the right format whose payload another process made.
QMimeData* foreignIds(const QStringList& ids)
{
    // Streams a 32-bit number, a 16-byte block of 'x' and the id list under the codec's mime type,
    // so only the content, not the type, can make decode reject it.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(1) << QByteArray(16, 'x') << ids;
    auto* mime = new QMimeData;
    mime->setData(Codec::mimeType(), bytes);
    return mime;
}

// Decode yields the list only for what encode made; payloads from elsewhere, unparseable bytes,
// mime data without the type and null all give nullopt.
TEST(DragCodec, onlyPayloadsOfThisProcessDecode)
{
    std::unique_ptr<QMimeData> ours(Codec::encode({"c1", "c2"}));
    EXPECT_EQ(Codec::decode(ours.get()), (QStringList{"c1", "c2"}));

    std::unique_ptr<QMimeData> foreign(foreignIds({"c1"}));
    EXPECT_EQ(Codec::decode(foreign.get()), std::nullopt) << "another application's drag";

    QMimeData garbage;
    garbage.setData(Codec::mimeType(), "not a payload");
    EXPECT_EQ(Codec::decode(&garbage), std::nullopt);
    QMimeData text;
    text.setText("c1");
    EXPECT_EQ(Codec::decode(&text), std::nullopt);
    EXPECT_EQ(Codec::decode(nullptr), std::nullopt);
}

TEST(DropSlotMark, afterOnlyBelowHalfTheHeight)
{
    using Mark = VelmoraDropSlotBase::Mark;
    // The line is at half the height: 20 of 40 still gives before, and 20.5 already gives after.
    EXPECT_EQ(VelmoraDropSlotBase::markFor(0, 40), Mark::before);
    EXPECT_EQ(VelmoraDropSlotBase::markFor(20, 40), Mark::before) << "exactly half: before";
    EXPECT_EQ(VelmoraDropSlotBase::markFor(20.5, 40), Mark::after);
    EXPECT_EQ(VelmoraDropSlotBase::markFor(39, 40), Mark::after);
}

// The drop target around the targets (a board column): counts what reaches it.
class Column : public QWidget {
public:
    // Without accepting drops the column would never receive drag events, so its counters could
    // not show what passes through the slots.
    Column() { setAcceptDrops(true); }
    int enters = 0;
    int drops = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Stays 0 while a slot accepts the drag, because an accepted event goes no further up.
        ++enters;
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        ++drops;
        event->acceptProposedAction();
    }
};

class DropSlotTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        column = new Column;
        auto* outer = new QVBoxLayout(window.home());
        outer->addWidget(column);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->setSpacing(4);
        for (int i = 0; i < 3; ++i) {
            // willAccept takes exactly one id other than "own"; onDrop records the slot index, the
            // ids and the side, so each test can check what was reported and how often.
            auto* slot = new VelmoraDropSlot<QStringList>(
                {.willAccept = [](const QStringList& ids) { return ids.size() == 1 && ids[0] != "own"; },
                 .onDrop = [this, i](const QStringList& ids, bool after) { drops << std::make_tuple(i, ids, after); }});
            auto* card = new QWidget;
            // With 40 px cards, the y values of 5, 10 and 20 used below fall in the upper half of
            // a slot and 30 and 35 fall in the lower half.
            card->setFixedHeight(40);
            slot->setChild(card);
            layout->addWidget(slot);
            targets.append(slot);
        }
        layout->addStretch(1);
        window.show();
    }

    // Sends a synthetic drag event at `y` in the slot; returns whether the
    // slot (or a target around it) accepted it.
    bool send(QWidget* target, QEvent::Type type, qreal y, const QMimeData* mime)
    {
        // x = 20 puts the event inside the slot and its card; only y varies between cases.
        const QPointF at(20, y);
        // QDropEvent takes a QPointF, while the enter and move events below take a QPoint.
        if (type == QEvent::Drop) {
            QDropEvent event(at, Qt::MoveAction, mime, Qt::LeftButton, {});
            // sendEvent goes through QApplication::notify, which hands an ignored drag event on to
            // the parents, so a refusal reaches the column.
            QApplication::sendEvent(target, &event);
            return event.isAccepted();
        }
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(at.toPoint(), Qt::MoveAction, mime, Qt::LeftButton, {});
            QApplication::sendEvent(target, &event);
            return event.isAccepted();
        }
        // Any other type is sent as a move.
        QDragMoveEvent event(at.toPoint(), Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    void leave(QWidget* target)
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(target, &event);
    }

    KitWindow window{QSize(300, 300)};
    Column* column = nullptr;
    QList<VelmoraDropSlot<QStringList>*> targets;
    // Filled only by the slots' onDrop callbacks and cleared by the tests between cases.
    QList<std::tuple<int, QStringList, bool>> drops;
};

TEST_F(DropSlotTest, theLineFollowsTheHalfUnderTheDragAndLeavesWithIt)
{
    std::unique_ptr<QMimeData> mime(Codec::encode({"c7"}));
    auto* slot = targets[1];
    // y = 10 is in the upper half, so the mark is before.
    EXPECT_TRUE(send(slot, QEvent::DragEnter, 10, mime.get()));
    EXPECT_EQ(slot->mark(), VelmoraDropSlotBase::Mark::before);
    VelmoraInsertionLine* line = slot->line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->parentWidget(), slot->parentWidget()) << "above the slot, over its neighbours";
    // A 6 px band centred on the slot's top edge (top at y − 3) spanning the slot's width, placed
    // in the slot's parent so it can reach into the spacing around the slot.
    EXPECT_EQ(line->geometry(), QRect(slot->x(), slot->y() - 3, slot->width(), 6));
    EXPECT_TRUE(line->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(column->childAt(slot->x() + 20, slot->y() + 1), slot->child()) << "the pointer goes through the line";
    EXPECT_COLOR_NEAR(probeAt(column, QPoint(slot->x() + 40, slot->y())), light().accent, 40);

    // y = 20 is exactly half of 40, so the mark stays before; y = 30 switches it to after and
    // moves the band to the bottom edge.
    EXPECT_TRUE(send(slot, QEvent::DragMove, 20, mime.get()));
    EXPECT_EQ(slot->mark(), VelmoraDropSlotBase::Mark::before);
    EXPECT_TRUE(send(slot, QEvent::DragMove, 30, mime.get()));
    EXPECT_EQ(slot->mark(), VelmoraDropSlotBase::Mark::after);
    ASSERT_TRUE(slot->line());
    EXPECT_EQ(slot->line()->geometry().top(), slot->y() + slot->height() - 3);

    // Leaving clears the mark and deletes the line; nothing was dropped, and the column never saw
    // an enter because the slot accepted it.
    leave(slot);
    EXPECT_EQ(slot->mark(), VelmoraDropSlotBase::Mark::none);
    EXPECT_FALSE(slot->line());
    EXPECT_TRUE(drops.isEmpty());
    EXPECT_EQ(column->enters, 0);
}

TEST_F(DropSlotTest, aDropTakesTheMarkAndReportsOnce)
{
    struct Case {
        const char* name;
        qreal enterAt;
        bool after;
    };
    const Case cases[] = {
        {"upper half, without a move", 5, false},
        {"lower half, without a move", 35, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case so that the size check counts only this case's report.
        drops.clear();
        std::unique_ptr<QMimeData> mime(Codec::encode({"c7"}));
        // Qt sends a drop only to the target that accepted the enter.
        send(targets[2], QEvent::DragEnter, c.enterAt, mime.get());
        EXPECT_TRUE(send(targets[2], QEvent::Drop, c.enterAt, mime.get()));
        ASSERT_EQ(drops.size(), 1);
        // The side comes from the drop's own position: 5 gives before and 35 gives after, with no
        // move in between.
        EXPECT_EQ(drops[0], std::make_tuple(2, QStringList{"c7"}, c.after));
        // The drop ends the drag, so the mark and line are gone just as after a leave.
        EXPECT_EQ(targets[2]->mark(), VelmoraDropSlotBase::Mark::none);
        EXPECT_FALSE(targets[2]->line());
    }
}

TEST_F(DropSlotTest, refusedAndForeignDragsFallThroughToTheTargetAround)
{
    struct Case {
        const char* name;
        QMimeData* mime;
    };
    const Case cases[] = {
        {"willAccept refuses two ids", Codec::encode({"c1", "c2"})},
        {"willAccept refuses the card's own id", Codec::encode({"own"})},
        {"another application's ids", foreignIds({"c7"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes ownership of the mime data each case created.
        std::unique_ptr<QMimeData> mime(c.mime);
        // Reset so each case must pass exactly one enter up to the column.
        column->enters = 0;
        send(targets[0], QEvent::DragEnter, 10, mime.get());
        EXPECT_EQ(targets[0]->mark(), VelmoraDropSlotBase::Mark::none);
        EXPECT_FALSE(targets[0]->line()) << "no line for a refused drag";
        EXPECT_EQ(column->enters, 1) << "the column gets the drag";
        send(targets[0], QEvent::Drop, 10, mime.get());
        EXPECT_TRUE(drops.isEmpty());
        EXPECT_EQ(column->drops, 1) << "the drop goes to the column";
        // Reset so the next case's check expects exactly one drop.
        column->drops = 0;
    }
}

} // namespace
} // namespace quillane::test
