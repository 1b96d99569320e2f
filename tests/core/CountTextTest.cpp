#include "core/CountText.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillane::test {
namespace {

// One takes the singular; every other count, zero and negatives included,
// the plural, after the count grouped by thousands.
TEST(CountText, TheSingularForOneThePluralOtherwise)
{
    struct Case {
        qint64 count;
        const char* shown;
    } cases[] = {
        {1, "1 bundle"},
        {0, "0 bundles"},
        {2, "2 bundles"},
        {-1, "-1 bundles"},
        {11, "11 bundles"},
        {101, "101 bundles"},
        {1001, "1,001 bundles"},
        {std::numeric_limits<qint64>::max(), "9,223,372,036,854,775,807 bundles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(countText(c.count, u"bundle", u"bundles"), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(countText(1, u"entry", u"entries"), "1 entry");
    EXPECT_EQ(countText(3, u"entry", u"entries"), "3 entries");
}

} // namespace
} // namespace quillane::test
