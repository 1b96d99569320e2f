/*
 * Tests RenumberPlan, which works out the LCN changes for the channels of one bundle within that
 * bundle's number range, checked against a catalogue it shares. Each parameterised case builds a
 * plan from a bundle and a channel list and runs one action (step, move, compact or setNumber).
 * The result is rendered as "id->number" changes or as the refusal text, and compared with the
 * expected string. Further tests cover the plan's channel order, its query methods, its hold on
 * the shared catalogue, and how LcnChange compares and hashes.
 */
#include "console/state/RenumberPlan.h"

#include "NumberPlanFixtures.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

using namespace quillane;
using quillane::test::bundle;
using quillane::test::channel;
using quillane::test::text;

namespace {

using Catalogue = std::vector<cv1::Channel>;

// The channels are moved into a fresh shared const catalogue, which is the form RenumberPlan's
// constructor takes, so each plan gets its own copy of the case's list.
RenumberPlan planOf(const cv1::Bundle& b, Catalogue channels)
{
    return RenumberPlan(std::make_shared<const Catalogue>(std::move(channels)), b);
}

// The changes as "A->101 B->102", or "! " and the refusal.
std::string outcome(const std::function<QList<LcnChange>()>& action)
{
    // An empty change list gives "", which keeps "nothing to change" apart from a refusal, whose
    // text always starts with "! "; for example, changes A to 101 and B to 102 give "A->101
    // B->102".
    try {
        std::string out;
        for (const LcnChange& change : action())
            out += (out.empty() ? "" : " ") + text(change.toString());
        return out;
    } catch (const PlanError& error) {
        return "! " + text(error.message());
    }
}

// Closed range 100 to 199; tight holds only 100 and 101, and openNews passes 0 as its upper bound,
// which rangeText reports as "100 to open".
const cv1::Bundle news = bundle("b", "News", 100, 199);
const cv1::Bundle tight = bundle("b", "News", 100, 101);
const cv1::Bundle openNews = bundle("b", "News", 100, 0);

// Puts a channel in bundle "b", the id all three fixture bundles share; channels elsewhere are
// built with channel() and another bundle id, or "" for one in no bundle, and an LCN of 0 marks a
// channel as unnumbered.
cv1::Channel in(const std::string& id, int lcn, const std::string& name = {})
{
    return channel(id, lcn, "b", name);
}

using Action = std::function<QList<LcnChange>(const RenumberPlan&)>;

struct PlanCase {
    const char* name;
    cv1::Bundle bundle;
    Catalogue channels;
    Action action;
    // The string outcome() must produce: the space-joined changes, "" for no change, or "! " and
    // the refusal message.
    std::string expected;
};

// Parameterised tests are named by their case.
void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class Plan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plan, GivesTheChangesOrTheRefusal)
{
    const PlanCase& c = GetParam();
    // A fresh plan per case, so no case sees another's state.
    const RenumberPlan plan = planOf(c.bundle, c.channels);
    EXPECT_EQ(outcome([&] { return c.action(plan); }), c.expected);
}

// A delta of -1 moves the channel one place toward the lower numbers; stepUp moves C from 103 to
// 102 and pushes B to 103.
Action step(const char* id, qsizetype delta)
{
    return [=](const RenumberPlan& p) { return p.step(QString::fromUtf8(id), delta); };
}
// The position is a place in plan order, and one past either end is clamped: position 5 of three
// channels puts A last, and -7 puts C first.
Action move(const char* id, qsizetype position)
{
    return [=](const RenumberPlan& p) { return p.move(QString::fromUtf8(id), position); };
}
Action compact()
{
    return [](const RenumberPlan& p) { return p.compact(); };
}
Action setNumber(const char* id, qint64 n, std::optional<NumberMode> mode = std::nullopt)
{
    return [=](const RenumberPlan& p) { return p.setNumber(QString::fromUtf8(id), n, mode); };
}

// In the tight range, A and B fill 100 and 101 while C has no number, so there is no free number
// left to give.
const Catalogue abc{in("A", 101), in("B", 102), in("C", 103)};
const Catalogue fullWithUnnumbered{in("A", 100), in("B", 101), in("C", 0)};
const std::string rangeFull = "! The LCN range of News (100 to 101) is full.";

// Moves and steps renumber the bundle's channels in their new order, reusing the numbers they
// already hold and then the lowest free numbers, skipping any held outside the bundle. In
// moveUnnumberedFirst, B takes 101 and A gets 100, the free number appended behind. A step that
// has nowhere to go, or names a channel outside the bundle, gives no change, while a move of an
// unknown channel is refused.
INSTANTIATE_TEST_SUITE_P(StepAndMove, Plan, ::testing::Values(
    PlanCase{"stepUp", news, abc, step("C", -1), "C->102 B->103"},
    PlanCase{"stepDown", news, abc, step("A", +1), "B->101 A->102"},
    PlanCase{"stepAboveTheTop", news, abc, step("A", -1), ""},
    PlanCase{"stepBelowTheBottom", news, abc, step("C", +1), ""},
    PlanCase{"stepUnknownChannel", news, abc, step("Z", -1), ""},
    PlanCase{"stepChannelOfAnotherBundle", news, {in("A", 101), channel("X", 150, "other")}, step("X", -1), ""},
    PlanCase{"movePastTheEnd", news, abc, move("A", 5), "B->101 C->102 A->103"},
    PlanCase{"moveBeforeTheStart", news, abc, move("C", -7), "C->101 A->102 B->103"},
    PlanCase{"moveToOwnPlace", news, abc, move("B", 1), ""},
    PlanCase{"moveUnknownChannel", news, abc, move("Z", 0), "! That channel is not in News."},
    // Free numbers are appended behind the bundle's own, even when lower.
    PlanCase{"moveUnnumberedFirst", news, {in("A", 101), in("B", 0)}, move("B", 0), "B->101 A->100"},
    PlanCase{"moveUnnumberedFirstSkipsTaken", news, {in("A", 101), in("B", 0), channel("X", 100, "other")},
             move("B", 0), "B->101 A->102"},
    PlanCase{"moveUnnumberedStaysLast", news, {in("A", 105), in("B", 0), channel("X", 100, "")},
             move("A", 0), "B->101"},
    PlanCase{"fullRangeRefusesMove", tight, fullWithUnnumbered, move("A", 1), rangeFull},
    PlanCase{"fullRangeRefusesMoveInPlace", tight, fullWithUnnumbered, move("A", 0), rangeFull},
    PlanCase{"fullRangeRefusesStep", tight, fullWithUnnumbered, step("C", -1), rangeFull},
    PlanCase{"fullRangeStepWithoutTarget", tight, fullWithUnnumbered, step("A", -1), ""},
    PlanCase{"openRangeNeverFull", openNews, {in("A", 100), in("B", 101), in("C", 0)}, move("C", 0),
             "C->100 A->101 B->102"}
), [](const auto& info) { return std::string(info.param.name); });

// Compact numbers the channels from the start of the range in plan order and skips numbers held
// outside the bundle. In skipsNumbersTakenElsewhere, A takes 100, 101 belongs to X, so B gets 102
// and C 103. In doesNotFit, three channels need three numbers, but 101 is taken and only 100 and
// 102 are left, so the plan refuses.
INSTANTIATE_TEST_SUITE_P(Compact, Plan, ::testing::Values(
    PlanCase{"skipsNumbersTakenElsewhere", news,
             {in("A", 105), in("B", 110), in("C", 130), channel("X", 101, "other")}, compact(),
             "A->100 B->102 C->103"},
    PlanCase{"skipsUnbundledHolders", news, {in("A", 105), channel("U", 100, "")}, compact(), "A->101"},
    PlanCase{"alreadyCompact", news, {in("A", 100), in("B", 101), in("C", 102)}, compact(), ""},
    PlanCase{"unnumberedGoLast", news, {in("A", 0), in("B", 150)}, compact(), "B->100 A->101"},
    PlanCase{"doesNotFit", bundle("b", "News", 100, 102),
             {in("A", 100), in("B", 102), in("C", 0), channel("X", 101, "other")}, compact(),
             "! The channels do not fit the range of News (100 to 102)."},
    PlanCase{"lastNumbersOfTheRange", bundle("b", "News", 100, 102), {in("A", 102), in("B", 0)}, compact(),
             "A->100 B->101"},
    PlanCase{"emptyBundle", news, {channel("X", 100, "other")}, compact(), ""}
), [](const auto& info) { return std::string(info.param.name); });

// Alpha holds 101 and Bravo 105, inside news's range.
const Catalogue pair{in("A", 101, "Alpha"), in("B", 105, "Bravo")};

// Numbers of 0 or less are refused first, then numbers outside the range. 2147483647 is the
// largest number an open range accepts. A number held outside the bundle is refused in every mode
// and names the last outside holder, or its id when the name is empty. A number held inside the
// bundle needs swap or shift, and the channel's own number gives no change unless that number is
// outside the range.
INSTANTIATE_TEST_SUITE_P(SetNumber, Plan, ::testing::Values(
    PlanCase{"zero", news, pair, setNumber("A", 0), "! Enter a number."},
    PlanCase{"negative", news, pair, setNumber("A", -4), "! Enter a number."},
    PlanCase{"aboveClosedRange", news, pair, setNumber("A", 250), "! 250 is outside the range of News (100 to 199)."},
    PlanCase{"belowOpenRange", openNews, pair, setNumber("A", 50), "! 50 is outside the range of News (100 to open)."},
    PlanCase{"highInOpenRange", openNews, pair, setNumber("A", 5000), "A->5000"},
    PlanCase{"largestWireNumber", openNews, pair, setNumber("A", 2147483647), "A->2147483647"},
    // A number the wire cannot carry is refused, never narrowed.
    PlanCase{"pastTheWireField", openNews, pair, setNumber("A", 2147483648),
             "! 2147483648 is outside the range of News (100 to open)."},
    PlanCase{"takenByAnotherBundle", news, {in("A", 101), channel("X", 150, "other", "Sports Max")},
             setNumber("A", 150), "! 150 is used by Sports Max in another bundle."},
    PlanCase{"takenByUnbundledWithoutName", news, {in("A", 101), channel("u7", 150, "")}, setNumber("A", 150),
             "! 150 is used by u7 in another bundle."},
    PlanCase{"lastOutsideHolderIsNamed", news,
             {in("A", 101), channel("X", 150, "other", "First"), channel("Y", 150, "", "Last")},
             setNumber("A", 150), "! 150 is used by Last in another bundle."},
    PlanCase{"free", news, pair, setNumber("A", 120), "A->120"},
    PlanCase{"unknownChannel", news, pair, setNumber("Z", 120), "! That channel is not in News."},
    PlanCase{"heldWithoutMode", news, pair, setNumber("A", 105), "! 105 is used by Bravo."},
    PlanCase{"heldWithoutModeNoName", news, {in("A", 101), in("B", 105)}, setNumber("A", 105),
             "! 105 is used by B."},
    PlanCase{"swap", news, pair, setNumber("A", 105, NumberMode::swap), "A->105 B->101"},
    PlanCase{"swapWithoutNumber", news, {in("A", 0, "Alpha"), in("B", 105)}, setNumber("A", 105, NumberMode::swap),
             "! Alpha has no number to swap; use Shift."},
    PlanCase{"swapFreeNumberIsPlain", news, pair, setNumber("A", 120, NumberMode::swap), "A->120"},
    PlanCase{"ownNumber", news, pair, setNumber("A", 101), ""},
    PlanCase{"ownNumberSwap", news, pair, setNumber("A", 101, NumberMode::swap), ""},
    PlanCase{"ownNumberShift", news, pair, setNumber("A", 101, NumberMode::shift), ""},
    PlanCase{"ownNumberOutsideTheRange", news, {in("A", 250)}, setNumber("A", 250),
             "! 250 is outside the range of News (100 to 199)."}
), [](const auto& info) { return std::string(info.param.name); });

// Shift gives the channel the number and pushes each holder up by one until a free number is
// reached. In stopsAtTheGap, B goes from 105 to 106 and C from 106 to 107; 107 was free, so D at
// 108 stays. A push past the range end, or onto a number held in another bundle, is refused.
INSTANTIATE_TEST_SUITE_P(Shift, Plan, ::testing::Values(
    PlanCase{"stopsAtTheGap", news, {in("A", 110), in("B", 105), in("C", 106), in("D", 108)},
             setNumber("A", 105, NumberMode::shift), "A->105 B->106 C->107"},
    PlanCase{"unnumberedChannel", news, {in("A", 0), in("B", 105), in("C", 106)},
             setNumber("A", 105, NumberMode::shift), "A->105 B->106 C->107"},
    PlanCase{"intoOwnOldNumber", news, {in("A", 106), in("B", 105)}, setNumber("A", 105, NumberMode::shift),
             "A->105 B->106"},
    PlanCase{"secondChannelOnTheSameNumberEndsIt", news, {in("A", 0), in("B", 105), in("C", 105)},
             setNumber("A", 105, NumberMode::shift), "A->105 B->106"},
    PlanCase{"passesTheEnd", news, {in("A", 0), in("B", 198), in("C", 199)},
             setNumber("A", 198, NumberMode::shift),
             "! Shifting would pass the end of the range of News (100 to 199)."},
    PlanCase{"passesTheWireEnd", openNews, {in("A", 0), in("B", 2147483647)},
             setNumber("A", 2147483647, NumberMode::shift),
             "! Shifting would pass the end of the range of News (100 to open)."},
    PlanCase{"landsOnAnotherBundle", news, {in("A", 0), in("B", 105), channel("s9", 106, "other", "Sports")},
             setNumber("A", 105, NumberMode::shift), "! Shifting would take 106, used by s9 in another bundle."}
), [](const auto& info) { return std::string(info.param.name); });

// The order RenumberPlan::channels() gives for the news bundle, as ids.
std::vector<std::string> idsInPlanOrder(const Catalogue& channels)
{
    const RenumberPlan plan = planOf(news, channels);
    std::vector<std::string> ids;
    for (const cv1::Channel* c : plan.channels())
        ids.push_back(c->id());
    return ids;
}

// Ids are compared as strings, not as numbers, so k1, k10 and k2 keep that order. Channels of
// other bundles and channels in no bundle are left out of the plan.
TEST(RenumberPlanOrder, NumberedByNumberThenUnnumberedTiesByIdInUtf16Order)
{
    // U+1F600 is a surrogate pair (D83D DE00) and sorts before U+FF21 by
    // UTF-16 code units, although its UTF-8 bytes sort after.
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string fullwidthA = "\xEF\xBC\xA1";
    const struct {
        const char* name;
        Catalogue channels;
        std::vector<std::string> order;
    } cases[] = {
        {"byNumber", {in("c", 130), in("a", 110), in("b", 120)}, {"a", "b", "c"}},
        {"numberedFirst", {in("a", 0), in("z", 199)}, {"z", "a"}},
        {"sameNumberById", {in("k2", 150), in("k10", 150), in("k1", 150)}, {"k1", "k10", "k2"}},
        {"prefixFirst", {in("c10", 0), in("c1", 0)}, {"c1", "c10"}},
        {"utf16CodeUnits", {in(fullwidthA, 0), in(emoji, 0)}, {emoji, fullwidthA}},
        {"onlyTheBundle", {channel("x", 100, "other"), in("a", 0), channel("u", 0, "")}, {"a"}},
    };
    // The case name in the failure message tells which order failed.
    for (const auto& c : cases)
        EXPECT_EQ(idsInPlanOrder(c.channels), c.order) << c.name;
}

// The closed plan has B and C both on 105 and X on 150 in bundle "o".
TEST(RenumberPlanQueries, RangeHolderAndCheck)
{
    const RenumberPlan closed = planOf(news, {in("A", 101), in("B", 105), in("C", 105), channel("X", 150, "o")});
    EXPECT_EQ(text(closed.rangeText()), "100 to 199");
    EXPECT_EQ(text(planOf(openNews, {}).rangeText()), "100 to open");
    // indexOf is the zero-based place in plan order, or -1 for a channel that is not in the plan.
    EXPECT_EQ(closed.indexOf(QStringLiteral("B")), 1);
    EXPECT_EQ(closed.indexOf(QStringLiteral("X")), -1) << "a channel of another bundle is not in the plan";

    // holder finds the first channel in plan order, other than the asking one, that is in the
    // bundle and holds the number.
    ASSERT_NE(closed.holder(QStringLiteral("A"), 105), nullptr);
    EXPECT_EQ(closed.holder(QStringLiteral("A"), 105)->id(), "B") << "the first holder in plan order";
    EXPECT_EQ(closed.holder(QStringLiteral("B"), 105)->id(), "C") << "the asking channel is skipped";
    EXPECT_EQ(closed.holder(QStringLiteral("A"), 150), nullptr) << "holders outside the bundle are not holders";

    // check gives a message only when the number is held outside the bundle; a free number and one
    // held inside both give none.
    EXPECT_FALSE(closed.check(105).has_value()) << "a number held inside the bundle passes";
    EXPECT_EQ(text(closed.check(150).value_or(QString())), "150 is used by X in another bundle.");
    // Both bounds of the range are inclusive.
    EXPECT_TRUE(closed.inRange(100) && closed.inRange(199));
    EXPECT_FALSE(closed.inRange(99) || closed.inRange(200));
}

TEST(RenumberPlanLifetime, KeepsItsCatalogueAlive)
{
    auto catalogue = std::make_shared<const Catalogue>(Catalogue{in("A", 101), in("B", 105)});
    const std::weak_ptr<const Catalogue> watch = catalogue;
    // The plan now holds the only strong reference, so the catalogue outliving this line shows
    // that the plan keeps it.
    const RenumberPlan plan(std::move(catalogue), news);
    EXPECT_FALSE(watch.expired());
    ASSERT_NE(plan.holder(QStringLiteral("A"), 105), nullptr);
    // holder returns a pointer into the catalogue the plan keeps alive.
    EXPECT_EQ(plan.holder(QStringLiteral("A"), 105)->id(), "B");
}

TEST(LcnChangeValue, ComparesAndHashesByBothFields)
{
    const LcnChange a{QStringLiteral("c12"), 205};
    EXPECT_EQ(text(a.toString()), "c12->205");
    // The second element equals a, so the QSet drops it and keeps three; the other two differ from
    // a in a single field each.
    const QSet<LcnChange> qset{a, {QStringLiteral("c12"), 205}, {QStringLiteral("c12"), 206},
                               {QStringLiteral("c13"), 205}};
    EXPECT_EQ(qset.size(), 3);
    // The same three values in std::unordered_set show that a std::hash specialisation exists next
    // to the Qt hash.
    const std::unordered_set<LcnChange> stdset(qset.begin(), qset.end());
    EXPECT_EQ(stdset.size(), 3u);
    EXPECT_TRUE(stdset.contains({QStringLiteral("c13"), 205}));
}

} // namespace
