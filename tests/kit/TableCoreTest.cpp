/*
 * Tests the widget-free logic behind tables. This covers how sort keys compare and sort stably,
 * the cache that remembers an order, the sort state after a header click, how column widths are
 * shared out, ordered key sets, and the selection core's answers to keys, clicks, double clicks
 * and secondary clicks. Each core test builds a fresh VelmoraTableCore, gives it shown row keys,
 * the multi-select flag, a selection, an anchor and a cursor, feeds one input, and checks the
 * returned Effect. The core reports a new selection in Effect.report rather than applying it; the
 * owner applies it with setSelection, as shiftDownTwiceThenACommandClick does.
 */
#include "kit/TableCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace quillane {

// Lets gtest print a key set in failure messages as its keys joined by commas inside braces. It is
// in namespace quillane so that argument-dependent lookup finds it.
inline void PrintTo(const VelmoraKeySet& set, std::ostream* os)
{
    *os << "{" << set.keys().join(",").toStdString() << "}";
}

namespace {

using Mods = VelmoraTableCore::Modifiers;
// Modifier sets with at most one flag on, built with designated initialisers.
const Mods none{};
const Mods shift{.shift = true};
const Mods command{.command = true};

// Position p gets the key "r" followed by p, so tests can name rows by position: rows(3) is r0,
// r1, r2.
QStringList rows(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString("r%1").arg(i);
    return out;
}

// Keys are inserted in the order given, so keys({7, 4}) holds r7 before r4.
VelmoraKeySet keys(std::initializer_list<int> positions)
{
    VelmoraKeySet out;
    for (int p : positions)
        out.insert(QString("r%1").arg(p));
    return out;
}

// A list of row keys and the keys a set keeps from it, in order.
struct KeysCase {
    const char* name;
    QStringList list;
    QStringList keys;
};

// Both ends are included, ascending: span(3, 4) is r3, r4.
VelmoraKeySet span(int from, int to)
{
    VelmoraKeySet out;
    for (int p = from; p <= to; ++p)
        out.insert(QString("r%1").arg(p));
    return out;
}

// Each expected result is -1, 0 or 1. Numbers compare as numbers, integers and doubles exactly
// against each other. A number against text compares as text: "10" comes before "9a" because '1' <
// '9', and "2.5" is a prefix of "2.5a". No value counts as empty text. Texts compare lower-cased,
// by UTF-16 code units.
TEST(TableKeys, compareKeysByNumberOrLowerCasedCodeUnits)
{
    struct Case {
        const char* name;
        VelmoraSortKey a;
        VelmoraSortKey b;
        int expected;
    };
    // 2^53 + 1 lies between the doubles 2^53 and 2^53 + 2, so a comparison made through double
    // would call it equal to 2^53.
    const qint64 big = (qint64(1) << 53) + 1; // not representable as a double
    const Case cases[] = {
        {"A before b, whatever the case", QString("A"), QString("b"), -1},
        {"b before c", QString("b"), QString("C"), -1},
        {"equal texts after lower-casing", QString("Films"), QString("fILMS"), 0},
        {"a prefix comes first", QString("abc"), QString("abcd"), -1},
        {"9 before 10 as numbers", qint64(9), qint64(10), -1},
        {"the number 10 before the text 9a", qint64(10), QString("9a"), -1},
        {"false before true", false, true, -1},
        {"an integer above 2^53 keeps its last digit", big, big - 1, 1},
        {"an integer against a double, exactly", big, double(qint64(1) << 53), 1},
        {"a double between integers", 2.5, qint64(2), 1},
        {"negative numbers", qint64(-3), -2.5, -1},
        {"code units, not code points: U+1F600 before U+FF21", QString::fromUcs4(U"\U0001F600"),
         QString::fromUcs4(U"\uFF21"), -1},
        {"no value is empty text", std::monostate{}, QString("a"), -1},
        {"beyond ASCII lower-cased too", QString::fromUtf8("\u00C9mile"), QString::fromUtf8("\u00E9mile"), 0},
        {"a double as text", 2.5, QString("2.5a"), -1},
    };
    // Each case is also checked with its arguments swapped, which must negate the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velmoraCompareKeys(c.a, c.b), c.expected);
        EXPECT_EQ(velmoraCompareKeys(c.b, c.a), -c.expected);
    }
}

// Ascending: the ties A(1), a(3) come first, then b(0), B(4), then c(2), giving 1, 3, 0, 4, 2.
// Descending is not that list reversed: c(2), then b(0), B(4), then A(1), a(3). Each tie keeps its
// input order in both directions.
TEST(TableKeys, sortIsStableInBothDirections)
{
    const std::vector<VelmoraSortKey> keys = {QString("b"), QString("A"), QString("c"), QString("a"),
                                              QString("B")};
    EXPECT_EQ(velmoraSortedOrder(keys, true), (QList<int>{1, 3, 0, 4, 2}));
    EXPECT_EQ(velmoraSortedOrder(keys, false), (QList<int>{2, 0, 4, 1, 3}));
    const std::vector<VelmoraSortKey> numbers = {qint64(10), qint64(9), QString("9a")};
    // 9 < 10 as numbers, 10 < "9a" as text, and 9 < "9a" because "9" is a prefix of it.
    EXPECT_EQ(velmoraSortedOrder(numbers, true), (QList<int>{1, 0, 2})) << "9, 10, then 9a (10 < 9a as text)";
}

// The order of a plain stable sort on velmoraCompareKeys.
QList<int> plainSortedOrder(const std::vector<VelmoraSortKey>& keys, bool ascending)
{
    QList<int> order;
    for (int i = 0; i < int(keys.size()); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ascending ? velmoraCompareKeys(keys[size_t(a)], keys[size_t(b)]) < 0
                         : velmoraCompareKeys(keys[size_t(b)], keys[size_t(a)]) < 0;
    });
    return order;
}

// The inputs are already sorted one way or the other; each must come out exactly as the reference
// gives it. In 10, "5", 9, each neighbouring pair is in order as text ("10" < "5" < "9"), yet 10 >
// 9 as numbers. So a check of neighbours alone would wrongly find the whole list sorted.
TEST(TableKeys, keysAlreadyInOrderSortAsAPlainStableSortDoes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<VelmoraSortKey> keys;
    };
    const Case cases[] = {
        {"ascending numbers with ties", {qint64(1), qint64(2), qint64(2), 2.0, qint64(7)}},
        {"descending numbers with ties", {qint64(9), 8.5, qint64(8), qint64(8), qint64(-1)}},
        {"all equal", {qint64(3), qint64(3), 3.0, qint64(3)}},
        {"NaN last", {qint64(1), 2.5, nan, nan}},
        {"texts in order but for case", {QString("a"), QString("B"), QString("b"), QString("C")}},
        {"texts in reverse order", {QString("z"), QString("Y"), QString("x"), QString("a")}},
        {"texts with no value and bools", {std::monostate{}, QString("a"), false, QString("t"), true}},
        {"numbers against texts: neighbours in order, the whole not", {qint64(10), QString("5"), qint64(9)}},
        {"numbers against texts, reversed", {qint64(9), QString("5"), qint64(10)}},
        {"one key", {QString("a")}},
        {"none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velmoraSortedOrder(c.keys, true), plainSortedOrder(c.keys, true));
        EXPECT_EQ(velmoraSortedOrder(c.keys, false), plainSortedOrder(c.keys, false));
    }
}

// The calls check that a changed direction or key list gives a fresh order. For b, a, c descending
// the order is c(2), b(0), a(1); for b, d, c descending it is d(1), c(2), b(0).
TEST(TableKeys, theSortCacheSortsAgainOnlyWhenKeysOrDirectionChange)
{
    VelmoraSortedOrderCache cache;
    EXPECT_EQ(cache.order({QString("b"), QString("a"), QString("c")}, true), (QList<int>{1, 0, 2}));
    EXPECT_EQ(cache.order({QString("b"), QString("a"), QString("c")}, true), (QList<int>{1, 0, 2}));
    EXPECT_EQ(cache.order({QString("b"), QString("a"), QString("c")}, false), (QList<int>{2, 0, 1}));
    EXPECT_EQ(cache.order({QString("b"), QString("d"), QString("c")}, false), (QList<int>{1, 2, 0}));
}

// velmoraSortBy takes the current state, the clicked column and whether that column sorts, and
// returns the next state.
TEST(TableKeys, headerClicks)
{
    const VelmoraSortState start{"name", true};
    struct Case {
        const char* name;
        VelmoraSortState state;
        const char* column;
        bool sortable;
        VelmoraSortState expected;
    };
    const Case cases[] = {
        {"the sort column flips", start, "name", true, {"name", false}},
        {"and flips back", {"name", false}, "name", true, {"name", true}},
        {"another column sorts ascending", {"name", false}, "lcn", true, {"lcn", true}},
        {"an unsortable column changes nothing", start, "roles", false, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velmoraSortBy(c.state, c.column, c.sortable), c.expected);
    }
}

// The fixed widths 54 and 90 leave 644 - 144 = 500, which flex 3 and 2 split into 300 and 200.
// With three equal shares of 100, the leftover 1 goes to the last column here. A fixed width wider
// than the table leaves the flexible column 0, not a negative width.
TEST(TableKeys, columnWidthsShareTheRestByFlex)
{
    EXPECT_EQ(velmoraColumnWidths({{54}, {std::nullopt, 3}, {std::nullopt, 2}, {90}}, 644),
              (QList<int>{54, 300, 200, 90}));
    EXPECT_EQ(velmoraColumnWidths({{std::nullopt, 1}, {std::nullopt, 1}, {std::nullopt, 1}}, 100),
              (QList<int>{33, 33, 34}))
        << "the shares add up to the width";
    EXPECT_EQ(velmoraColumnWidths({{200}, {std::nullopt, 1}}, 100), (QList<int>{200, 0}));
}

// A flexible column keeps its minimum; the others share what is left, and
// below all minimums the widths add up to more than the table (it scrolls).
TEST(TableKeys, columnWidthsKeepTheFlexibleMinimums)
{
    // At 406, the fixed columns leave 262. Shared 3:2 this would be 157.2 and 104.8, so Name is
    // held at 160 and Bundle gets 102. At 300, only 156 is left, so both are held at their
    // minimums and the columns add up to 404.
    struct Case {
        const char* name;
        int width;
        QList<int> widths;
    };
    // Row 54, Name flex 3 (at least 160), Bundle flex 2 (at least 100), Status 90.
    const QList<VelmoraColumnSize> columns{{54}, {std::nullopt, 3, 160}, {std::nullopt, 2, 100}, {90}};
    const Case cases[] = {
        {"room for the shares", 644, {54, 300, 200, 90}},
        {"the name held at its minimum", 406, {54, 160, 102, 90}},
        {"both held: wider than the table", 300, {54, 160, 100, 90}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velmoraColumnWidths(columns, c.width), c.widths) << c.name;
    EXPECT_EQ(velmoraColumnsMinimumWidth(columns), 54 + 160 + 100 + 90);
}

// Columns that say how wide their content is: none is cut while another
// has room to spare, and the widths still fill the table.
TEST(TableKeys, columnWidthsGiveTheContentRoomBeforeTheShares)
{
    // At 800, the fixed columns leave 620. User gets its whole content of 300, and Roles and Last
    // sign-in share the other 320 in a 3:2 ratio, giving 192 and 128. At 600, 420 is left against
    // 500 of content, so the short columns keep 80 and 120 and User gets 220. At 100 nothing is
    // left for the flexible columns.
    struct Case {
        const char* name;
        int width;
        QList<int> widths;
    };
    // User flex 2 (content 300), Roles flex 3 (content 80), State 90,
    // Second factor 90, Last sign-in flex 2 (content 120).
    const QList<VelmoraColumnSize> users{{std::nullopt, 2, 0, 300}, {std::nullopt, 3, 0, 80}, {90}, {90},
                                         {std::nullopt, 2, 0, 120}};
    const Case cases[] = {
        {"room for all: the name whole, the rest shared by flex", 800, {300, 192, 90, 90, 128}},
        {"room to spare everywhere: the plain shares", 2000, {520, 780, 90, 90, 520}},
        {"not enough: the short ones whole, the name takes the rest", 600, {220, 80, 90, 90, 120}},
        {"below the least widths", 100, {0, 0, 90, 90, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int> widths = velmoraColumnWidths(users, c.width);
        EXPECT_EQ(widths, c.widths);
    }
    // The expected values here and for the audit columns both equal the fixed widths plus, for
    // each flexible column, the larger of its minimum and its content. For the audit columns that
    // is 60 + 160 + 90 + 166 + 80 + 110 = 666.
    EXPECT_EQ(velmoraColumnsFittingWidth(users), 300 + 80 + 90 + 90 + 120);

    // Audit: # 60, Time flex 3 (least 160), User flex 2 (least 90), Action
    // flex 2 (least 110, content 166), Object flex 2 (least 80), Id flex 3
    // (least 110): the action is whole as soon as the table is as wide as
    // the columns' content, not only at their shares.
    const QList<VelmoraColumnSize> audit{{60},
                                         {std::nullopt, 3, 160, 126},
                                         {std::nullopt, 2, 90, 40},
                                         {std::nullopt, 2, 110, 166},
                                         {std::nullopt, 2, 80, 66},
                                         {std::nullopt, 3, 110, 76}};
    for (const int width : {666, 700, 800, 1000}) {
        SCOPED_TRACE(width);
        const QList<int> widths = velmoraColumnWidths(audit, width);
        EXPECT_GE(widths[3], 166) << "the action is cut";
        int sum = 0;
        for (int w : widths)
            sum += w;
        EXPECT_EQ(sum, width);
        // The check starts at 1 because column 0 is fixed.
        for (qsizetype i = 1; i < widths.size(); ++i)
            EXPECT_GE(widths[i], audit[i].minimum);
    }
    EXPECT_EQ(velmoraColumnsFittingWidth(audit), 666);
    // Narrower, every column keeps its least width and the action takes
    // what the others leave.
    EXPECT_EQ(velmoraColumnWidths(audit, 640), (QList<int>{60, 160, 90, 140, 80, 110}));
}

TEST(TableKeys, keySetKeepsItsOrder)
{
    // insert returns false for a key already present, and remove returns whether the key was
    // there.
    VelmoraKeySet set{"b", "a"};
    EXPECT_TRUE(set.insert("c"));
    EXPECT_FALSE(set.insert("a"));
    EXPECT_TRUE(set.remove("b"));
    EXPECT_EQ(set.keys(), (QStringList{"a", "c"}));
    EXPECT_TRUE(set.contains("c"));
    EXPECT_FALSE(set.contains("b"));
}

// A set made from a list keeps the first of duplicate keys, in order, and
// answers for exactly its keys.
TEST(TableKeys, keySetFromAListKeepsTheFirstOfDuplicates)
{
    const KeysCase cases[] = {
        {"empty", {}, {}},
        {"distinct", {"c", "a", "b"}, {"c", "a", "b"}},
        {"a duplicate later", {"c", "a", "c", "b"}, {"c", "a", "b"}},
        {"all the same", {"a", "a", "a"}, {"a"}},
        {"duplicates next to each other", {"b", "b", "a", "a", "c"}, {"b", "a", "c"}},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.name);
        VelmoraKeySet set(c.list);
        EXPECT_EQ(set.keys(), c.keys);
        EXPECT_EQ(set.size(), c.keys.size());
        for (const QString& key : c.list)
            EXPECT_TRUE(set.contains(key)) << key.toStdString();
        EXPECT_FALSE(set.contains("z"));
        // Removing and adding again moves a key last.
        if (!c.keys.isEmpty()) {
            // Removing a key and inserting it again moves it to the end, and the size is
            // unchanged.
            EXPECT_TRUE(set.remove(c.keys.front()));
            EXPECT_TRUE(set.insert(c.keys.front()));
            EXPECT_EQ(set.keys().back(), c.keys.front());
            EXPECT_EQ(set.size(), c.keys.size());
        }
    }
}

// A set of keys known to be distinct answers as one made from the same
// list, and its copies stay apart however their look-ups were shared.
TEST(TableKeys, keySetOfDistinctKeysAnswersAsOneMadeFromTheList)
{
    // isAllOf is true here only for the set made by ofDistinct from this same list. It is false
    // for the same keys given in another list, for a set made from part of the list, and for a
    // copy that was added to.
    const QStringList list{"c", "a", "b"};
    VelmoraKeySet distinct = VelmoraKeySet::ofDistinct(list);
    EXPECT_EQ(distinct, VelmoraKeySet(list));
    EXPECT_TRUE(distinct.isAllOf(list));
    EXPECT_FALSE(VelmoraKeySet({"c", "a", "b"}).isAllOf(list)) << "the same keys in a list of its own";
    EXPECT_FALSE(VelmoraKeySet::ofDistinct(list.mid(0, 2)).isAllOf(list));

    // A copy made before any look-up, and one made after.
    VelmoraKeySet early = distinct;
    EXPECT_TRUE(distinct.contains("a"));
    EXPECT_FALSE(distinct.contains("z"));
    VelmoraKeySet late = distinct;
    EXPECT_TRUE(early.remove("a"));
    EXPECT_TRUE(late.insert("z"));
    EXPECT_FALSE(late.isAllOf(list));

    EXPECT_EQ(distinct.keys(), list);
    EXPECT_TRUE(distinct.contains("a"));
    EXPECT_FALSE(distinct.contains("z"));
    EXPECT_EQ(early.keys(), (QStringList{"c", "b"}));
    EXPECT_FALSE(early.contains("a"));
    EXPECT_FALSE(early.contains("z"));
    EXPECT_EQ(late.keys(), (QStringList{"c", "a", "b", "z"}));
    EXPECT_TRUE(late.contains("a"));
    EXPECT_TRUE(late.contains("z"));

    // A default set holds no key, not even the empty string, and answers true for an empty list.
    const VelmoraKeySet none;
    EXPECT_FALSE(none.contains(QString()));
    EXPECT_TRUE(none.isAllOf({}));
}

// One input to a core in a given state, and what it answers.
struct Step {
    const char* name;
    int rowCount;
    bool multi;
    VelmoraKeySet selection;
    std::optional<QString> anchor;
    std::optional<QString> cursor;
    Mods mods;
    int input; // a key, or a click position when `click`
    bool click;
    std::optional<VelmoraKeySet> report;
    std::optional<QString> anchorAfter;
    std::optional<QString> cursorAfter;
    bool handled;
    int reveal;
};

void run(const Step& s)
{
    SCOPED_TRACE(s.name);
    VelmoraTableCore core;
    core.setShown(rows(s.rowCount));
    core.setMultiSelect(s.multi);
    core.setSelection(s.selection);
    // Anchor and cursor are set directly and may name a key that is not shown, such as "gone", to
    // stand for a row filtered away.
    core.anchor = s.anchor;
    core.cursor = s.cursor;
    // Clicks are all made at time 0, so no case here can be a double click.
    const VelmoraTableCore::Effect e = s.click ? core.click(s.input, s.mods, 0) : core.key(s.input, s.mods);
    EXPECT_EQ(e.report, s.report);
    EXPECT_EQ(core.anchor, s.anchorAfter);
    EXPECT_EQ(core.cursor, s.cursorAfter);
    if (!s.click) {
        EXPECT_EQ(e.handled, s.handled);
        EXPECT_EQ(e.reveal, s.reveal);
    }
}

// Shorthand, so that absent values line up in the step tables as `no`.
const std::nullopt_t no = std::nullopt;

TEST(TableCore, keys)
{
    // Page Down with nothing selected lands on position 9 and, with fewer rows, stops at the last
    // one. In "without a cursor", the first shown selected row is r4 (shown order, not selection
    // order), so Down goes to r5. In the Shift cases the reported span is listed in shown order,
    // whatever the direction of extension.
    const Step steps[] = {
        // name, rows, multi, selection, anchor, cursor, mods, key, click, report, anchor after, cursor after, handled, reveal
        {"Down from nothing selects the first row", 12, false, {}, no, no, none, Qt::Key_Down, false, keys({0}), "r0", "r0", true, 0},
        {"Page Down from nothing selects the tenth row", 12, false, {}, no, no, none, Qt::Key_PageDown, false, keys({9}), "r9", "r9", true, 9},
        {"Page Down with fewer rows selects the last", 5, false, {}, no, no, none, Qt::Key_PageDown, false, keys({4}), "r4", "r4", true, 4},
        {"Up from nothing selects the first row", 12, false, {}, no, no, none, Qt::Key_Up, false, keys({0}), "r0", "r0", true, 0},
        {"Page Up from nothing selects the first row", 12, false, {}, no, no, none, Qt::Key_PageUp, false, keys({0}), "r0", "r0", true, 0},
        {"Page Down from row 5 of 12 goes to 11", 12, false, keys({5}), "r5", "r5", none, Qt::Key_PageDown, false, keys({11}), "r11", "r11", true, 11},
        {"Page Up from row 5 goes to 0", 12, false, keys({5}), "r5", "r5", none, Qt::Key_PageUp, false, keys({0}), "r0", "r0", true, 0},
        {"Home", 12, false, keys({5}), "r5", "r5", none, Qt::Key_Home, false, keys({0}), "r0", "r0", true, 0},
        {"End", 12, false, keys({5}), "r5", "r5", none, Qt::Key_End, false, keys({11}), "r11", "r11", true, 11},
        {"Down stops at the last row", 12, false, keys({11}), "r11", "r11", none, Qt::Key_Down, false, keys({11}), "r11", "r11", true, 11},
        {"without a cursor, the first shown selected row counts", 12, false, keys({7, 4}), "r7", "gone", none, Qt::Key_Down, false, keys({5}), "r5", "r5", true, 5},
        {"Shift+Down extends from the anchor", 12, true, keys({3}), "r3", "r3", shift, Qt::Key_Down, false, span(3, 4), "r3", "r4", true, 4},
        {"Shift+Up extends upwards in shown order", 12, true, span(3, 4), "r4", "r3", shift, Qt::Key_Up, false, span(2, 4), "r4", "r2", true, 2},
        {"Shift+arrow with the anchor filtered away starts at the first row", 12, true, keys({5}), "gone", "r5", shift, Qt::Key_Down, false, span(0, 6), "gone", "r6", true, 6},
        {"single select ignores Shift", 12, false, keys({2}), "r0", "r2", shift, Qt::Key_Down, false, keys({3}), "r3", "r3", true, 3},
        {"Command+A selects every row", 12, true, keys({2}), "r2", "r2", command, Qt::Key_A, false, span(0, 11), "r2", "r2", true, -1},
        {"Command+A does nothing in a single-select table", 12, false, keys({2}), "r2", "r2", command, Qt::Key_A, false, no, "r2", "r2", false, -1},
        {"A alone goes on to the parents", 12, true, keys({2}), "r2", "r2", none, Qt::Key_A, false, no, "r2", "r2", false, -1},
        {"Return with a current row is handled", 12, false, keys({2}), "r2", "r2", none, Qt::Key_Return, false, no, "r2", "r2", true, -1},
        {"keypad Enter likewise", 12, false, keys({2}), no, no, none, Qt::Key_Enter, false, no, no, no, true, -1},
        {"Return without a current row goes on", 12, false, {}, no, no, none, Qt::Key_Return, false, no, no, no, false, -1},
        {"an empty table uses no key", 0, true, {}, no, no, none, Qt::Key_Down, false, no, no, no, false, -1},
        {"a letter goes on to the parents", 12, false, keys({2}), "r2", "r2", none, Qt::Key_X, false, no, "r2", "r2", false, -1},
    };
    for (const Step& s : steps)
        run(s);
}

TEST(TableCore, clicks)
{
    // A Command click moves the anchor and cursor to the clicked row even when it deselects it, as
    // with r1. A Shift click whose anchor is not shown selects only the clicked row and keeps the
    // old anchor.
    const Step steps[] = {
        {"a click selects the row alone", 12, true, keys({1, 2}), "r1", "r2", none, 5, true, keys({5}), "r5", "r5", false, -1},
        {"Command adds a row at the end", 12, true, keys({1}), "r1", "r1", command, 3, true, keys({1, 3}), "r3", "r3", false, -1},
        {"Command removes a selected row", 12, true, keys({1, 3}), "r3", "r3", command, 1, true, keys({3}), "r1", "r1", false, -1},
        {"Shift selects from the anchor", 12, true, keys({2}), "r2", "r2", shift, 5, true, span(2, 5), "r2", "r5", false, -1},
        {"Shift above the anchor lists rows in shown order", 12, true, keys({5}), "r5", "r5", shift, 2, true, span(2, 5), "r5", "r2", false, -1},
        {"Shift with the anchor filtered away selects the row and keeps the anchor", 12, true, keys({5}), "gone", "r5", shift, 2, true, keys({2}), "gone", "r2", false, -1},
        {"Shift without an anchor selects the row", 12, true, {}, no, no, shift, 4, true, keys({4}), "r4", "r4", false, -1},
        {"single select ignores Command", 12, false, keys({1}), "r1", "r1", command, 3, true, keys({3}), "r3", "r3", false, -1},
        {"single select ignores Shift", 12, false, keys({1}), "r1", "r1", shift, 3, true, keys({3}), "r3", "r3", false, -1},
    };
    for (const Step& s : steps)
        run(s);
}

TEST(TableCore, doubleClicksAreTwoClicksOnARowWithin350Ms)
{
    struct Case {
        const char* name;
        QList<std::pair<int, qint64>> clicks; // position, time
        QList<int> opened;                      // positions opened, in order
    };
    // In "a fourth makes another", the clicks at 1000 and 1200 make a pair. The click at 1400 then
    // starts a new pair, which the click at 1500 completes, so the row opens twice. A click with
    // no double click gives open = -1.
    const Case cases[] = {
        {"300 ms apart", {{2, 1000}, {2, 1300}}, {2}},
        {"400 ms apart", {{2, 1000}, {2, 1400}}, {}},
        {"a third click starts afresh", {{2, 1000}, {2, 1200}, {2, 1400}}, {2}},
        {"a fourth makes another", {{2, 1000}, {2, 1200}, {2, 1400}, {2, 1500}}, {2, 2}},
        {"on two rows", {{2, 1000}, {3, 1100}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelmoraTableCore core;
        core.setShown(rows(5));
        QList<int> opened;
        for (const auto& [at, time] : c.clicks) {
            const auto e = core.click(at, none, time);
            if (e.open >= 0)
                opened << e.open;
        }
        EXPECT_EQ(opened, c.opened);
    }
}

TEST(TableCore, secondaryClickSelectsAnUnselectedRowAloneFirst)
{
    VelmoraTableCore core;
    core.setShown(rows(6));
    core.setMultiSelect(true);
    core.setSelection(keys({1, 2, 3}));
    core.anchor = "r1";
    core.cursor = "r3";

    // A secondary click on a selected row reports nothing, offers the whole selection to the menu
    // and keeps the anchor.
    auto e = core.secondaryClick(2);
    EXPECT_EQ(e.report, std::nullopt);
    EXPECT_EQ(e.menuKeys, keys({1, 2, 3})) << "a selected row acts on the whole selection";
    EXPECT_EQ(core.anchor, "r1");

    // A secondary click on an unselected row reports it alone and makes it the anchor, but leaves
    // the cursor where it was.
    e = core.secondaryClick(5);
    EXPECT_EQ(e.report, keys({5}));
    EXPECT_EQ(e.menuKeys, keys({5}));
    EXPECT_EQ(core.anchor, "r5");
    EXPECT_EQ(core.cursor, "r3") << "the cursor does not move";
}

TEST(TableCore, shiftDownTwiceThenACommandClick)
{
    VelmoraTableCore core;
    core.setShown(rows(10));
    core.setMultiSelect(true);
    // Applies each report as the owner would. Without this the core's selection would never change
    // between inputs.
    auto step = [&](const VelmoraTableCore::Effect& e) {
        if (e.report)
            core.setSelection(*e.report); // the owner applies what is reported
    };
    step(core.click(2, none, 0));
    step(core.key(Qt::Key_Down, shift));
    step(core.key(Qt::Key_Down, shift));
    EXPECT_EQ(core.selection(), span(2, 4));
    step(core.click(7, command, 1000));
    EXPECT_EQ(core.selection(), keys({2, 3, 4, 7}));
    EXPECT_EQ(core.anchor, "r7");
}

// Ctrl+A reports every shown row; each reads as selected, with the rows
// shown or by key. Rows that repeat a key report it once.
TEST(TableCore, selectAllSelectsEveryShownRowOnce)
{
    // A repeated key is reported once, at its first place.
    const KeysCase cases[] = {
        {"distinct keys", {"r0", "r1", "r2"}, {"r0", "r1", "r2"}},
        {"a repeated key", {"r0", "r1", "r0", "r2"}, {"r0", "r1", "r2"}},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.name);
        VelmoraTableCore core;
        core.setShown(c.list);
        core.setMultiSelect(true);
        const VelmoraTableCore::Effect e = core.key(Qt::Key_A, command);
        ASSERT_TRUE(e.report);
        EXPECT_EQ(e.report->keys(), c.keys);
        core.setSelection(*e.report);
        for (int at = 0; at < int(c.list.size()); ++at)
            EXPECT_TRUE(core.isSelected(at)) << at;
        EXPECT_TRUE(core.isSelected("r1"));
        EXPECT_FALSE(core.isSelected(int(c.list.size())));
        EXPECT_FALSE(core.isSelected(-1));
        EXPECT_FALSE(core.isSelected("gone"));

        // Other rows shown under the same selection: those it holds.
        core.setShown({"r1", "r9"});
        EXPECT_TRUE(core.isSelected(0));
        EXPECT_FALSE(core.isSelected(1));
        EXPECT_FALSE(core.isSelected("r9"));
        EXPECT_TRUE(core.isSelected("r2")) << "selected, though not shown";
    }
}

} // namespace
} // namespace quillane
