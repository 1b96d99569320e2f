/*
 * Checks VelmoraButtonFlow, a wrapping row of button entries, for how its entries are laid out and
 * whether each is drawn like a stand-alone VelmoraButton of the same kind. It also checks how Tab,
 * the arrows, keys and clicks reach and press entries, and what assistive tools see of them. The
 * fixture makes four entries whose actions count presses by identifier and puts the row between
 * two named line edits. It reads the focus back through the accessibility interface, so an entry
 * can be told apart from a widget.
 */
#include "KitTestSupport.h"

#include "kit/ButtonFlow.h"
#include "support/AccessibilityProbe.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <map>

namespace quillane::test {
namespace {

class ButtonFlowTest : public KitWindowTest {
protected:
    // Entries "a" to "d"; "b" has no action. Each press is counted by id.
    std::vector<VelmoraButtonFlow::Entry> entries()
    {
        // Each call makes new entries. "b" gets an empty action, which the tests treat as
        // disabled, and "d" is destructive. The actions capture `this`, so they count into this
        // fixture's `presses`.
        std::vector<VelmoraButtonFlow::Entry> out;
        for (const char* id : {"a", "b", "c", "d"}) {
            const QString identifier = QString::fromLatin1(id);
            out.push_back({.identifier = identifier,
                           .label = "Bundle " + identifier.toUpper(),
                           .icon = VelmoraGlyph::stack,
                           .kind = identifier == "d" ? VelmoraButtonKind::destructive : VelmoraButtonKind::secondary,
                           .onPressed = identifier == "b" ? std::function<void()>()
                                                          : [this, identifier] { ++presses[identifier]; }});
        }
        return out;
    }

    // The row between two fields, in the window.
    void addWithNeighbours()
    {
        auto* column = new QVBoxLayout(window.home());
        before = new QLineEdit;
        before->setObjectName("before");
        flow = new VelmoraButtonFlow;
        flow->setAccessibleName("Bundles");
        flow->setEntries(entries());
        after = new QLineEdit;
        after->setObjectName("after");
        column->addWidget(before);
        column->addWidget(flow);
        column->addWidget(after);
        // The stretch takes the spare height, so the row keeps the height it asks for, as the
        // layout test checks.
        column->addStretch(1);
        pumpEvents();
    }

    // Where the keyboard focus is: the identifier of the row's entry that
    // holds it as a tool reads it, else the focused widget's name.
    static QString focused()
    {
        QWidget* widget = QApplication::focusWidget();
        if (!widget)
            return "(none)";
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        // Which entry holds the focus is seen only as the interface's focus child. With no child,
        // or the widget itself, the object name is returned instead, as for the two line edits.
        QAccessibleInterface* child = iface ? iface->focusChild() : nullptr;
        return child && child != iface ? child->text(velmoraIdentifierText) : widget->objectName();
    }

    std::map<QString, int> presses;
    QLineEdit* before = nullptr;
    VelmoraButtonFlow* flow = nullptr;
    QLineEdit* after = nullptr;
};

TEST_F(ButtonFlowTest, EntriesWrapInReadingOrderAtTheSizeOfTheirButtons)
{
    addWithNeighbours();
    std::vector<QSize> sizes;
    for (const VelmoraButtonFlow::Entry& e : entries()) {
        VelmoraButton button({.label = e.label, .icon = e.icon, .kind = e.kind});
        sizes.push_back(button.sizeHint());
    }
    // Four entries side by side need their four widths plus three gaps of tokens::space::regular.
    // This is the narrowest width that fits them all on one row.
    const int oneRow = sizes[0].width() + sizes[1].width() + sizes[2].width() + sizes[3].width()
        + 3 * tokens::space::regular;
    struct Case {
        const char* name;
        int width;
        int rows;
    };
    // At sizes[0] + 1, no two entries share a row. At 10 pixels, each entry sticks out alone on
    // its own row.
    const Case cases[] = {{"all on one row", oneRow, 1},
                          {"one pixel short: the last wraps", oneRow - 1, 2},
                          {"one a row", sizes[0].width() + 1, 4},
                          {"narrower than any: still one a row", 10, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flow->setFixedWidth(c.width);
        pumpEvents();
        QList<int> tops;
        for (int i = 0; i < flow->count(); ++i) {
            const QRect r = flow->entryRect(i);
            EXPECT_EQ(r.size(), sizes[size_t(i)]) << i;
            // A top below the last one starts a new row. QRect::right() is inclusive, hence the +
            // 1 when the next entry's left is derived from the previous right plus the gap.
            if (tops.isEmpty() || r.top() > tops.back()) {
                tops << r.top();
                EXPECT_EQ(r.left(), 0) << i << " starts its row";
            } else {
                EXPECT_EQ(r.top(), tops.back()) << i;
                EXPECT_EQ(r.left(), flow->entryRect(i - 1).right() + 1 + tokens::space::regular) << i;
                EXPECT_LE(r.right(), c.width - 1) << i << " only the first of a row may stick out";
            }
        }
        EXPECT_EQ(tops.size(), c.rows);
        // The height asked for ends at the last entry's bottom, with nothing below it.
        EXPECT_EQ(flow->heightForWidth(c.width), flow->entryRect(flow->count() - 1).bottom() + 1);
        EXPECT_EQ(flow->height(), flow->heightForWidth(c.width)) << "the layout gives it the height it asks";
    }
}

TEST_F(ButtonFlowTest, EachEntryLooksLikeAButtonOfItsKind)
{
    addWithNeighbours();
    auto* buttons = new QWidget(window.home());
    buttons->setGeometry(0, 400, 800, 100);
    buttons->show();
    for (int i : {0, 1, 3}) {
        const VelmoraButtonFlow::Entry& e = flow->entry(i);
        SCOPED_TRACE(e.identifier.toStdString());
        // A real button with the entry's label, icon and kind. Its action is a no-op, so it has
        // the same enabled state without adding to `presses`. Entry 2 is secondary and enabled
        // like entry 0, so only the three distinct looks are compared.
        auto* button = new VelmoraButton({.label = e.label, .icon = e.icon, .kind = e.kind,
                                          .onPressed = e.onPressed ? std::function<void()>([] {}) : nullptr},
                                         buttons);
        button->resize(button->sizeHint());
        button->show();
        pumpEvents();
        EXPECT_EQ(flow->grab(flow->entryRect(i)).toImage(), button->grab().toImage());
        // The same under the pointer: the hover tint.
        QTest::mouseMove(flow, flow->entryRect(i).center());
        hover(button);
        pumpEvents();
        EXPECT_EQ(flow->hovered(), i);
        EXPECT_EQ(flow->grab(flow->entryRect(i)).toImage(), button->grab().toImage()) << "hovered";
        hover(button, false);
    }
}

TEST_F(ButtonFlowTest, TabAndTheArrowsStopAtEveryEnabledEntryAndKeysPressIt)
{
    addWithNeighbours();
    before->setFocus(Qt::OtherFocusReason);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* reached;
    };
    // Traced: from "before", Tab reaches "a", and Tab again skips the actionless "b" to reach "c".
    // Right reaches "d", and Tab leaves for "after". Shift+Tab comes back in at "d", and the
    // arrows and Shift+Tab walk back out to "before".
    const Step steps[] = {
        {Qt::Key_Tab, {}, "a"},   {Qt::Key_Tab, {}, "c"}, // "b" has no action
        {Qt::Key_Right, {}, "d"}, {Qt::Key_Tab, {}, "after"},
        {Qt::Key_Tab, Qt::ShiftModifier, "d"}, // back in at the last
        {Qt::Key_Left, {}, "c"},  {Qt::Key_Up, {}, "a"},
        {Qt::Key_Down, {}, "c"},  {Qt::Key_Tab, Qt::ShiftModifier, "a"},
        {Qt::Key_Tab, Qt::ShiftModifier, "before"},
    };
    for (const Step& step : steps) {
        const QString from = focused();
        // Keys go to whichever widget has the focus, which is the row itself while one of its
        // entries holds it.
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        EXPECT_EQ(focused(), step.reached) << "from " << from.toStdString() << " with key " << step.key;
    }
    EXPECT_TRUE(presses.empty()) << "moving presses nothing";

    // Tab focus enters at "a" and Space presses it. Tab moves on to "c", and Return and keypad
    // Enter press "c" twice, giving a 1 and c 2.
    flow->setFocus(Qt::TabFocusReason);
    QTest::keyClick(flow, Qt::Key_Space);
    QTest::keyClick(flow, Qt::Key_Tab);
    QTest::keyClick(flow, Qt::Key_Return);
    QTest::keyClick(flow, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(presses, (std::map<QString, int>{{"a", 1}, {"c", 2}}));
}

TEST_F(ButtonFlowTest, AClickPressesTheEntryItStartedAndEndedOnWithoutTakingTheFocus)
{
    addWithNeighbours();
    const auto at = [&](const char* id) { return flow->entryRect(flow->indexOf(id)).center(); };
    // Only the click on "c" counts. "b" has no action, a press that slides from "a" to "d" presses
    // neither, and a click 40 px past the last entry hits nothing.
    QTest::mouseClick(flow, Qt::LeftButton, {}, at("c"));
    QTest::mouseClick(flow, Qt::LeftButton, {}, at("b")); // disabled
    QTest::mousePress(flow, Qt::LeftButton, {}, at("a"));
    QTest::mouseRelease(flow, Qt::LeftButton, {}, at("d")); // slid off
    QTest::mouseClick(flow, Qt::LeftButton, {}, flow->entryRect(flow->count() - 1).bottomRight() + QPoint(40, 0));
    EXPECT_EQ(presses, (std::map<QString, int>{{"c", 1}}));
    EXPECT_FALSE(flow->hasFocus());
}

TEST_F(ButtonFlowTest, ToolsSeeANamedPushButtonPerEntryAndPressIt)
{
    addWithNeighbours();
    AccessibilityProbe probe;
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(flow);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->text(QAccessible::Name), "Bundles");
    ASSERT_EQ(group->childCount(), flow->count());
    for (int i = 0; i < flow->count(); ++i) {
        QAccessibleInterface* item = group->child(i);
        const VelmoraButtonFlow::Entry& e = flow->entry(i);
        SCOPED_TRACE(e.identifier.toStdString());
        // A tool holding an entry's interface must get the same pointer back on every query.
        EXPECT_EQ(item, group->child(i)) << "the same interface each time";
        EXPECT_EQ(group->indexOfChild(item), i);
        EXPECT_EQ(item->role(), QAccessible::Button);
        EXPECT_EQ(item->text(QAccessible::Name), e.label);
        EXPECT_EQ(item->text(velmoraIdentifierText), e.identifier);
        // Interface rectangles are in global coordinates, so the entry's rect is mapped out from
        // the row.
        EXPECT_EQ(item->rect(), QRect(flow->mapToGlobal(flow->entryRect(i).topLeft()), flow->entryRect(i).size()));
        const QPoint centre = item->rect().center();
        EXPECT_EQ(group->childAt(centre.x(), centre.y()), item);
        const bool enabled = bool(e.onPressed);
        EXPECT_EQ(item->state().focusable, enabled);
        EXPECT_EQ(item->state().disabled, !enabled);
        EXPECT_EQ(item->actionInterface()->actionNames(),
                  enabled ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList{});
        // Pressed on every entry, the disabled "b" included, yet only a, c and d may count.
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(presses, (std::map<QString, int>{{"a", 1}, {"c", 1}, {"d", 1}}));

    flow->setFocus(Qt::TabFocusReason);
    QTest::keyClick(flow, Qt::Key_Tab);
    // Tab from "a" skips "b", so the focus child is the interface of "c".
    EXPECT_EQ(group->focusChild(), group->child(flow->indexOf("c")));
    EXPECT_TRUE(group->focusChild()->state().focused);

    // New entries: a kept entry keeps its interface, a dropped one reads
    // as invalid and nothing else.
    QAccessibleInterface* kept = group->child(flow->indexOf("d"));
    QAccessibleInterface* dropped = group->child(flow->indexOf("a"));
    std::vector<VelmoraButtonFlow::Entry> fewer = entries();
    // Drops "a", the first entry, so "d" moves down one index but must keep its interface and its
    // name.
    fewer.erase(fewer.begin());
    flow->setEntries(std::move(fewer));
    EXPECT_EQ(group->child(flow->indexOf("d")), kept);
    EXPECT_EQ(kept->text(QAccessible::Name), "Bundle D");
    EXPECT_TRUE(probe.deletionOf(dropped).endsWith(" invalid)")) << probe.deletionOf(dropped).toStdString();
}

TEST_F(ButtonFlowTest, AToolHoldingEveryEntryReadsNothingOnceTheRowGoes)
{
    addWithNeighbours();
    AccessibilityProbe probe;
    // Holds the row's interface and every entry's, puts the focus in the row, then deletes the
    // row. The probe must report that none of the held interfaces was read during the deletion.
    QList<const QAccessibleInterface*> held;
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(flow);
    held << group;
    for (int i = 0; i < group->childCount(); ++i)
        held << group->child(i);
    flow->setFocus(Qt::TabFocusReason);
    delete flow;
    EXPECT_EQ(probe.readWhileDeleted(held), QStringList());
}

} // namespace
} // namespace quillane::test
