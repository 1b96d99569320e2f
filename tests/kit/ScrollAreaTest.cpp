#include "KitTestSupport.h"

#include "kit/FocusRing.h"
#include "kit/ScrollArea.h"
#include "kit/TextField.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

QWidget* block(int height)
{
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

using ScrollAreaTest = KitWindowTest;

// A pane with a field above a 400 x 200 area whose content is a column.
struct FocusScene {
    QWidget* pane;
    QLineEdit* before;
    VelmoraScrollArea* area;
    QWidget* content;
    QVBoxLayout* column;
};

FocusScene focusScene(QWidget* parent)
{
    auto* pane = new QWidget(parent);
    pane->setGeometry(0, 0, 400, 300);
    auto* before = new QLineEdit(pane);
    before->setGeometry(0, 0, 200, 24);
    auto* area = new VelmoraScrollArea(pane);
    area->setGeometry(0, 40, 400, 200);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return {pane, before, area, content, column};
}

// Content that changes while its area is hidden (hidden itself, or in a
// pane that is) is sized when the area shows again: to the width the area
// then has and the height that width needs, with the scroll bar set for it.
TEST_F(ScrollAreaTest, contentChangedWhileHiddenFitsWhenShown)
{
    for (const bool paneHidden : {false, true}) {
        SCOPED_TRACE(paneHidden ? "in a hidden pane" : "hidden itself");
        auto* pane = new QWidget(window.home());
        pane->setGeometry(0, 0, 300, 200);
        auto* area = new VelmoraScrollArea(pane);
        area->setGeometry(0, 0, 300, 200);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(block(100));
        area->setContent(content);
        pane->show();
        pumpEvents();
        ASSERT_EQ(content->size(), QSize(300, 100));

        QWidget* hidden = paneHidden ? pane : static_cast<QWidget*>(area);
        hidden->hide();
        column->addWidget(block(400));
        area->resize(260, 200);
        pumpEvents();
        hidden->show();
        pumpEvents();

        EXPECT_EQ(content->height(), 500);
        EXPECT_EQ(content->width(), area->viewport()->width());
        EXPECT_LT(area->viewport()->width(), 260) << "the scroll bar takes its room";
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 500 - area->viewport()->height());
        delete pane;
    }
}

// A control reached by the keyboard while its area is scrolled away from
// it comes into view: by Tab or Shift+Tab from a control outside the area,
// or from one inside it. A click, and focus given back by code (after a
// wait, a dialog), leave the scrolling where the user put it.
TEST_F(ScrollAreaTest, aControlReachedByTheKeyboardIsScrolledIntoView)
{
    enum class How { tabFromOutside, backtabFromOutside, tabInside, givenBack, click };
    struct Case {
        const char* name;
        How how;
        bool top; // the field above the shown part, else the one below
    };
    const Case cases[] = {
        {"Tab from outside", How::tabFromOutside, true},
        {"Shift+Tab from outside", How::backtabFromOutside, false},
        {"Tab inside", How::tabInside, false},
        {"focus given back by code", How::givenBack, true},
        {"a click", How::click, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [pane, before, area, content, column] = focusScene(window.home());
        auto* after = new QLineEdit(pane);
        after->setGeometry(0, 260, 200, 24);
        auto* topField = new VelmoraTextField;
        column->addWidget(topField);
        column->addWidget(block(300));
        auto* middle = new QLineEdit;
        column->addWidget(middle);
        column->addWidget(block(300));
        auto* bottomField = new VelmoraTextField;
        column->addWidget(bottomField);
        area->setContent(content);
        QWidget::setTabOrder(before, topField);
        QWidget::setTabOrder(topField, middle);
        QWidget::setTabOrder(middle, bottomField);
        QWidget::setTabOrder(bottomField, after);
        pane->show();
        pumpEvents();
        // The middle field shows; the two others are scrolled away from.
        area->ensureWidgetVisible(middle, 0, 0);
        pumpEvents();
        VelmoraTextField* target = c.top ? topField : bottomField;
        const auto shown = [&] {
            const QRect box(target->mapTo(area->viewport(), QPoint(0, 0)), target->size());
            return area->viewport()->rect().contains(box);
        };
        ASSERT_FALSE(shown());
        int scrolled = area->verticalScrollBar()->value();

        switch (c.how) {
        case How::tabFromOutside:
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
            break;
        case How::backtabFromOutside:
            after->setFocus();
            QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case How::tabInside:
            middle->setFocus();
            QTest::keyClick(middle, Qt::Key_Tab);
            break;
        case How::givenBack:
            target->setFocus(Qt::OtherFocusReason);
            break;
        case How::click: {
            // The editor's last three pixel rows show at the area's top.
            QLineEdit* editor = target->lineEdit();
            scrolled = editor->mapTo(target, QPoint(0, editor->height() - 1)).y() - 2;
            area->verticalScrollBar()->setValue(scrolled);
            pumpEvents();
            QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(4, editor->height() - 1));
            break;
        }
        }
        pumpEvents();

        ASSERT_TRUE(target->lineEdit()->hasFocus());
        if (c.how == How::givenBack || c.how == How::click)
            EXPECT_EQ(area->verticalScrollBar()->value(), scrolled) << "scrolled all the same";
        else
            EXPECT_TRUE(shown()) << "scrolled from " << scrolled << " to " << area->verticalScrollBar()->value();
        delete pane;
    }
}

// A control taller than its area (a long list of cards) that Tab reaches
// shows its focus ring round one part (the current card): that part is
// brought into view, not the whole control, which would scroll to its far
// end and leave the ring out of sight.
TEST_F(ScrollAreaTest, aTallControlReachedByTabShowsThePartItsRingIsRound)
{
    const auto [pane, before, area, content, column] = focusScene(window.home());
    QWidget* list = block(900);
    list->setFocusPolicy(Qt::StrongFocus);
    const QRectF current(8, 40, 180, 30);
    VelmoraFocusRing::attach(list, [current] { return VelmoraFocusRing::Shape{current, 4}; });
    column->addWidget(list);
    area->setContent(content);
    QWidget::setTabOrder(before, list);
    pane->show();
    pumpEvents();
    ASSERT_EQ(area->verticalScrollBar()->value(), 0) << "the current part shows before the Tab";

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    pumpEvents();

    ASSERT_TRUE(list->hasFocus());
    const QRect ringed(list->mapTo(area->viewport(), current.topLeft().toPoint()), current.size().toSize());
    EXPECT_TRUE(area->viewport()->rect().contains(ringed))
        << "the current part lies at " << ringed.y() << " in a view " << area->viewport()->height() << " high";
    delete pane;
}

} // namespace
} // namespace quillane::test
