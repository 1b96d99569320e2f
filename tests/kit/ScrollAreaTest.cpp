#include "KitTestSupport.h"

#include "kit/ScrollArea.h"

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

} // namespace
} // namespace quillane::test
