#include "KitTestSupport.h"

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

// A control that takes the focus while its area is scrolled away from it
// comes into view, whichever way the focus arrives: Tab from a control
// outside the area, Shift+Tab, or code. A click does not scroll.
TEST_F(ScrollAreaTest, aControlTakingTheFocusIsScrolledIntoView)
{
    enum class How { tabFromOutside, backtabFromOutside, setFocus, click };
    struct Case {
        const char* name;
        How how;
        bool top; // the field above the shown part, else the one below
    };
    const Case cases[] = {
        {"Tab from outside", How::tabFromOutside, true},
        {"Shift+Tab from outside", How::backtabFromOutside, false},
        {"setFocus above", How::setFocus, true},
        {"setFocus below", How::setFocus, false},
        {"a click leaves the scrolling alone", How::click, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pane = new QWidget(window.home());
        pane->setGeometry(0, 0, 400, 300);
        auto* before = new QLineEdit(pane);
        before->setGeometry(0, 0, 200, 24);
        auto* area = new VelmoraScrollArea(pane);
        area->setGeometry(0, 40, 400, 200);
        auto* after = new QLineEdit(pane);
        after->setGeometry(0, 260, 200, 24);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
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
        const int scrolled = area->verticalScrollBar()->value();
        int peek = 0;

        switch (c.how) {
        case How::tabFromOutside:
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
            break;
        case How::backtabFromOutside:
            after->setFocus();
            QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case How::setFocus:
            target->setFocus(Qt::OtherFocusReason);
            break;
        case How::click: {
            // The editor's last three pixel rows show at the area's top.
            QLineEdit* editor = target->lineEdit();
            peek = editor->mapTo(target, QPoint(0, editor->height() - 1)).y() - 2;
            area->verticalScrollBar()->setValue(peek);
            pumpEvents();
            QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(4, editor->height() - 1));
            break;
        }
        }
        pumpEvents();

        ASSERT_TRUE(target->lineEdit()->hasFocus());
        if (c.how == How::click)
            EXPECT_EQ(area->verticalScrollBar()->value(), peek) << "scrolled under the pointer";
        else
            EXPECT_TRUE(shown()) << "scrolled from " << scrolled << " to " << area->verticalScrollBar()->value();
        delete pane;
    }
}

} // namespace
} // namespace quillane::test
