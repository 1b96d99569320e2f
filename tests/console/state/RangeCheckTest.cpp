/*
 * Exercises the range check for channel-number bundles, which judges a proposed start and end for
 * an existing or new bundle and reports one problem or an acceptable summary. Each table case is
 * run twice: against the plain channel list and through a ChannelNumberIndex built from that list,
 * with both expected to give the same verdict string. A brute-force sweep compares the two paths
 * over many catalogues and ranges. Further tests cover parsing of the start and size fields and
 * index updates through follow(). They also cover the range and size texts.
 */
#include "console/state/RangeCheck.h"

#include "NumberPlanFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace quillane;
using quillane::test::bundle;
using quillane::test::channel;
using quillane::test::text;

namespace {

// Turns the problem into the word that opens every expected verdict string. The switch has no
// default, so any value outside the listed enumerators falls through to "?".
std::string problemName(RangeProblem problem)
{
    switch (problem) {
    case RangeProblem::none: return "none";
    case RangeProblem::field: return "field";
    case RangeProblem::overlap: return "overlap";
    case RangeProblem::outside: return "outside";
    case RangeProblem::collision: return "collision";
    }
    return "?";
}

// "problem: text", where the text is the message of a refusal or the summary
// of an acceptable range; " [unchanged]" when the range is the current one.
std::string verdict(const RangeCheck& check)
{
    // An accepted range must carry a summary and no message, and a refused one the reverse.
    // Breaking that rule yields a sentinel string instead of a verdict, so EXPECT_EQ fails and
    // prints which rule broke.
    const bool ok = check.problem() == RangeProblem::none;
    if (ok != check.message().isEmpty() || ok == check.summary().isEmpty())
        return "a verdict must carry exactly one of message and summary";
    // Only an accepted range may be flagged unchanged. The IsUnchangedOnlyForTheBundlesOwnRange
    // test relies on this.
    if (!ok && check.unchanged())
        return "a refused range cannot be unchanged";
    return problemName(check.problem()) + ": " + text(ok ? check.summary() : check.message())
        + (check.unchanged() ? " [unchanged]" : "");
}

// Shared bundles with closed ranges. An end of 0 means open-ended, as the Extra (1000+) case
// shows.
const cv1::Bundle news = bundle("b-news", "News", 100, 199);
const cv1::Bundle films = bundle("b-films", "Films", 300, 399);
const cv1::Bundle sports = bundle("b-sports", "Sports", 400, 499);

// News holds 101, 105 and 150 and one channel without a number; one channel
// is unbundled at 260.
std::vector<cv1::Channel> catalogue()
{
    // List order matters: overlaps and collisions are reported for the first match in list order.
    // The numbered News channels span 101–150. A move from start 100 to start 200 shifts each by
    // +100, giving 201–250. Number 0 (n0) counts as having no number.
    return {
        channel("n1", 101, "b-news", "News One"),
        channel("n0", 0, "b-news", "News Zero"),
        channel("n2", 105, "b-news"),
        channel("n3", 150, "b-news"),
        channel("f1", 300, "b-films", "Cinema One"),
        channel("u1", 260, "", "Loose"),
    };
}

// Takes the list by value, so each call builds a new list. atFront puts the extra channel ahead of
// the catalogue, to show that the holder found does not depend on where it sits.
std::vector<cv1::Channel> with(std::vector<cv1::Channel> channels, cv1::Channel extra, bool atFront = false)
{
    channels.insert(atFront ? channels.begin() : channels.end(), std::move(extra));
    return channels;
}

// One row of the range table. `expected` is the full verdict string as verdict() builds it.
struct RangeCase {
    const char* name;
    std::optional<cv1::Bundle> judged; // none: a bundle that does not exist yet
    // start and end are raw qint64, so the bound cases can pass negatives and the 64-bit maximum
    // unchanged. An end of 0 asks for an open range.
    qint64 start;
    qint64 end;
    bool moveChannels;
    std::string expected;
    // Default member initializers; cases that add trailing braces replace the bundles, then the
    // channels, in that order.
    std::vector<cv1::Bundle> bundles = {news, films};
    std::vector<cv1::Channel> channels = catalogue();
};

// Parameterised tests are named by their case.
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckBundleRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CheckBundleRange, GivesTheVerdict)
{
    // Runs the case against the channel vector overload.
    const RangeCase& c = GetParam();
    EXPECT_EQ(verdict(checkBundleRange(c.judged, c.bundles, c.channels, c.start, c.end, c.moveChannels)),
              c.expected);
}

// Every case again through the number index that the store builds.
TEST_P(CheckBundleRange, GivesTheSameVerdictThroughTheIndex)
{
    const RangeCase& c = GetParam();
    // The same case through the index overload; the expected string is shared, so both paths must
    // agree exactly.
    const ChannelNumberIndex index(c.channels);
    EXPECT_EQ(verdict(checkBundleRange(c.judged, c.bundles, index, c.start, c.end, c.moveChannels)), c.expected);
}

// One text covers every start outside 1..9999, whether zero, negative, just above or at the 64-bit
// maximum.
const std::string badStart = "field: The start must be between 1 and 9999.";

// Field checks come first: boundsBeforeOverlap would overlap Films at 300 but is refused for its
// end. An end of -1 is read as ending before the start, not as open, and startHuge is refused on
// its start even with an open end.
INSTANTIATE_TEST_SUITE_P(Bounds, CheckBundleRange, ::testing::Values(
    RangeCase{"start0", std::nullopt, 0, 50, false, badStart},
    RangeCase{"start10000", std::nullopt, 10000, 0, false, badStart},
    RangeCase{"startNegative", std::nullopt, -3, 10, false, badStart},
    RangeCase{"startHuge", std::nullopt, std::numeric_limits<qint64>::max(), 0, false, badStart},
    RangeCase{"endAbove9999", std::nullopt, 9999, 10000, false,
              "field: The range must end at 9999 or less."},
    RangeCase{"endBeforeStart", std::nullopt, 200, 150, false, "field: The range ends before it starts."},
    RangeCase{"endNegative", std::nullopt, 200, -1, false, "field: The range ends before it starts."},
    RangeCase{"openAt9999", std::nullopt, 9999, 0, false, "none: Range becomes 9999+; no channel moves"},
    RangeCase{"boundsBeforeOverlap", news, 300, 10000, false,
              "field: The range must end at 9999 or less."}
), [](const auto& info) { return std::string(info.param.name); });

// Ranges include both ends, so sharing 199 or 100 with News 100–199 is an overlap. An open range
// reaches upward only: 500+ meets 600–699 but not 100–499. The judged bundle's own range is
// skipped, while a bundle with an empty id still counts as another when a new bundle is judged.
INSTANTIATE_TEST_SUITE_P(Overlap, CheckBundleRange, ::testing::Values(
    RangeCase{"twoOpenRanges", std::nullopt, 5000, 0, false, "overlap: Overlaps Extra (1000+)",
              {bundle("b-extra", "Extra", 1000, 0)}, {}},
    RangeCase{"openProposalOverBundleAbove", std::nullopt, 500, 0, false, "overlap: Overlaps Late (600–699)",
              {bundle("b-late", "Late", 600, 699)}, {}},
    RangeCase{"openProposalClearOfBundleBelow", std::nullopt, 500, 0, false,
              "none: Range becomes 500+; no channel moves", {bundle("b-early", "Early", 100, 499)}, {}},
    RangeCase{"sharedLastNumber", std::nullopt, 199, 250, false, "overlap: Overlaps News (100–199)"},
    RangeCase{"sharedFirstNumber", std::nullopt, 50, 100, false, "overlap: Overlaps News (100–199)"},
    RangeCase{"firstInListOrder", std::nullopt, 150, 350, false, "overlap: Overlaps News (100–199)"},
    RangeCase{"otherBundleOverlapsWhenMoving", news, 250, 320, true, "overlap: Overlaps Films (300–399)"},
    RangeCase{"ownRangeIsSkipped", news, 100, 199, true, "none: Range 100–199 [unchanged]"},
    // A bundle listed with an empty id is still another bundle when none is
    // being edited.
    RangeCase{"newBundleMeetsBundleWithEmptyId", std::nullopt, 350, 360, false,
              "overlap: Overlaps Draft (300–399)", {bundle("", "Draft", 300, 399)}, {}},
    RangeCase{"newBundleClear", std::nullopt, 500, 599, false,
              "none: Range becomes 500–599; no channel moves"}
), [](const auto& info) { return std::string(info.param.name); });

// With moving, each numbered channel shifts by new start minus old start. News 100–199 to 50–199
// shifts by -50, so 101–150 becomes 51–100. In moveTooFarForTheEnd the shift is +50, giving 151,
// 155 and 200; two of them fall outside 150–152. When the start stays the same, moving changes
// nothing and the summary says no channel moves. Unbundled channels inside a new range are neither
// owned nor outside.
INSTANTIATE_TEST_SUITE_P(ChannelsOfTheBundle, CheckBundleRange, ::testing::Values(
    RangeCase{"moveWithRange", news, 200, 299, true,
              "none: 3 channels move from 101–150 to 201–250; range 200–299"},
    RangeCase{"moveOneChannel", news, 200, 299, true, "none: 1 channel moves from 105 to 205; range 200–299",
              {news}, {channel("n2", 105, "b-news"), channel("n0", 0, "b-news")}},
    RangeCase{"moveDownKeepsInside", news, 50, 199, true,
              "none: 3 channels move from 101–150 to 51–100; range 50–199"},
    RangeCase{"moveOpenEnded", news, 200, 0, true,
              "none: 3 channels move from 101–150 to 201–250; range 200+", {news}},
    RangeCase{"newStartWithoutMoving", news, 200, 299, false, "outside: 3 channels would fall outside the range"},
    RangeCase{"shrinkWithoutMoving", news, 100, 120, false, "outside: 1 channel would fall outside the range"},
    RangeCase{"shrinkWhileMoving", news, 100, 120, true, "outside: 1 channel would fall outside the range"},
    RangeCase{"moveTooFarForTheEnd", news, 150, 152, true, "outside: 2 channels would fall outside the range"},
    RangeCase{"growWhileMoving", news, 100, 299, true, "none: Range becomes 100–299; no channel moves"},
    RangeCase{"growWithoutMoving", news, 100, 299, false,
              "none: Range becomes 100–299; the channels keep their numbers"},
    RangeCase{"openTheEnd", news, 100, 0, false, "none: Range becomes 100+; the channels keep their numbers",
              {news}},
    RangeCase{"bundleWithoutNumbers", news, 200, 299, true, "none: Range becomes 200–299; no channel moves",
              {news}, {channel("n0", 0, "b-news"), channel("u1", 150, "")}},
    // Unbundled channels have an empty bundle id; a new bundle owns none of them.
    RangeCase{"newBundleOwnsNoUnbundledChannel", std::nullopt, 200, 250, false,
              "none: Range becomes 200–250; no channel moves"},
    RangeCase{"newBundleAroundUnbundledChannel", std::nullopt, 250, 280, false,
              "none: Range becomes 250–280; no channel moves"}
), [](const auto& info) { return std::string(info.param.name); });

// Counts are grouped; channel numbers are not.
TEST(CheckBundleRangeCounts, ManyChannelsAreCountedWithGroups)
{
    // 1,200 channels at 1–1200 moved to start 3001 shift by +3000 to 3001–4200. The count is
    // printed with a group separator, while range numbers are not.
    const cv1::Bundle big = bundle("b-big", "Big", 1, 2000);
    const std::vector<cv1::Bundle> bundles = {big};
    std::vector<cv1::Channel> channels;
    for (int lcn = 1; lcn <= 1200; ++lcn)
        channels.push_back(channel("c" + std::to_string(lcn), lcn, "b-big"));
    EXPECT_EQ(verdict(checkBundleRange(big, bundles, channels, 3001, 5000, true)),
              "none: 1,200 channels move from 1–1200 to 3001–4200; range 3001–5000");
    EXPECT_EQ(verdict(checkBundleRange(big, bundles, channels, 3001, 5000, false)),
              "outside: 1,200 channels would fall outside the range");
}

// A moved or kept number already held outside the bundle is refused. The holder is named with its
// bundle's name, "no bundle" for an empty id, or the raw bundle id when that bundle is not listed.
// A number held twice anywhere is refused even when the range does not touch it, naming the first
// holder in the list. Channels at 0 never collide.
INSTANTIATE_TEST_SUITE_P(Collision, CheckBundleRange, ::testing::Values(
    RangeCase{"movedOntoOtherBundleListedAfter", news, 200, 299, true, "collision: 205 is taken by Sports Max (Sports)",
              {news, films, sports}, with(catalogue(), channel("s1", 205, "b-sports", "Sports Max"))},
    RangeCase{"movedOntoOtherBundleListedBefore", news, 200, 299, true,
              "collision: 205 is taken by Sports Max (Sports)",
              {news, films, sports}, with(catalogue(), channel("s1", 205, "b-sports", "Sports Max"), true)},
    RangeCase{"movedOntoUnbundled", news, 200, 299, true, "collision: 250 is taken by Free Two (no bundle)",
              {news, films}, with(catalogue(), channel("u2", 250, "", "Free Two"))},
    RangeCase{"holderBundleNotListed", news, 200, 299, true, "collision: 201 is taken by x1 (b-gone)",
              {news, films}, with(catalogue(), channel("x1", 201, "b-gone"))},
    RangeCase{"existingDuplicateAnywhere", films, 300, 399, false,
              "collision: 500 is taken by Dup One (no bundle)",
              {news, films}, with(with(catalogue(), channel("d1", 500, "", "Dup One")),
                                   channel("d2", 500, "", "Dup Two"))},
    RangeCase{"newBundleWhileUnbundledShareANumber", std::nullopt, 600, 699, false,
              "collision: 500 is taken by Dup One (no bundle)",
              {news, films}, with(with(catalogue(), channel("d1", 500, "", "Dup One")),
                                   channel("d2", 500, "", "Dup Two"))},
    // Without moving, the bundle's channels keep their numbers; a stranger
    // already on one of them is reported.
    RangeCase{"strangerOnAKeptNumber", news, 100, 299, false, "collision: 105 is taken by Intruder (Films)",
              {news, films}, with(catalogue(), channel("f2", 105, "b-films", "Intruder"))},
    RangeCase{"unnumberedChannelsNeverCollide", news, 200, 299, true,
              "none: 3 channels move from 101–150 to 201–250; range 200–299",
              {news, films}, with(catalogue(), channel("u3", 0, "", "No Number"))}
), [](const auto& info) { return std::string(info.param.name); });

// Unchanged needs an existing bundle, an accepted verdict and a range equal to the bundle's own.
// 100–198 still holds 150, so it is accepted but changed.
TEST(CheckBundleRange, IsUnchangedOnlyForTheBundlesOwnRange)
{
    const auto channels = catalogue();
    const std::vector<cv1::Bundle> bundles{news, films};
    EXPECT_TRUE(checkBundleRange(news, bundles, channels, 100, 199, false).unchanged());
    EXPECT_FALSE(checkBundleRange(news, bundles, channels, 100, 198, false).unchanged());
    // Empty bundle and channel lists are accepted; with no bundle being judged the verdict is
    // never unchanged.
    EXPECT_FALSE(checkBundleRange(std::nullopt, {}, {}, 100, 199, false).unchanged())
        << "a new bundle is never unchanged";
    EXPECT_FALSE(checkBundleRange(news, bundles, channels, 100, 120, false).unchanged())
        << "a refused range is never unchanged";
}

// The indexed check against the plain pass over the channels, on catalogues
// where the first collision in list order is easy to get wrong: numbers held
// twice before any move, two channels of the moving bundle on one number,
// moves onto earlier and later channels, a channel of the bundle without a
// number or with a negative one, and a bundle with an empty id.
TEST(CheckBundleRange, IndexedCheckAgreesWithThePlainPass)
{
    // The fourth bundle has an empty id and sits at 600–699, inside the sweep, so empty-id
    // handling is compared as well.
    const std::vector<cv1::Bundle> bundles{news, films, sports, bundle("", "Loose", 600, 699)};
    const struct {
        const char* name;
        std::vector<cv1::Channel> channels;
    } catalogues[] = {
        {"plain", catalogue()},
        {"empty", {}},
        {"sharedBeforeAnyMove",
         with(with(catalogue(), channel("d1", 320, "", "Dup One")), channel("d2", 320, "b-films", "Dup Two"))},
        {"bundleHoldsANumberTwice",
         with(with(catalogue(), channel("n4", 105, "b-news", "News Twin"), true), channel("n5", 110, "b-news"))},
        {"movesMeetEarlierAndLater",
         {channel("s1", 210, "b-sports", "Early"), channel("n1", 101, "b-news"), channel("n2", 110, "b-news"),
          channel("u1", 201, "", "Late"), channel("f1", 305, "b-films"), channel("n3", 205, "b-news"),
          channel("s2", 310, "b-sports"), channel("n6", -4, "b-news", "Negative"), channel("u2", -4, "", "Neg")}},
        {"unbundledNumbered",
         {channel("u1", 600, ""), channel("u2", 650, ""), channel("n1", 120, "b-news"), channel("u3", 0, ""),
          channel("u4", 120, ""), channel("u5", 650, "")}},
    };
    // The judged list includes the empty-id bundle itself, as well as a new one (nullopt).
    const std::optional<cv1::Bundle> judged[] = {std::nullopt, news, films, sports, bundles[3]};
    for (const auto& c : catalogues) {
        const ChannelNumberIndex index(c.channels);
        for (const auto& judgedBundle : judged) {
            for (const bool move : {false, true}) {
                // Starts 1..720 run past every listed bundle and the empty-id one. With 6
                // catalogues, 5 judged values, 2 move flags and 3 sizes, that is 129,600 compared
                // verdict pairs. ASSERT stops at the first disagreement.
                for (qint64 start = 1; start <= 720; start += 1) {
                    for (const qint64 size : {0, 1, 100}) {
                        // A size of 0 gives an open end. Otherwise the end is start + size - 1,
                        // for example start 150 with size 100 gives 249.
                        const qint64 end = size == 0 ? 0 : start + size - 1;
                        const std::string plain =
                            verdict(checkBundleRange(judgedBundle, bundles, c.channels, start, end, move));
                        const std::string indexed =
                            verdict(checkBundleRange(judgedBundle, bundles, index, start, end, move));
                        // Names the catalogue, bundle and range so a failure out of the sweep can
                        // be reproduced as a table case.
                        ASSERT_EQ(indexed, plain) << c.name << ", bundle " << (judgedBundle ? judgedBundle->id() : "(new)")
                                                  << ", " << start << "-" << end << (move ? ", moving" : "");
                    }
                }
            }
        }
    }
}

// One row of the field-parsing table: the raw texts and the expected start and end, where an empty
// optional means the field was refused.
struct FieldsCase {
    const char* name;
    const char* startText;
    const char* sizeText;
    std::optional<qint64> start;
    std::optional<qint64> end;
};

class ParseRangeFields : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(ParseRangeFields, ReadsStartAndEnd)
{
    const FieldsCase& c = GetParam();
    // Both texts are passed as QString; the result holds an optional start and end.
    const RangeFields fields = parseRangeFields(QString::fromUtf8(c.startText), QString::fromUtf8(c.sizeText));
    EXPECT_EQ(fields.start, c.start);
    EXPECT_EQ(fields.end, c.end);
}

// Short aliases so the table rows stay on one line.
constexpr auto none = std::nullopt;
constexpr qint64 maxInt64 = std::numeric_limits<qint64>::max();

// A start must be a plain ASCII integer, with surrounding spaces trimmed and a leading + accepted;
// an unreadable start leaves both fields empty. An empty size, "open" in any case, or 0 gives end
// 0. Size n gives start + n - 1, so "100" and "100" give 199. No bounds are checked here: start 0
// with size 5 gives 0 and 4. A positive size or end past 64 bits is held at the maximum, while a
// negative or junk-suffixed one is refused.
INSTANTIATE_TEST_SUITE_P(Table, ParseRangeFields, ::testing::Values(
    FieldsCase{"emptyStart", "", "100", none, none},
    FieldsCase{"blankStart", "   ", "", none, none},
    FieldsCase{"startNotANumber", "abc", "100", none, none},
    FieldsCase{"startWithUnit", "100x", "", none, none},
    FieldsCase{"startExponent", "1e3", "", none, none},
    FieldsCase{"startNonAsciiDigits", "١٠٠", "", none, none},
    FieldsCase{"startOverflows", "9223372036854775808", "1", none, none},
    FieldsCase{"emptySize", " 100 ", "", 100, 0},
    FieldsCase{"openAnyCase", "100", "  OpEn ", 100, 0},
    FieldsCase{"sizeZero", "100", "0", 100, 0},
    FieldsCase{"size100", "100", "100", 100, 199},
    FieldsCase{"size1", "100", "1", 100, 100},
    FieldsCase{"signedStart", "+100", "1", 100, 100},
    FieldsCase{"negativeSize", "100", "-5", 100, none},
    FieldsCase{"sizeNotANumber", "100", "ten", 100, none},
    FieldsCase{"sizeBeyond64BitsIsHeld", "100", "99999999999999999999", 100, maxInt64},
    FieldsCase{"signedSizeBeyond64BitsIsHeld", "100", " +99999999999999999999 ", 100, maxInt64},
    FieldsCase{"negativeSizeBeyond64Bits", "100", "-99999999999999999999", 100, none},
    FieldsCase{"sizeBeyond64BitsWithJunk", "100", "99999999999999999999x", 100, none},
    FieldsCase{"startZeroUnchecked", "0", "5", 0, 4},
    FieldsCase{"startAboveLimitUnchecked", "12000", "", 12000, 0},
    FieldsCase{"endPastInt64IsHeld", "100", "9223372036854775807", 100, maxInt64}
), [](const auto& info) { return std::string(info.param.name); });

TEST(ParseRangeFields, AHugeSizeIsRefusedAsAnEndAboveTheLimit)
{
    // A size held at the 64-bit maximum becomes an end far above 9999, so the range check refuses
    // it as a field problem rather than letting it wrap.
    for (const char16_t* size : {u"9223372036854775807", u"99999999999999999999999999999"}) {
        const RangeFields fields = parseRangeFields(u"100", size);
        ASSERT_TRUE(fields.start && fields.end);
        EXPECT_EQ(verdict(checkBundleRange(std::nullopt, {}, {}, *fields.start, *fields.end, false)),
                  "field: The range must end at 9999 or less.");
    }
}

// Everything an index answers about `channels`: the holders of every
// number in them, the channels of every bundle (the numbered ones, then
// all), the shared numbers.
std::string indexAnswers(const ChannelNumberIndex& index, const std::vector<cv1::Channel>& channels)
{
    // Gathers every number and bundle id in the list. "" and "b-none" are always added, so the
    // answers for unbundled channels and for a bundle with no channels are compared too.
    std::set<qint64> numbers;
    std::set<std::string> bundleIds = {"", "b-none"};
    for (const cv1::Channel& c : channels) {
        numbers.insert(c.lcn());
        bundleIds.insert(c.bundle_id());
    }
    std::string out;
    for (const qint64 n : numbers) {
        out += std::to_string(n) + ":";
        // The index answers with positions into the list, so `channels` must be the list the index
        // currently follows.
        for (const quint32 position : index.holdersOf(n))
            out += " " + channels[position].id();
        out += "\n";
    }
    for (const std::string& id : bundleIds) {
        out += "[" + id + "]";
        // numberedOf leaves out channels without a number; membersOf lists every channel of the
        // bundle.
        for (const quint32 position : index.numberedOf(id))
            out += " " + channels[position].id();
        out += " / all:";
        for (const quint32 position : index.membersOf(id))
            out += " " + channels[position].id();
        out += "\n";
    }
    out += "shared:";
    // Numbers held by more than one channel, in the order the index gives them.
    for (const qint64 n : index.sharedNumbers())
        out += " " + std::to_string(n);
    return out;
}

// An index that follows a changed list answers as one built on it, and the
// list it followed from may be gone.
TEST(ChannelNumberIndex, FollowingALaterListAnswersLikeIndexingItAnew)
{
    // s1 at 260 shares a number with the unbundled u1, so the starting list already has a shared
    // number.
    const std::vector<cv1::Channel> before = with(catalogue(), channel("s1", 260, "b-sports"));
    const auto changed = [&](const std::function<void(std::vector<cv1::Channel>&)>& change) {
        std::vector<cv1::Channel> later = before;
        change(later);
        return later;
    };
    // A hundred channels each move by one number, so every entry changes in one follow().
    std::vector<cv1::Channel> many;
    for (int i = 0; i < 100; ++i)
        many.push_back(channel("m" + std::to_string(i), 1000 + i, "b-many"));
    std::vector<cv1::Channel> manyMoved = many;
    for (cv1::Channel& c : manyMoved)
        c.set_lcn(c.lcn() + 1);
    const struct {
        const char* name;
        std::vector<cv1::Channel> from;
        std::vector<cv1::Channel> to;
    } cases[] = {
        {"nothing changes", before, before},
        {"a number moves within its bundle", before, changed([](auto& l) { l[2].set_lcn(120); })},
        {"a number moves onto one held already", before, changed([](auto& l) { l[2].set_lcn(101); })},
        {"a shared number is held once again", changed([](auto& l) { l[2].set_lcn(101); }), before},
        {"a channel joins another bundle", before, changed([](auto& l) { l[4].set_bundle_id("b-news"); })},
        {"a channel joins a bundle not seen before", before, changed([](auto& l) { l[5].set_bundle_id("b-new"); })},
        {"a channel leaves its bundle", before, changed([](auto& l) { l[3].set_bundle_id(""); })},
        {"a channel loses its number", before, changed([](auto& l) { l[3].set_lcn(0); })},
        {"an unnumbered channel gets one", before, changed([](auto& l) { l[1].set_lcn(102); })},
        {"a number turns negative", before, changed([](auto& l) { l[0].set_lcn(-4); })},
        {"two channels swap places", before, changed([](auto& l) { std::swap(l[0], l[3]); })},
        {"the list grows", before, with(before, channel("n9", 101, "b-news"), true)},
        {"the list shrinks", before, std::vector<cv1::Channel>(before.begin() + 1, before.end())},
        {"every channel moves", many, manyMoved},
    };
    for (const auto& c : cases) {
        // The first list is destroyed right after indexing, so follow() must give correct answers
        // without reading it.
        auto from = std::make_unique<std::vector<cv1::Channel>>(c.from);
        ChannelNumberIndex index(*from);
        from.reset();
        // The followed index is compared with one built from scratch on the new list. It is then
        // followed back and compared again.
        index.follow(c.to);
        EXPECT_EQ(indexAnswers(index, c.to), indexAnswers(ChannelNumberIndex(c.to), c.to)) << c.name;
        index.follow(c.from);
        EXPECT_EQ(indexAnswers(index, c.from), indexAnswers(ChannelNumberIndex(c.from), c.from))
            << c.name << ", and back";
    }
}

// formatRange writes an en dash between the numbers and "+" for an open end. sizeText gives end -
// start + 1, so 7–7 has size 1, and it is empty for an open range.
TEST(RangeTexts, FormatAndSize)
{
    const struct {
        qint64 start;
        qint64 end;
        std::string range;
        std::string size;
    } cases[] = {
        {100, 199, "100–199", "100"},
        {500, 0, "500+", ""},
        {7, 7, "7–7", "1"},
        {9999, 0, "9999+", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(formatRange(c.start, c.end)), c.range) << c.start << " " << c.end;
        EXPECT_EQ(text(sizeText(c.start, c.end)), c.size) << c.start << " " << c.end;
    }
}

} // namespace
