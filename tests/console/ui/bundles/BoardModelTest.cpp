// What the board works out of the catalogue: its columns and the number
// plan, and the cards of the columns it asks for.

#include "BundleUiFixture.h"

#include "console/ui/bundles/BoardModel.h"
#include "console/ui/widgets/ServerText.h"

namespace quillane::test {
namespace {

// Collects the card ids in column order, so one expectation can check a whole column's order.
QStringList idsOf(const QList<BoardCard>& cards)
{
    QStringList ids;
    for (const BoardCard& card : cards)
        ids << card.id;
    return ids;
}

TEST(BoardModel, columnsByStartAndTheNumberPlan)
{
    // Kids starts where News does and comes after it in the list; g names a
    // bundle the list does not hold.
    const BundleList bundles = makeList<cv1::Bundle>(
        {bundleOf("films", "Films", 300, 399), bundleOf("news", "News", 100, 199), bundleOf("sport", "Sport", 500, 0),
         bundleOf("kids", "Kids", 100, 149)});
    // News holds a at 101, b at 100 and z at 0; f is in films; x and y have no bundle; g points at
    // "gone". A channel numbered 0 counts as unnumbered.
    const std::vector<cv1::Channel> channels{channelAt("a", 101, "news"), channelAt("z", 0, "news"),
                                             channelAt("b", 100, "news"), channelAt("f", 300, "films"),
                                             channelAt("x", 0, ""),       channelAt("y", 7, ""),
                                             channelAt("g", 150, "gone")};
    // Every figure below comes from this one call, made with the channels indexed by number and
    // the bundle list.
    const BoardModel model = boardModel(ChannelNumberIndex(channels), bundles);

    QStringList order;
    for (const cv1::Bundle* bundle : model.sorted)
        order << qs(bundle->id());
    // News and kids both start at 100; news is earlier in the list, so it comes first.
    EXPECT_EQ(order, (QStringList{"news", "kids", "films", "sport"})) << "by start, ties in list order";
    ASSERT_EQ(model.blocks.size(), 4);
    EXPECT_EQ(model.blocks[0].id, "news");
    EXPECT_EQ(model.blocks[0].label, isolate("News"));
    // The numbers keep channel order (101 then 100), not numeric order. z, at 0, is left out.
    EXPECT_EQ(model.blocks[0].numbers, (QList<qint64>{101, 100})) << "numbered channels only";
    EXPECT_TRUE(model.blocks[1].numbers.isEmpty());
    EXPECT_EQ(model.blocks[2].numbers, QList<qint64>{300});
    EXPECT_EQ(model.blocks[3].start, 500);
    EXPECT_EQ(model.blocks[3].end, 0);
    // Only y is a stray: it has no bundle and a number other than 0, while x has 0. Counts: a, z,
    // b, f, g are in a bundle (5); x, y are not (2); 7 channels in all.
    EXPECT_EQ(model.strays, QList<qint64>{7});
    EXPECT_EQ(model.inBundle, 5) << "a channel of an unlisted bundle still has one";
    EXPECT_EQ(model.unbundled, 2);
    EXPECT_EQ(model.channelCount, 7);
}

TEST(BoardModel, cardsOfTheColumnsAskedFor)
{
    const std::vector<cv1::Channel> channels{
        channelAt("z", 0, "news"),  channelAt("x", 0, ""),   channelAt("c", 101, "news", 1, "Gamma"),
        channelAt("b", 101, "news"), channelAt("y", 7, ""),   channelAt("a", 100, "news"),
        channelAt("f", 300, "films"), channelAt("e", 0, "news")};
    // Columns are asked for by bundle id. "" asks for the channels without a bundle, and "sport"
    // has no channels, so its list comes back empty but still holds its place.
    const std::vector<QList<BoardCard>> cards = boardCards(ChannelNumberIndex(channels), {"news", "", "sport", "films"});
    ASSERT_EQ(cards.size(), 4u);
    // Trace: a 100, then b and c both at 101 ordered by id, then the unnumbered e and z by id.
    EXPECT_EQ(idsOf(cards[0]), (QStringList{"a", "b", "c", "e", "z"}))
        << "plan order: by number, ties by id, then the unnumbered by id";
    EXPECT_EQ(idsOf(cards[1]), (QStringList{"x", "y"})) << "without a bundle: list order";
    EXPECT_TRUE(cards[2].isEmpty());
    EXPECT_EQ(idsOf(cards[3]), QStringList{"f"});
    // c has a display name, so its card shows "Gamma", passed through isolate like every name.
    EXPECT_EQ(cards[0][2], (BoardCard{.id = "c", .lcn = 101, .name = isolate("Gamma")}));
    EXPECT_EQ(cards[0][0].name, isolate("a")) << "no display name: the id";
}

} // namespace
} // namespace quillane::test
