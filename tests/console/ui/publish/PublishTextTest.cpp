/*
 * Tests the pure text and sizing helpers behind the publish screen: the label shown for an export
 * request state, the shortened channel list, the shell command that pulls an export, and the
 * height of the exports box. Each test checks exact strings or numbers, including edge inputs.
 */
#include "console/ui/publish/PublishText.h"
#include "console/ui/publish/ImpactView.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

TEST(StateLabel, NamesEveryStateAndUnknownForOthers)
{
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_PENDING), "Pending");
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_STALE), "Stale");
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_APPROVED), "Approved");
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_REJECTED), "Rejected");
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_CANCELLED), "Cancelled");
    EXPECT_EQ(stateLabel(cv1::EXPORT_REQUEST_STATE_UNSPECIFIED), "Unknown");
    // 99 matches no state, so it must fall back to the same label as the unspecified state.
    EXPECT_EQ(stateLabel(99), "Unknown");
}

TEST(ChannelList, ShowsEightNamesThenACount)
{
    auto names = [](int n) {
        QStringList list;
        for (int i = 1; i <= n; ++i)
            list.append("C" + QString::number(i));
        return list;
    };
    const QString eight = "C1, C2, C3, C4, C5, C6, C7, C8";
    EXPECT_EQ(ImpactView::channelList({}), "");
    EXPECT_EQ(ImpactView::channelList(names(8)), eight);
    // Only eight names are listed; the count is the rest, so 9 names give "1 more" and 20 give 20
    // - 8 = 12.
    EXPECT_EQ(ImpactView::channelList(names(9)), eight + " and 1 more");
    EXPECT_EQ(ImpactView::channelList(names(20)), eight + " and 12 more");
}

TEST(PullCommand, QuotesEveryIdThatIsNotPlain)
{
    // Ids of digits, letters, dots, dashes and underscores pass bare. Any other id is wrapped in
    // single quotes, including an empty one, shell syntax, a newline or a non-ASCII letter. An
    // inner quote becomes '\''.
    const std::vector<std::pair<QString, QString>> cases{
        {"7", "deploy.sh console-pull 7"},
        {"exp-2024.01_a", "deploy.sh console-pull exp-2024.01_a"},
        {"", "deploy.sh console-pull ''"},
        {"a b", "deploy.sh console-pull 'a b'"},
        {"x'y", "deploy.sh console-pull 'x'\\''y'"},
        {"$(id)", "deploy.sh console-pull '$(id)'"},
        {"a;b", "deploy.sh console-pull 'a;b'"},
        {"7; rm -rf ~", "deploy.sh console-pull '7; rm -rf ~'"},
        {"a\nb", "deploy.sh console-pull 'a\nb'"},
        {"é1", "deploy.sh console-pull 'é1'"},
    };
    for (const auto& [id, command] : cases)
        EXPECT_EQ(pullCommand(id), command) << id.toStdString();
}

TEST(ExportsBoxHeight, HoldsOneToTwelveRows)
{
    // Counts below one and above twelve give the same height as one and twelve rows.
    for (auto [count, height] : std::vector<std::pair<int, int>>{{0, 88}, {1, 88}, {12, 396}, {13, 396}})
        EXPECT_EQ(exportsBoxHeight(count), height) << count;
}

} // namespace
} // namespace quillane::test
