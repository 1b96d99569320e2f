// The painted cards of the bundles board as assistive tools see them: a
// column's card list has the cards as children, named as a person reads
// them, at their rectangles, selected and focused as the taps leave them;
// what a change of selection tells the tools; and that none of it reads a
// board that is being destroyed.

#include "BoardScreenFixture.h"

#include "console/ui/bundles/BoardCardAccessible.h"
#include "support/AccessibilityProbe.h"

#include <QAccessible>

namespace quillane::test {
namespace {

class BoardCardAccessibleTest : public BundlesScreenTest {
protected:
    // News holds a and b in its range, o outside it, z without a number.
    void loadNews()
    {
        load({channelAt("a", 100, "news", 1, "Alpha"), channelAt("b", 101, "news", 1, "Beta"),
              channelAt("o", 250, "news", 1, "Outside"), channelAt("z", 0, "news", 1, "Zero")},
             {bundleOf("news", "News", 100, 199)});
        open();
    }

    QAccessibleInterface* news() const
    {
        return QAccessible::queryAccessibleInterface(screen->column("news")->findChild<BoardCardList*>());
    }
};

TEST_F(BoardCardAccessibleTest, theCardsAreListItemsNamedAsReadAtTheirRectangles)
{
    loadNews();
    QAccessibleInterface* list = news();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    struct Case {
        const char* id;
        const char* name;
    };
    // In plan order: numbered by number, then unnumbered.
    const Case cases[] = {
        {"a", "100, Alpha"},
        {"b", "101, Beta"},
        {"o", "250, Outside, out of range"},
        {"z", "no number, Zero"},
    };
    ASSERT_EQ(list->childCount(), int(std::size(cases)));
    BoardColumn* column = screen->column("news");
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        QAccessibleInterface* card = list->child(i);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->text(QAccessible::Name), c.name);
        EXPECT_EQ(card->role(), QAccessible::ListItem);
        const QRect rect = column->cardRect(c.id);
        EXPECT_EQ(card->rect(), QRect(column->mapToGlobal(rect.topLeft()), rect.size()));
        EXPECT_EQ(card->parent(), list);
        EXPECT_EQ(list->indexOfChild(card), i);
        EXPECT_EQ(list->child(i), card) << "the same item each time";
        EXPECT_EQ(list->childAt(card->rect().center().x(), card->rect().center().y()), card);
        EXPECT_TRUE(card->state().selectable);
        EXPECT_FALSE(card->state().selected);
    }
}

// An item stays with its card, not its place: after a reload the card
// that left is invalid, and one that moved up keeps its item.
TEST_F(BoardCardAccessibleTest, anItemFollowsItsCardThroughAReload)
{
    loadNews();
    QAccessibleInterface* alpha = news()->child(0);
    QAccessibleInterface* beta = news()->child(1);
    ASSERT_TRUE(alpha && beta);
    load({channelAt("a", 0, "", 2, "Alpha"), channelAt("b", 101, "news", 1, "Beta")},
         {bundleOf("news", "News", 100, 199)});
    pumpEvents();
    ASSERT_EQ(news()->childCount(), 1);
    EXPECT_FALSE(alpha->isValid());
    EXPECT_EQ(news()->indexOfChild(alpha), -1);
    EXPECT_EQ(news()->child(0), beta);
    EXPECT_EQ(beta->text(QAccessible::Name), "101, Beta");
}

// After each tap the items show the board's selection, and the card the
// keys act on (the only selected card, while the board holds the focus)
// as focused.
TEST_F(BoardCardAccessibleTest, tapsLeaveTheItemsSelectedAndFocusedAsTheBoard)
{
    loadNews();
    struct Step {
        const char* tap;
        Qt::KeyboardModifiers modifiers;
        QStringList selected;
        const char* focused;
    };
    const Step steps[] = {
        {"a", {}, {"a"}, "a"},
        {"b", Qt::ControlModifier, {"a", "b"}, ""},
        {"b", {}, {"b"}, "b"},
        {"o", Qt::ShiftModifier, {"b", "o"}, ""},
        {"o", Qt::MetaModifier, {"b"}, "b"},
        {"b", {}, {}, ""},
    };
    QAccessibleInterface* list = news();
    ASSERT_TRUE(list);
    const QStringList ids = screen->column("news")->cardIds();
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("tap ") + s.tap);
        tapCard(s.tap, s.modifiers);
        for (int i = 0; i < list->childCount(); ++i) {
            const QAccessible::State state = list->child(i)->state();
            EXPECT_EQ(state.selected, s.selected.contains(ids[i])) << ids[i].toStdString();
            EXPECT_EQ(state.focused, ids[i] == s.focused) << ids[i].toStdString();
        }
        EXPECT_EQ(list->focusChild(), *s.focused ? list->child(int(ids.indexOf(s.focused))) : nullptr);
    }
    // The focus elsewhere: the board's keys act on no card.
    tapCard("a");
    screen->findChild<QWidget*>("bundle-new")->setFocus();
    EXPECT_FALSE(list->child(0)->state().focused);
    EXPECT_EQ(list->focusChild(), nullptr);
}

// With a tool attached that has walked every card, the board goes with a
// selection: the screen alone (another section, signing out) or the whole
// window. Qt's cache deletes each interface as its widget goes and, with
// its logging on, reads its name and state first: by then the screen's
// selection and the column's cards are gone, so every list and card must
// answer as invalid, reading nothing (the sanitizers see any read).
class BoardTeardownTest : public BoardCardAccessibleTest {
protected:
    // Every card list of the board and every card of each.
    QList<const QAccessibleInterface*> walkWithASelection()
    {
        EXPECT_TRUE(QAccessible::isActive());
        loadBoard();
        open();
        tapCard("a");
        tapCard("b", Qt::ControlModifier);
        QList<const QAccessibleInterface*> held;
        for (BoardCardList* list : screen->findChildren<BoardCardList*>()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
            held << iface;
            for (int i = 0; iface && i < iface->childCount(); ++i)
                held << iface->child(i);
        }
        EXPECT_GT(held.size(), 4);
        EXPECT_EQ(std::count_if(held.cbegin(), held.cend(), [](auto* iface) { return iface->state().selected; }), 2);
        EXPECT_GT(probe.events(), 0) << "the selection was told";
        return held;
    }

    AccessibilityProbe probe;
};

TEST_F(BoardTeardownTest, theScreenGoes)
{
    const QList<const QAccessibleInterface*> held = walkWithASelection();
    delete screen.data();
    EXPECT_EQ(probe.readWhileDeleted(held), QStringList());
}

TEST_F(BoardTeardownTest, theWholeWindowGoes)
{
    const QList<const QAccessibleInterface*> held = walkWithASelection();
    window.window.reset();
    EXPECT_EQ(probe.readWhileDeleted(held), QStringList());
}

// What a change of the board's selection tells assistive tools.
TEST(BoardCardNotices, selectedUnselectedAndFocusedCards)
{
    using BoardCardAccessible::Notice;
    using BoardCardAccessible::Reported;
    constexpr auto add = QAccessible::SelectionAdd;
    constexpr auto remove = QAccessible::SelectionRemove;
    constexpr auto focus = QAccessible::Focus;
    struct Case {
        const char* name;
        Reported before;
        Reported now;
        QList<Notice> notices;
    };
    const Case cases[] = {
        {"nothing changed", {{"a"}, "a"}, {{"a"}, "a"}, {}},
        {"a first card", {}, {{"a"}, "a"}, {{"a", add}, {"a", focus}}},
        {"a second card: no card has the focus", {{"a"}, "a"}, {{"a", "b"}, ""}, {{"b", add}}},
        {"one of two left", {{"a", "b"}, ""}, {{"b"}, "b"}, {{"a", remove}, {"b", focus}}},
        {"another card alone", {{"a"}, "a"}, {{"b"}, "b"}, {{"b", add}, {"a", remove}, {"b", focus}}},
        {"several at once, by id", {{"c"}, ""}, {{"b", "a"}, ""}, {{"a", add}, {"b", add}, {"c", remove}}},
        {"cleared", {{"a"}, "a"}, {}, {{"a", remove}}},
        {"a card that left the column", {{"gone", "a"}, ""}, {{"a"}, "a"}, {{"a", focus}}},
        {"the focus back on the same card", {{"a"}, ""}, {{"a"}, "a"}, {{"a", focus}}},
    };
    const auto shown = [](const QString& id) { return id != "gone"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Notice> notices = BoardCardAccessible::noticesBetween(c.before, c.now, shown);
        ASSERT_EQ(notices.size(), c.notices.size());
        for (qsizetype i = 0; i < notices.size(); ++i) {
            EXPECT_EQ(notices[i].channelId, c.notices[i].channelId) << i;
            EXPECT_EQ(notices[i].type, c.notices[i].type) << i;
        }
    }
}

} // namespace
} // namespace quillane::test
