#include "console/ui/widgets/ClampedLabel.h"

#include "kit/KitTestSupport.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

using ClampedLabelTest = KitTest;

TEST_F(ClampedLabelTest, TakesTheLinesItsTextNeedsUpToItsLimit)
{
    QStringList names;
    for (int i = 0; i < 20000; ++i)
        names << QStringLiteral("Channel %1").arg(i);
    struct Case {
        const char* what;
        QString text;
        int width;
        int lines;
    };
    const Case cases[] = {
        {"empty", QString(), 200, 0},
        {"one short line", QStringLiteral("News, Sports"), 200, 1},
        {"a line break", QStringLiteral("News\nSports"), 2000, 2},
        {"thousands of names", names.join(QStringLiteral(", ")), 200, 4},
        // A layout may ask at any width, a row of hundreds of buttons wide.
        {"thousands of names, very wide", names.join(QStringLiteral(", ")), 60000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClampedLabel label(4, VelmoraTextRole::secondary);
        label.setText(c.text);
        EXPECT_EQ(label.text(), c.text);
        EXPECT_EQ(label.heightForWidth(c.width), c.lines * label.fontMetrics().lineSpacing());
        EXPECT_LE(label.sizeHint().height(), 4 * label.fontMetrics().lineSpacing());
    }
}

} // namespace
} // namespace quillane::test
