// The bundles board by keyboard alone: Tab reaches the ruler's blocks and
// every column's cards in board order (columns made as they come into
// view included, each scrolled into view), the arrows move the current
// card, which carries the focus ring, Space and Return select as clicks
// do, Alt+Down renumbers the selected card, and the Menu key opens a
// card's menu.

#include "BoardScreenFixture.h"

#include "console/ui/admin/ScreenProbe.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/FocusRing.h"
#include "kit/RangeRuler.h"

#include <QScrollBar>

namespace quillane::test {
namespace {

// Keyboard helpers over the bundles-screen fixture, which inspect focus, the current card and the
// focus ring.
class BoardKeyboardTest : public BundlesScreenTest {
protected:
    // A key pressed and let go as the keyboard sends it, to the window.
    void pressKey(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys go to the window handle rather than to a widget, so the application routes them to
        // the focused widget as it would a real keystroke.
        QWindow* handle = window.window->windowHandle();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(handle, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(handle, &release);
    }

    static QWidget* focus() { return QApplication::focusWidget(); }

    BoardCardList* cards(const QString& bundleId) const { return screen->column(bundleId)->cardList(); }

    // Presses Tab until `target` has the focus; false after 60 presses.
    bool tabTo(QWidget* target)
    {
        // 60 presses bound the walk in case target never takes the focus.
        for (int i = 0; i < 60 && focus() != target; ++i)
            pressKey(Qt::Key_Tab);
        return focus() == target;
    }

    // The column that holds the focus, or null.
    static BoardColumn* focusedColumn()
    {
        // Walks up from the focus widget to its nearest BoardColumn ancestor; a focus outside
        // every column, or no focus, gives null.
        for (QWidget* w = focus(); w; w = w->parentWidget()) {
            if (auto* column = qobject_cast<BoardColumn*>(w))
                return column;
        }
        return nullptr;
    }

    // Whether the focus ring is round the card of `id` in `list`.
    static ::testing::AssertionResult ringedCard(BoardCardList* list, const QString& id)
    {
        if (VelmoraFocusRing::ringedControl() != list)
            return ::testing::AssertionFailure() << "the ring is not on the card list";
        // The card is shrunk by 1 px on each side and 3 px at top and bottom. The ring must hold
        // that and be at most 16 px taller: for a 60 px card the inner rect is 54 px, so a ring up
        // to 70 px tall passes.
        const QRectF card = list->cardRect(list->indexOf(id)).adjusted(1, 3, -1, -3);
        const QRectF ring = VelmoraFocusRing::outerRect();
        if (!ring.contains(card) || ring.height() > card.height() + 16)
            return ::testing::AssertionFailure() << "the ring is not round " << id.toStdString();
        return ::testing::AssertionSuccess();
    }
};

TEST_F(BoardKeyboardTest, tabReachesTheRulerThenEveryColumnsCardsInBoardOrder)
{
    loadBoard();
    open();
    // Starting on the New bundle button fixes where the Tab walk begins.
    find("bundle-new")->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(focus(), screen->ruler()) << "the control after New bundle";

    // Tab on until the focus leaves the board; note the columns and stops.
    QStringList columns;
    QStringList stops;
    // At most 40 presses; the walk ends at the first stop outside every column.
    for (int i = 0; i < 40; ++i) {
        pressKey(Qt::Key_Tab);
        BoardColumn* column = focusedColumn();
        if (!column)
            break;
        if (columns.isEmpty() || columns.last() != column->objectName())
            columns << column->objectName();
        // Card lists are recorded as cards- plus the column's name, and other stops by their own
        // object name, such as a header's edit-news button.
        stops << (qobject_cast<BoardCardList*>(focus()) ? "cards-" + column->objectName() : focus()->objectName());
        if (auto* list = qobject_cast<BoardCardList*>(focus())) {
            // With nothing selected, entering a list makes its first card current and puts the
            // ring round it.
            EXPECT_TRUE(ringedCard(list, list->currentCard())) << column->objectName().toStdString();
            EXPECT_EQ(list->currentCard(), list->cards().front().id) << "nothing selected: the first card";
        }
    }
    EXPECT_EQ(columns, (QStringList{"col-unbundled", "col-news", "col-films", "col-sport"}));
    EXPECT_EQ(stops.first(), "cards-col-unbundled") << "the Unbundled column has no header buttons";
    EXPECT_TRUE(stops.contains("cards-col-news") && stops.contains("cards-col-films"));
    EXPECT_LT(stops.indexOf("edit-news"), stops.indexOf("cards-col-news")) << "the header before the cards";
    EXPECT_FALSE(stops.contains("cards-col-sport")) << "an empty column has no cards to reach";
}

TEST_F(BoardKeyboardTest, arrowsMoveTheCurrentCardAndSpaceOrReturnSelectAsClicksDo)
{
    loadBoard();
    open();
    BoardCardList* news = cards("news");
    find("bundle-new")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(news));
    EXPECT_EQ(news->focusedCard(), "a");
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* current;
        QStringList selected;
    };
    // Arrows, Home and End move the current card without touching the selection. Space or Return
    // selects the current card alone, and pressed again on a card selected alone it clears the
    // selection. Ctrl+Space adds the card, Ctrl with an arrow moves without selecting, and Down on
    // the last card z stays there.
    const Step steps[] = {
        {Qt::Key_Down, {}, "b", {}},
        {Qt::Key_Space, {}, "b", {"b"}},
        {Qt::Key_Down, Qt::ControlModifier, "c", {"b"}},
        {Qt::Key_Space, Qt::ControlModifier, "c", {"b", "c"}},
        {Qt::Key_Home, {}, "a", {"b", "c"}},
        {Qt::Key_Return, {}, "a", {"a"}},
        {Qt::Key_Return, {}, "a", {}},
        {Qt::Key_End, {}, "z", {}},
        {Qt::Key_Down, {}, "z", {}},
        {Qt::Key_Up, {}, "c", {}},
    };
    for (const Step& s : steps) {
        // Each step is traced by its key sequence, such as Ctrl+Down.
        SCOPED_TRACE(QKeySequence(s.key | s.modifiers).toString().toStdString());
        pressKey(s.key, s.modifiers);
        EXPECT_EQ(focus(), news);
        EXPECT_EQ(news->focusedCard(), s.current);
        EXPECT_EQ(screen->selection(), s.selected);
        EXPECT_TRUE(ringedCard(news, s.current));
    }

    // Back into the column: the card left current, or the selected one in
    // a column entered afresh.
    pressKey(Qt::Key_Space);
    // Backtab leaves the list and Tab comes straight back into it.
    pressKey(Qt::Key_Backtab);
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(news->focusedCard(), "c");
    // The films list has not been entered before; the click makes f current and moves the focus
    // there.
    tapCard("f");
    EXPECT_EQ(focus(), cards("films")) << "a click puts the focus on the card too";
    EXPECT_EQ(cards("films")->focusedCard(), "f");
    EXPECT_TRUE(ringedCard(cards("films"), "f"));
}

TEST_F(BoardKeyboardTest, altDownRenumbersTheSelectedCardAndTheFocusStaysOnIt)
{
    loadBoard();
    open();
    BoardCardList* news = cards("news");
    find("bundle-new")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(news));
    // Down then Space makes b current and selected alone.
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Space);
    ASSERT_EQ(screen->selection(), QStringList{"b"});
    pressKey(Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(api.count("renumberBundle"), 1);
    // The same step as in the conflict test: b goes below c.
    EXPECT_EQ(sent(), (QStringList{"c->101@3", "b->102@2", "z->103@4"}));
    // The reply carries both changed channels, and the board reorders News from it to a, c, b, z.
    cv1::RenumberBundleResponse reply;
    *reply.add_channels() = channelAt("c", 101, "news", 4, "Gamma");
    *reply.add_channels() = channelAt("b", 102, "news", 3, "Beta");
    api.next("renumberBundle").reply(reply);
    pumpEvents();
    EXPECT_EQ(screen->column("news")->cardIds(), (QStringList{"a", "c", "b", "z"}));
    EXPECT_EQ(focus(), news);
    EXPECT_EQ(news->focusedCard(), "b") << "the card moved, the focus with it";
    EXPECT_TRUE(ringedCard(news, "b"));
    // Alt+Up on b, now below c, sends a second request.
    pressKey(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(api.count("renumberBundle"), 2);
}

TEST_F(BoardKeyboardTest, theMenuKeyOpensACardsMenuWhereTheCardHasOne)
{
    struct Case {
        const char* name;
        bool canEdit;
        const char* bundle;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool menu;
        QStringList selected;
    };
    // Each list is entered from the ruler, and Down moves to its second card; in News that is b,
    // which the menu key selects before opening the menu. For the Unbundled column and for a
    // viewer, the selection stays empty and no menu opens.
    const Case cases[] = {
        {"menu key on a bundle card: selected, then its menu", true, "news", Qt::Key_Menu, {}, true, {"b"}},
        {"shift+f10 likewise", true, "news", Qt::Key_F10, Qt::ShiftModifier, true, {"b"}},
        {"an unbundled card has no menu", true, "", Qt::Key_Menu, {}, false, {}},
        {"a viewer's cards have none", false, "news", Qt::Key_Menu, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadBoard();
        open(c.canEdit);
        // An empty bundle id picks the Unbundled column.
        BoardCardList* list = cards(c.bundle);
        screen->ruler()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tabTo(list));
        pressKey(Qt::Key_Down);
        pressKey(c.key, c.modifiers);
        VelmoraMenuPanel* menu = openMenu(navigator());
        EXPECT_EQ(bool(menu), c.menu);
        EXPECT_EQ(screen->selection(), c.selected);
        if (menu) {
            ASSERT_EQ(menu->items().size(), 1);
            chooseMenuItem(menu, "Change number…");
            ASSERT_TRUE(waitUntil([&] { return topSheet(); }));
            EXPECT_EQ(static_cast<VelmoraSheet*>(topSheet())->config().subtitle,
                      isolate("Beta") + " in " + isolate("News"));
            QTest::keyClick(topSheet(), Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !topSheet(); }));
        }
        delete screen.data();
        pumpEvents();
    }
}

TEST_F(BoardKeyboardTest, theRulersBlocksJumpFromTheKeyboard)
{
    loadBoard();
    open();
    find("bundle-new")->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Tab);
    VelmoraRangeRuler* ruler = screen->ruler();
    ASSERT_EQ(focus(), ruler);
    EXPECT_EQ(ruler->focusedId(), "news") << "blocks by start";
    pressKey(Qt::Key_Right);
    EXPECT_EQ(ruler->focusedId(), "films");
    pressKey(Qt::Key_Return);
    pumpEvents();
    QScrollBar* bar = screen->boardScroll()->horizontalScrollBar();
    // films comes third in board order, after Unbundled and News, so the jump scrolls two steps,
    // capped at the bar's maximum.
    EXPECT_EQ(bar->value(), std::min(2 * BundlesScreen::jumpStep, bar->maximum()));
}

// Leaving a long column by Tab leaves its cards scrolled as they were.
TEST_F(BoardKeyboardTest, tabbingOutOfALongColumnLeavesItsCardsWhereTheyWere)
{
    std::vector<cv1::Channel> channels;
    // The 60 channels, u00 to u59, have no number and no bundle, so all of them land in the
    // Unbundled column.
    for (int i = 0; i < 60; ++i)
        channels.push_back(channelAt(QString::asprintf("u%02d", i).toStdString().c_str(), 0, ""));
    load(channels, {bundleOf("news", "News", 100, 199)});
    open();
    BoardCardList* unbundled = cards("");
    QScrollBar* bar = screen->column("")->cardScroll()->verticalScrollBar();
    // The column must be long enough to scroll, or the checks below would pass with the bar stuck
    // at 0.
    ASSERT_GT(bar->maximum(), 0);
    screen->ruler()->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(focus(), unbundled);
    EXPECT_EQ(bar->value(), 0);
    pressKey(Qt::Key_Tab);
    EXPECT_NE(focus(), unbundled);
    EXPECT_EQ(bar->value(), 0) << "the cards stay where they were";
    pressKey(Qt::Key_Backtab);
    // End makes the last card current, which scrolls it into view.
    pressKey(Qt::Key_End);
    const int atEnd = bar->value();
    EXPECT_GT(atEnd, 0) << "the last card scrolled into view";
    pressKey(Qt::Key_Tab);
    // Tabbing out after End keeps that scrolled position.
    EXPECT_EQ(bar->value(), atEnd);
}

// Columns are made as they come into view: Tab still walks them in board
// order, and each column it enters scrolls into view.
TEST_F(BoardInViewTest, tabWalksColumnsMadeOnTheWayAndScrollsEachIntoView)
{
    loadManyBundles();
    open();
    // Only a Tab press is sent here, with no release.
    const auto keyTab = [this] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(window.window->windowHandle(), &press);
    };
    screen->ruler()->setFocus(Qt::TabFocusReason);
    QWidget* viewport = screen->boardScroll()->viewport();
    QStringList columns;
    // The walk stops after ten columns or 80 presses, whichever comes first.
    for (int i = 0; i < 80 && columns.size() < 10; ++i) {
        keyTab();
        QWidget* w = QApplication::focusWidget();
        BoardColumn* column = nullptr;
        for (QWidget* p = w; p && !column; p = p->parentWidget())
            column = qobject_cast<BoardColumn*>(p);
        ASSERT_TRUE(column) << "left the board after " << columns.join(", ").toStdString();
        if (columns.isEmpty() || columns.last() != column->objectName())
            columns << column->objectName();
        const QRect shown(column->mapTo(viewport, QPoint()), column->size());
        // The rect is cut to its top pixel row, so only the column's width and top edge must lie
        // in the viewport; a column taller than the view still passes.
        EXPECT_TRUE(viewport->rect().contains(shown.adjusted(0, 0, 0, -shown.height() + 1)))
            << column->objectName().toStdString() << " is out of view";
    }
    // The Unbundled column is empty here: nothing in it to reach.
    QStringList expected;
    // The first ten bundle columns, col-b00 to col-b09, in board order.
    for (int k = 0; k < 10; ++k)
        expected << QString::asprintf("col-b%02d", k);
    EXPECT_EQ(columns, expected);
}

} // namespace
} // namespace quillane::test

namespace quillane::test {
namespace {

// Only Tab scrolls the board to the column it reaches: the focus given
// back to a card list (a sheet closed) leaves the board where it was.
TEST_F(BoardInViewTest, onlyTabScrollsTheBoardToTheFocusedColumn)
{
    loadManyBundles();
    open();
    BoardCardList* first = screen->column("b00")->cardList();
    // Jumping to b30 scrolls the board well away from b00.
    screen->jumpTo("b30");
    pumpEvents();
    QScrollBar* bar = screen->boardScroll()->horizontalScrollBar();
    const int there = bar->value();
    ASSERT_GT(there, 0);
    // A focus change that is not by Tab, as when a sheet closes, must leave the scroll where it
    // is.
    first->setFocus(Qt::OtherFocusReason);
    pumpEvents();
    EXPECT_EQ(bar->value(), there) << "the focus given back";
    // first already holds the focus, so the focus is moved away before it is given back by Tab;
    // otherwise the second setFocus would change nothing.
    find("bundle-new")->setFocus(Qt::TabFocusReason);
    first->setFocus(Qt::TabFocusReason);
    pumpEvents();
    EXPECT_LT(bar->value(), there) << "reached by Tab";
    const QRect shown(first->mapTo(screen->boardScroll()->viewport(), QPoint()), first->size());
    // The list's left edge is now inside the viewport.
    EXPECT_GE(shown.left(), 0);
}

} // namespace
} // namespace quillane::test
