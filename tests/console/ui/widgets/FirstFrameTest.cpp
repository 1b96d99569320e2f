#include "console/ui/widgets/FirstFrame.h"

#include "kit/KitTestSupport.h"
#include "support/Wait.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace quillane::test {
namespace {

using FirstPaintTest = KitTest;

// A container drawn over entirely by an opaque child, which is what a
// console page is: the action waits for the child's first frame, runs once,
// and not before the container is even shown.
TEST_F(FirstPaintTest, RunsOnceAfterTheFirstFrameOfTheWidgetOrWhatCoversIt)
{
    QWidget window;
    auto* container = new QWidget(&window);
    auto* cover = new QWidget(container);
    cover->setAutoFillBackground(true);
    (new QVBoxLayout(container))->addWidget(cover);
    container->layout()->setContentsMargins(0, 0, 0, 0);
    (new QVBoxLayout(&window))->addWidget(container);
    PaintCount coverPaints(cover);
    int runs = 0;
    int paintsAtRun = -1;
    runAfterFirstPaint(container, [&] {
        ++runs;
        paintsAtRun = coverPaints.paints;
    });
    pumpEvents(20);
    EXPECT_EQ(runs, 0) << "not shown yet";

    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(waitUntil([&] { return runs > 0; }));
    EXPECT_GE(paintsAtRun, 1) << "ran before the first frame";
    cover->repaint();
    window.resize(300, 150);
    pumpEvents(20);
    EXPECT_EQ(runs, 1);
}

TEST_F(FirstPaintTest, NeverRunsForAWidgetGoneBeforeItsFirstFrame)
{
    QWidget window;
    auto* doomed = new QWidget(&window);
    bool ran = false;
    runAfterFirstPaint(doomed, [&] { ran = true; });
    delete doomed;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    pumpEvents(20);
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace quillane::test
