#include "KitTestSupport.h"

#include "kit/Button.h"
#include "kit/Scaffold.h"
#include "kit/Sidebar.h"
#include "kit/SplitView.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace quillane::test {
namespace {

// A horizontal drag on a divider, delivered straight to it. Each event is
// made just before it is sent: mouse events share their device's point.
void drag(QWidget* divider, int dx)
{
    const QPointF from(3, 10);
    const QPointF to(3 + dx, 10);
    {
        QMouseEvent press(QEvent::MouseButtonPress, from, divider->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(divider, &press);
    }
    {
        QMouseEvent move(QEvent::MouseMove, to, divider->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(divider, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, divider->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(divider, &release);
}

using SplitBounds = KitTest;

TEST_F(SplitBounds, neverCrossForAnyWidthOrMinimum)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double width : {-50.0, 0.0, 1.0, 150.0, 300.0, 600.0, 1000.0, 1480.0, 2000.0, 1e6, nan}) {
        const VelmoraSplitBounds side = velmoraSidebarBounds(width);
        EXPECT_LE(side.lo, side.hi) << width;
        for (double minDetail : {0.0, 320.0, 500.0, 1300.0}) {
            const VelmoraSplitBounds detail = velmoraDetailBounds(width, minDetail);
            EXPECT_LE(detail.lo, detail.hi) << width << " " << minDetail;
            EXPECT_EQ(detail.lo, minDetail);
            for (double chosen : {-10.0, 0.0, 400.0, 5000.0, nan}) {
                const double shown = detail.clamp(chosen);
                EXPECT_TRUE(shown >= detail.lo && shown <= detail.hi) << width << " " << minDetail << " " << chosen;
            }
        }
    }
}

struct SplitViewCase {
    int windowWidth;
    int largestSidebar; // what a far drag to the right reaches
    int shownAt200;     // the initial 200 px, as shown in this width
};

class SplitViewWidths : public KitTest, public ::testing::WithParamInterface<SplitViewCase> {};

TEST_P(SplitViewWidths, clampTheSidebarToTheWindow)
{
    const SplitViewCase& c = GetParam();
    auto sidebar = new QWidget;
    auto content = new QWidget;
    VelmoraSplitView view({true, 200});
    view.setSidebar(sidebar);
    view.setContent(content);
    view.resize(c.windowWidth, 400);
    view.show();
    EXPECT_EQ(view.shownSidebarWidth(), c.shownAt200);
    EXPECT_EQ(sidebar->width(), c.shownAt200);
    EXPECT_EQ(view.divider()->geometry(), QRect(c.shownAt200, 0, 7, 400));
    // The content starts just after the divider's line, beneath the strip's
    // last 3 px.
    EXPECT_EQ(content->geometry(), QRect(c.shownAt200 + 4, 0, c.windowWidth - c.shownAt200 - 4, 400));

    drag(view.divider(), 3000);
    EXPECT_EQ(view.shownSidebarWidth(), c.largestSidebar);
    drag(view.divider(), -3000);
    EXPECT_EQ(view.shownSidebarWidth(), 140);
}

INSTANTIATE_TEST_SUITE_P(WindowWidths, SplitViewWidths,
                         ::testing::Values(SplitViewCase{300, 140, 140}, SplitViewCase{500, 175, 175},
                                           SplitViewCase{1000, 350, 200}, SplitViewCase{2000, 360, 200}),
                         [](const auto& info) { return std::to_string(info.param.windowWidth); });

using SplitViewState = KitTest;

TEST_F(SplitViewState, keepsTheChosenWidthThroughNarrowingAndHiding)
{
    VelmoraSplitView view({true, 200});
    auto* sidebar = new QWidget;
    view.setSidebar(sidebar);
    view.setContent(new QWidget);
    view.resize(1000, 300);
    view.show();
    drag(view.divider(), 100);
    EXPECT_EQ(view.shownSidebarWidth(), 300);

    view.resize(600, 300); // largest: 210
    EXPECT_EQ(view.shownSidebarWidth(), 210);
    view.resize(1000, 300);
    EXPECT_EQ(view.shownSidebarWidth(), 300) << "widening brings the chosen width back";

    view.configure({false, 200});
    EXPECT_FALSE(sidebar->isVisibleTo(&view));
    EXPECT_FALSE(view.divider()->isVisibleTo(&view));
    EXPECT_EQ(view.content()->geometry(), QRect(0, 0, 1000, 300));
    view.configure({true, 200});
    EXPECT_EQ(sidebar->width(), 300) << "showing it again restores the width chosen before";
}

struct SplitPaneCase {
    int width;
    int minDetail;
    int dragTo; // a far drag: negative to the left
    int detail; // shown after the drag
    int main;
};

class SplitPaneWidths : public KitTest, public ::testing::WithParamInterface<SplitPaneCase> {};

TEST_P(SplitPaneWidths, keepTheDetailWithinItsBounds)
{
    const SplitPaneCase& c = GetParam();
    VelmoraSplitPane pane({480, c.minDetail});
    auto* main = new QWidget;
    auto* detail = new QWidget;
    pane.setMain(main);
    pane.setDetail(detail);
    pane.resize(c.width, 300);
    pane.show();
    if (c.dragTo != 0)
        drag(pane.divider(), c.dragTo);
    EXPECT_EQ(pane.shownDetailWidth(), c.detail);
    EXPECT_EQ(detail->width(), c.detail);
    EXPECT_EQ(main->width(), c.main);
    EXPECT_EQ(pane.divider()->x(), c.main);
    EXPECT_EQ(detail->x(), c.main + 7);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, SplitPaneWidths,
    ::testing::Values(SplitPaneCase{1200, 320, -3000, 920, 273}, SplitPaneCase{1200, 320, 3000, 320, 873},
                      SplitPaneCase{600, 320, -3000, 320, 273}, SplitPaneCase{600, 320, 3000, 320, 273},
                      SplitPaneCase{2000, 320, -3000, 1200, 793},
                      // Narrower than the detail and the divider: the main view gets nothing.
                      SplitPaneCase{200, 320, 0, 320, 0},
                      // A minimum above the usual largest width still lays out.
                      SplitPaneCase{700, 500, -3000, 500, 193}, SplitPaneCase{700, 500, 3000, 500, 193}),
    [](const auto& info) {
        return std::to_string(info.param.width) + "_min" + std::to_string(info.param.minDetail) + "_drag"
            + (info.param.dragTo < 0 ? "Left" : info.param.dragTo > 0 ? "Right" : "None");
    });

// A main view that names its least width gets it before the detail's
// chosen width: the detail gives way down to its minimum, never below.
TEST_F(SplitBounds, theDetailGivesWayToTheMainMinimum)
{
    struct Case {
        int width;
        int detail;
    };
    const Case cases[] = {{1400, 480}, {1100, 393}, {1000, 320}, {700, 320}};
    for (const Case& c : cases) {
        VelmoraSplitPane pane({480, 320});
        pane.setMain(new QWidget);
        pane.setDetail(new QWidget);
        pane.setMainMinimum([] { return 700; });
        pane.resize(c.width, 300);
        EXPECT_EQ(pane.shownDetailWidth(), c.detail) << c.width;
        EXPECT_EQ(pane.chosenDetailWidth(), 480) << "the chosen width comes back when there is room";
    }
}

// A widget that notes each size it is given.
class SizeLog : public QWidget {
public:
    QList<QSize> sizes;

protected:
    void resizeEvent(QResizeEvent* event) override { sizes.append(event->size()); }
};

using SplitPanes = KitTest;

// A pane given to a shown split is shown once it has its place, so that it
// lays itself out once, at its size, and it goes beneath the divider, which
// is neither painted again nor covered where the other pane reaches under
// its strip.
TEST_F(SplitPanes, aNewPaneIsShownInItsPlaceBeneathTheDivider)
{
    VelmoraSplitPane pane({480, 320});
    pane.setMain(new QWidget);
    pane.setDetail(new QWidget);
    pane.resize(1200, 300);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pumpEvents();
    PaintCount dividerPaints(pane.divider());
    auto* detail = new SizeLog;
    pane.setDetail(detail);
    pumpEvents();
    EXPECT_EQ(detail->sizes, QList<QSize>{QSize(480, 300)});
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->geometry(), QRect(1200 - 480, 0, 480, 300));
    EXPECT_EQ(dividerPaints.paints, 0);

    VelmoraSplitView view({true, 200});
    view.setSidebar(new QWidget);
    view.resize(900, 300);
    view.show();
    auto* content = new SizeLog;
    view.setContent(content);
    pumpEvents();
    EXPECT_EQ(content->sizes.size(), 1);
    EXPECT_TRUE(content->isVisible());
    // The content reaches beneath the strip's part after the line.
    const QPoint underStrip(view.divider()->x() + view.divider()->lineX() + 2, 10);
    ASSERT_TRUE(content->geometry().contains(underStrip));
    EXPECT_EQ(view.childAt(underStrip), view.divider());
}

using NavBarTest = KitTest;

TEST_F(NavBarTest, aLongTitleEndsInAnEllipsisAndNeverPushesTheTrailingViewsOut)
{
    KitWindow window({420, 120});
    auto* scaffold = new VelmoraScaffold;
    auto* bar = new VelmoraNavBar({"A navigation bar title far longer than the space it is given", "Subtitle"});
    auto* leading = new VelmoraButton({.icon = VelmoraGlyph::sidebar, .onPressed = [] {}});
    auto* save = new VelmoraButton({.label = "Save changes", .kind = VelmoraButtonKind::primary, .onPressed = [] {}});
    bar->setLeading({leading});
    QPointer<VelmoraButton> refresh = new VelmoraButton({.label = "Refresh", .onPressed = [] {}});
    bar->setTrailing({refresh, save});
    scaffold->setNavBar(bar);
    scaffold->setBody(new QWidget);
    auto* column = new QVBoxLayout(window.home());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold);
    window.show();

    EXPECT_EQ(bar->height(), 46);
    EXPECT_EQ(save->mapTo(bar, QPoint(save->width(), 0)).x(), bar->width() - 12);
    EXPECT_EQ(leading->mapTo(bar, QPoint(0, 0)).x(), 12);
    EXPECT_EQ(bar->titleLabel()->mapTo(bar, QPoint(0, 0)).x(), 12 + leading->width() + 8);
    EXPECT_LT(bar->titleLabel()->width(), bar->titleLabel()->fontMetrics().horizontalAdvance(bar->titleLabel()->text()));
    EXPECT_EQ(bar->titleLabel()->font().pixelSize(), 14);
    EXPECT_EQ(bar->titleLabel()->font().weight(), 600);

    // The bar: `bar` fill with its 1 px separator along the bottom, inside.
    EXPECT_COLOR_NEAR(probeAt(bar, {bar->width() / 2, 2}), light().bar, 1);
    EXPECT_COLOR_NEAR(probeAt(bar, {bar->width() / 2, 45}), onTop(light().bar, light().separator), 1);
    EXPECT_COLOR_NEAR(probeAt(scaffold, {5, 60}), light().content, 1);

    // A new list keeps the widgets it names again; a dropped one goes.
    bar->setTrailing({save});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(save->isVisible());
    EXPECT_TRUE(refresh.isNull());
}

class SidebarTest : public KitTest {
protected:
    QList<VelmoraSidebarItem> items{{"channels", "Channels", VelmoraGlyph::television, "12"},
                                    {"bundles", "Bundles", VelmoraGlyph::stack, ""},
                                    {"audit", "Audit", VelmoraGlyph::docSearch, ""}};
};

TEST_F(SidebarTest, reportsTheChosenEntryAndLeavesTheSelectionToItsOwner)
{
    QStringList chosen;
    KitWindow window({240, 300});
    auto* sidebar = new VelmoraSidebar({items, "channels", [&](const QString& id) { chosen << id; }});
    auto* column = new QVBoxLayout(window.home());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sidebar);
    window.show();
    VelmoraSidebarRow* bundles = sidebar->row("bundles");
    ASSERT_NE(bundles, nullptr);
    EXPECT_EQ(bundles->objectName(), "sidebar-bundles");
    EXPECT_EQ(bundles->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(bundles, Qt::LeftButton);
    EXPECT_EQ(chosen, QStringList{"bundles"});
    EXPECT_TRUE(sidebar->row("channels")->isSelected());
    EXPECT_FALSE(bundles->isSelected());

    sidebar->configure({items, "bundles", sidebar->config().onSelect});
    EXPECT_EQ(sidebar->row("bundles"), bundles) << "entries are kept by id";
    EXPECT_TRUE(bundles->isSelected());
    EXPECT_FALSE(sidebar->row("channels")->isSelected());

    // Without a callback the entries ignore clicks.
    sidebar->configure({items, "bundles", {}});
    QTest::mouseClick(sidebar->row("audit"), Qt::LeftButton);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(sidebar->row("audit")->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SidebarTest, fillsEntriesBySelectionAndHover)
{
    for (VelmoraBrightness b : {VelmoraBrightness::light, VelmoraBrightness::dark}) {
        VelmoraAppearance::instance()->setOverride(b);
        const VelmoraPalette& p = VelmoraPalette::forBrightness(b);
        KitWindow window({240, 300});
        auto* sidebar = new VelmoraSidebar({items, "channels", [](const QString&) {}});
        auto* column = new QVBoxLayout(window.home());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(sidebar);
        window.show();
        VelmoraSidebarRow* selected = sidebar->row("channels");
        VelmoraSidebarRow* other = sidebar->row("audit");
        hover(selected);
        hover(other);
        // A point of the entry's padding, left of the glyph.
        const QPoint padding(4, selected->height() / 2);
        EXPECT_COLOR_NEAR(probeAt(selected, padding), p.accent, 1) << "no hover fill on the selected entry";
        EXPECT_COLOR_NEAR(probeAt(other, padding), onTop(p.sidebar, p.hover), 1);
        EXPECT_COLOR_NEAR(probeAt(sidebar->row("bundles"), padding), p.sidebar, 1);
        hover(other, false);
        EXPECT_COLOR_NEAR(probeAt(other, padding), p.sidebar, 1);
    }
}

using SplitViewLook = KitTest;

// Both panes run right up to the divider's line: no strip of the window's
// colour between the line and the sidebar, or between the line and the
// content's navigation bar and body, in either palette.
TEST_F(SplitViewLook, bothPanesReachTheDividerLineInBothPalettes)
{
    KitWindow window({700, 200});
    auto* view = new VelmoraSplitView({true, 200});
    view->setSidebar(new VelmoraSidebar);
    // A body colour other than the window's, so that a gap beside it shows.
    auto* content = new VelmoraScaffold({.background = VelmoraRole::group});
    content->setNavBar(new VelmoraNavBar({.title = "Channels"}));
    content->setBody(new QWidget);
    view->setContent(content);
    auto* column = new QVBoxLayout(window.home());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
    window.show();
    const int line = view->shownSidebarWidth() + view->divider()->lineX();
    ASSERT_EQ(line, 203);
    const int inBar = VelmoraNavBar::barHeight / 2;
    const int inBody = 150;

    for (VelmoraBrightness b : {VelmoraBrightness::light, VelmoraBrightness::dark}) {
        VelmoraAppearance::instance()->setOverride(b);
        const VelmoraPalette& p = VelmoraPalette::forBrightness(b);
        SCOPED_TRACE(p.isDark() ? "dark" : "light");
        for (int y : {inBar, inBody}) {
            SCOPED_TRACE(y == inBar ? "beside the navigation bar" : "beside the body");
            // The sidebar's own last column, then the divider's strip up to the line.
            for (int x = line - 4; x < line; ++x)
                EXPECT_COLOR_NEAR(probeAt(view, {x, y}), p.sidebar, 0) << " at x " << x;
            EXPECT_COLOR_NEAR(probeAt(view, {line, y}), onTop(p.content, p.separator), 1);
            // The strip after the line, then the content's own columns.
            const QColor pane = y == inBar ? p.bar : p.group;
            for (int x = line + 1; x <= line + 5; ++x)
                EXPECT_COLOR_NEAR(probeAt(view, {x, y}), pane, 0) << " at x " << x;
        }
    }
}

} // namespace
} // namespace quillane::test
