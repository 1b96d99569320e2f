/*
 * Checks initialWindowGeometry, which picks the first window's content rectangle and minimum size
 * from a screen's available area, the preferred and minimum sizes and the window frame. Each case
 * gives a screen and frame and the expected result.
 */
#include "host/WindowGeometry.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

constexpr QSize preferred{1320, 820};
constexpr QSize minimum{1040, 680};

// Worked cases: "only too narrow" clamps the width to 1280 and centres height 820 at (1024 − 820)
// / 2 = 102; with a frame 1 + 28 + 1 + 1, the outer 1322 x 849 centres at (299, 115), putting
// content at (300, 143).
TEST(WindowGeometryTest, opensAtThePreferredSizeWhereItFitsElseWithinTheScreenCentred)
{
    const struct {
        const char* name;
        QRect available;
        QMargins frame;
        QRect content;
        QSize minimum;
    } cases[] = {
        {"a large screen: preferred size, centred", QRect(0, 0, 1920, 1080), {}, QRect(300, 130, 1320, 820), minimum},
        {"exactly the preferred size", QRect(0, 0, 1320, 820), {}, QRect(0, 0, 1320, 820), minimum},
        {"1280 x 800 with a 30 px panel", QRect(0, 30, 1280, 770), {}, QRect(0, 30, 1280, 770), minimum},
        {"only too narrow", QRect(0, 0, 1280, 1024), {}, QRect(0, 102, 1280, 820), minimum},
        {"a second screen to the left", QRect(-1920, 0, 1920, 1080), {}, QRect(-1620, 130, 1320, 820), minimum},
        {"smaller than the minimum: the minimum yields", QRect(0, 0, 1024, 600), {}, QRect(0, 0, 1024, 600),
         QSize(1024, 600)},
        {"the frame counts", QRect(0, 0, 1280, 800), QMargins(1, 28, 1, 1), QRect(1, 28, 1278, 771), minimum},
        {"a frame on a large screen", QRect(0, 0, 1920, 1080), QMargins(1, 28, 1, 1), QRect(300, 143, 1320, 820),
         minimum},
        {"no screen", QRect(), {}, QRect(0, 0, 1320, 820), minimum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowGeometry geometry = initialWindowGeometry(c.available, preferred, minimum, c.frame);
        EXPECT_EQ(geometry.content, c.content);
        EXPECT_EQ(geometry.minimum, c.minimum);
        // An empty QRect stands for no screen: the preferred size at the origin, with nothing to
        // stay within.
        if (!c.available.isEmpty()) {
            EXPECT_TRUE(c.available.contains(geometry.content.marginsAdded(c.frame)));
        }
    }
}

} // namespace
} // namespace quillane::test
