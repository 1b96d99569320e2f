// Counts in the screens' sentences are grouped as money is, whichever
// screen writes them.

#include "console/ui/bundles/BoardCard.h"
#include "console/ui/bundles/RenumberActions.h"
#include "console/ui/publish/PublishRules.h"
#include "console/ui/publish/PublishText.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillane::test {
namespace {

// 1234567 needs two group separators, so the expected texts show it as 1,234,567.
constexpr qsizetype aLot = 1234567;

struct CountCase {
    const char* what;
    std::function<QString()> text;
    const char* shown;
};

TEST(CountTexts, CountsPastAThousandAreGrouped)
{
    // names holds eight "C" followed by aLot copies of "News 24". channelList lists the first
    // eight and counts the rest, and 8 + 1234567 − 8 gives the "1,234,567 more" in the
    // expectation.
    const QStringList selection(aLot, QStringLiteral("News 24"));
    QStringList names(8, QStringLiteral("C"));
    names += selection;
    // Each case pairs a text-building call with the exact sentence it must yield. The traced label
    // tells a failing case apart from the others.
    const CountCase cases[] = {
        {"renumber sheet", [] { return renumberCountText(aLot); }, "1,234,567 channels will change number"},
        {"unbundled column", [] { return unbundledSubtitle(aLot); }, "1,234,567 channels"},
        {"dragged cards", [&] { return pillText(selection, QStringLiteral("News 24")); }, "1,234,567 channels"},
        {"export blocked", [] { return exportBlock(true, int(aLot)).value_or(QString()); },
         "Export is blocked: 1,234,567 errors. Fix them on the Validate tab."},
        {"impact channel list", [&] { return channelList(names); },
         "C, C, C, C, C, C, C, C and 1,234,567 more"},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text(), QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace quillane::test
