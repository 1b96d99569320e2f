#include "KitTestSupport.h"

#include "kit/Dialog.h"
#include "kit/Route.h"
#include "kit/Sheet.h"

#include <QLabel>

#include <cmath>

namespace quillane::test {
namespace {

using PanelShadowTest = KitWindowTest;

// Share of a Gaussian of `sigma` beyond `distance` from a long straight edge.
qreal beyond(qreal distance, qreal sigma)
{
    return 0.5 * std::erfc(distance / (sigma * std::sqrt(2.0)));
}

// The sheet's shadow is a Gaussian blur of the panel (blur radius 30,
// 55000000, 10 px down): beside the panel, where the offset does not
// reach, it fades as the blur says, not in bands.
TEST_F(PanelShadowTest, sheetShadowFallsOffAsAGaussianBlur)
{
    showVelmoraSheet<bool>(
        window.home(),
        [](VelmoraSheetHandle<bool>) {
            auto* sheet = new VelmoraSheet({"Edit Films", "", 420});
            auto* body = new QLabel("body");
            body->setFixedHeight(300);
            sheet->setContent(body);
            return sheet;
        },
        [](std::optional<bool>) {});
    pumpEvents();
    auto* route = window.window->findChild<VelmoraRoute*>();
    ASSERT_NE(route, nullptr);
    const QRect panel = route->viewRect();
    const QImage shown = route->grab().toImage();
    const QColor behind = onTop(light().content, QColor(0, 0, 0, 0x66));
    const qreal sigma = 30 * 0.57735 + 0.5;
    const int y = panel.center().y();
    for (qreal d : {0.5, 6.5, sigma, 2 * sigma}) {
        const int x = panel.left() - int(std::ceil(d));
        const qreal alpha = beyond(panel.left() - x - 0.5, sigma) * 0x55 / 255.0;
        EXPECT_COLOR_NEAR(shown.pixelColor(x, y), onTop(behind, QColor::fromRgbF(0, 0, 0, alpha)), 3)
            << "at " << panel.left() - x << " px left of the panel";
    }
    EXPECT_COLOR_NEAR(shown.pixelColor(panel.left() - int(4 * sigma), y), behind, 1);
    // Below the panel the shadow is 10 px lower: darker there than above.
    const int x = panel.center().x();
    EXPECT_LT(shown.pixelColor(x, panel.bottom() + 6).lightness(), shown.pixelColor(x, panel.top() - 6).lightness());
}

// Blurring is done once for a panel size: repaints and the transition
// reuse it, a new size renders it again.
TEST_F(PanelShadowTest, isRenderedOncePerPanelSize)
{
    VelmoraRoute::setTransitionOverride(std::nullopt); // the real transition
    showVelmoraConfirm(window.home(), "Delete Films?", "Its channels stay.", [](bool) {});
    auto* route = window.window->findChild<VelmoraRoute*>();
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(waitUntil([&] { return route->transitionProgress() >= 1.0; }));
    for (int i = 0; i < 3; ++i)
        (void)route->grab();
    EXPECT_EQ(route->shadow().renders(), 1);

    route->view()->setFixedWidth(route->view()->width() + 40);
    pumpEvents();
    (void)route->grab();
    (void)route->grab();
    EXPECT_EQ(route->shadow().renders(), 2);
}

} // namespace
} // namespace quillane::test
