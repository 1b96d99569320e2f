// The painted cards of the bundles board as assistive tools see them: a
// column's card list has the cards as children, named as a person reads
// them and identified by their channel ids, at their rectangles, selected and focused as the taps leave them;
// what a change of selection tells the tools; and that none of it reads a
// board that is being destroyed.

#include "BoardScreenFixture.h"

#include "console/ui/bundles/BoardCardAccessible.h"
#include "kit/PaintedAccessible.h"
#include "console/ui/admin/ScreenProbe.h"
#include "support/AccessibilityProbe.h"
#include "support/AccessibilityRecorder.h"
#include "console/ui/widgets/ServerText.h"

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
    EXPECT_EQ(list->text(QAccessible::Name), isolate("News") + " channels") << "a Tab stop, named for its column";
    struct Case {
        const char* id;
        QString name;
    };
    // In plan order: numbered by number, then unnumbered.
    const Case cases[] = {
        {"a", "100, " + isolate("Alpha")},
        {"b", "101, " + isolate("Beta")},
        {"o", "250, " + isolate("Outside") + ", out of range"},
        {"z", "no number, " + isolate("Zero")},
    };
    ASSERT_EQ(list->childCount(), int(std::size(cases)));
    BoardColumn* column = screen->column("news");
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        QAccessibleInterface* card = list->child(i);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->text(QAccessible::Name), c.name);
        EXPECT_EQ(card->text(velmoraIdentifierText), QStringLiteral("card-") + c.id);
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
    EXPECT_EQ(beta->text(QAccessible::Name), "101, " + isolate("Beta"));
}

// After each tap the items show the board's selection, and the card
// tapped, which takes the keyboard focus, as focused.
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
        {"b", Qt::ControlModifier, {"a", "b"}, "b"},
        {"b", {}, {"b"}, "b"},
        {"o", Qt::ShiftModifier, {"b", "o"}, "o"},
        {"o", Qt::MetaModifier, {"b"}, "o"},
        {"b", {}, {}, "b"},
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
    // The focus elsewhere: no card has it.
    tapCard("a");
    screen->findChild<QWidget*>("bundle-new")->setFocus();
    EXPECT_FALSE(list->child(0)->state().focused);
    EXPECT_EQ(list->focusChild(), nullptr);
}

// This Qt has no selection interface of its own: the list offers its
// selection as a table of one column, as Qt's own list views do, and
// selects and unselects a card at a time as a Ctrl-click does.
TEST_F(BoardCardAccessibleTest, theListOffersTheSelectedCardsToTools)
{
    loadNews();
    tapCard("a");
    tapCard("o", Qt::ControlModifier);
    QAccessibleInterface* list = news();
    ASSERT_TRUE(list);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_TRUE(table);
    EXPECT_TRUE(list->state().multiSelectable);
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->selectedRowCount(), 2);
    EXPECT_EQ(table->selectedRows(), (QList<int>{0, 2}));
    EXPECT_EQ(table->selectedCells(), (QList<QAccessibleInterface*>{list->child(0), list->child(2)}));
    EXPECT_TRUE(table->isRowSelected(2));
    EXPECT_FALSE(table->isRowSelected(1));
    EXPECT_EQ(table->cellAt(1, 0), list->child(1));
    EXPECT_EQ(table->cellAt(1, 1), nullptr);
    QAccessibleTableCellInterface* cell = list->child(2)->tableCellInterface();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->rowIndex(), 2);
    EXPECT_EQ(cell->columnIndex(), 0);
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(cell->table(), list);

    EXPECT_TRUE(table->selectRow(1));
    EXPECT_EQ(screen->selection(), (QStringList{"a", "o", "b"}));
    EXPECT_TRUE(table->unselectRow(0));
    EXPECT_EQ(screen->selection(), (QStringList{"o", "b"}));
    EXPECT_TRUE(table->selectRow(1)) << "already selected";
    EXPECT_EQ(screen->selection(), (QStringList{"o", "b"}));
    EXPECT_FALSE(table->selectRow(9));
}

// A card's actions are a click's (press), a Ctrl-click's (toggle), the
// keyboard focus, and its menu where it has one.
TEST_F(BoardCardAccessibleTest, aCardsActionsSelectFocusAndOpenItsMenu)
{
    loadNews();
    QAccessibleInterface* list = news();
    ASSERT_TRUE(list);
    QAccessibleInterface* b = list->child(1);
    QAccessibleActionInterface* actions = b->actionInterface();
    ASSERT_TRUE(actions);
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString setFocus = QAccessibleActionInterface::setFocusAction();
    const QString showMenu = QAccessibleActionInterface::showMenuAction();
    EXPECT_EQ(actions->actionNames(), (QStringList{press, toggle, setFocus, showMenu}));
    EXPECT_EQ(actions->keyBindingsForAction(press), QStringList{"Space"});

    actions->doAction(press);
    EXPECT_EQ(screen->selection(), QStringList{"b"});
    EXPECT_EQ(list->focusChild(), b);
    list->child(0)->actionInterface()->doAction(toggle);
    EXPECT_EQ(screen->selection(), (QStringList{"b", "a"}));
    list->child(3)->actionInterface()->doAction(setFocus);
    EXPECT_EQ(list->focusChild(), list->child(3));
    EXPECT_TRUE(list->child(3)->state().focused);
    EXPECT_EQ(screen->selection(), (QStringList{"b", "a"})) << "the focus selects nothing";

    actions->doAction(showMenu);
    VelmoraMenuPanel* menu = openMenu(navigator());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->items().size(), 1);
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !openMenu(navigator()); }));
    EXPECT_EQ(screen->selection(), (QStringList{"b", "a"})) << "a selected card's menu keeps the selection";
    actions->doAction(press);
    EXPECT_EQ(screen->selection(), QStringList{"b"});

    // The Unbundled column's cards have no menu.
    load({channelAt("x", 0, "", 1, "Ex")}, {bundleOf("news", "News", 100, 199)});
    pumpEvents();
    QAccessibleInterface* unbundled =
        QAccessible::queryAccessibleInterface(screen->column(QString())->findChild<BoardCardList*>());
    ASSERT_TRUE(unbundled && unbundled->childCount() == 1);
    EXPECT_EQ(unbundled->child(0)->actionInterface()->actionNames(), (QStringList{press, toggle, setFocus}));
}

// Tools hear the card that takes the keyboard focus, after the list's own
// focus, and each card the arrows make current.
TEST_F(BoardCardAccessibleTest, theCardThatTakesTheFocusIsTold)
{
    loadNews();
    AccessibilityProbe probe(false);
    AccessibilityRecorder tool;
    BoardCardList* list = screen->column("news")->findChild<BoardCardList*>();
    list->setFocus(Qt::TabFocusReason);
    pumpEvents();
    QTest::keyClick(list, Qt::Key_Down);
    const QStringList focused = tool.names(QAccessible::Focus);
    ASSERT_GE(focused.size(), 2);
    EXPECT_EQ(focused.mid(focused.size() - 2),
              (QStringList{"100, " + isolate("Alpha"), "101, " + isolate("Beta")}));
}

// With a tool attached that has walked every card, the board goes with a
// selection: the screen alone (another section, signing out) or the whole
// window. The tool holds every list and card and asks them again while the
// board is torn down: once the screen's own state is gone, and once each
// column's is. Qt's cache then deletes each interface as its widget goes
// and, with its logging on, reads its name and state first. Every list and
// card must answer from state that still stands, or as invalid, reading
// nothing (the sanitizers see any read of what is gone).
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

    // Asks the held lists and cards again at three moments of the teardown,
    // as a tool may at any moment. When the screen's layout goes, the
    // screen's own members (its selection among them) are gone and its
    // columns stand: every item answers as before, from its column. When a
    // column's layout goes, that column's members (cards, selection) are
    // gone and its card list stands; when a card list's child goes, the
    // list is half-destroyed: then the list and its cards read nothing.
    void askWhileTornDown()
    {
        QHash<QAccessible::Id, AccessibilityProbe::Reading> before;
        for (BoardColumn* column : screen->findChildren<BoardColumn*>()) {
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(column->findChild<BoardCardList*>());
            QList<QAccessible::Id> ids{QAccessible::uniqueId(list)};
            for (int i = 0; i < list->childCount(); ++i)
                ids << QAccessible::uniqueId(list->child(i));
            for (const QAccessible::Id id : ids)
                before.insert(id, *AccessibilityProbe::read(id));
            const auto readNothing = [ids](int& asked) {
                ++asked;
                for (const QAccessible::Id id : ids)
                    EXPECT_TRUE(AccessibilityProbe::readsNothing(AccessibilityProbe::read(id)));
            };
            QObject::connect(column->layout(), &QObject::destroyed, [this, readNothing] { readNothing(columnsAsked); });
            // The insertion line is the card list's child: it goes while the
            // list itself is half-destroyed.
            QObject::connect(column->findChild<BoardCardList*>()->line(), &QObject::destroyed,
                             [this, readNothing] { readNothing(listsAsked); });
        }
        QObject::connect(screen->layout(), &QObject::destroyed, [this, before] {
            ++screensAsked;
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                const std::optional<AccessibilityProbe::Reading> now = AccessibilityProbe::read(it.key());
                ASSERT_TRUE(now);
                EXPECT_TRUE(now->valid);
                EXPECT_EQ(now->name, it->name);
                EXPECT_EQ(now->selected, it->selected) << it->name.toStdString();
            }
        });
    }

    void expectAsked() const
    {
        EXPECT_EQ(screensAsked, 1);
        EXPECT_GT(columnsAsked, 1);
        EXPECT_EQ(listsAsked, columnsAsked);
    }

    AccessibilityProbe probe;
    int screensAsked = 0;
    int columnsAsked = 0;
    int listsAsked = 0;
};

TEST_F(BoardTeardownTest, theScreenGoes)
{
    const QList<const QAccessibleInterface*> held = walkWithASelection();
    askWhileTornDown();
    delete screen.data();
    expectAsked();
    EXPECT_EQ(probe.readWhileDeleted(held), QStringList());
}

TEST_F(BoardTeardownTest, theWholeWindowGoes)
{
    const QList<const QAccessibleInterface*> held = walkWithASelection();
    askWhileTornDown();
    window.window.reset();
    expectAsked();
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
