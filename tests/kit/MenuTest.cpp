/*
 * Tests of the kit's menus, context-menu regions and selects. The layout functions for width,
 * origin and maximum height are checked through tables without a window. MenuTest shows a window
 * and opens menus with showVelmoraMenu, which pushes a page on the navigator whose view is a
 * VelmoraMenuPanel; the tests drive that panel with simulated clicks, wheel turns and keys.
 * Entries record what they run in `ran`, and since a menu closes over later turns of the event
 * loop, tests wait for the completion callback or for the navigator to have no pages.
 */
#include "KitTestSupport.h"

#include "kit/Menu.h"
#include "kit/Sheet.h"

#include "support/Wait.h"

#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quillane::test {
namespace {

// The table fits max(minWidth, min(content, 360)): 900 is cut to 360, but a minWidth of 420 beats
// the cap.
TEST(MenuLayout, widthTakesTheWidestEntryWithinItsBounds)
{
    struct Case {
        const char* name;
        int content;
        int minWidth;
        int expected;
    };
    const Case cases[] = {
        {"narrow entries take the default minimum", 90, 180, 180},
        {"a wider entry widens the panel", 240, 180, 240},
        {"minWidth 300", 120, 300, 300},
        {"a long label stops at 360", 900, 180, 360},
        {"minWidth above 360 wins over the maximum", 500, 420, 420},
        {"minWidth above 360 with narrow entries", 100, 420, 420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velmoraMenuWidth(c.content, c.minWidth), c.expected);
    }
}

// The panel keeps a 4 px margin: at x 790 a 200 px panel would end past 796, so it moves to 800 -
// 4 - 200 = 596; a panel wider than 792 starts at 4 instead.
TEST(MenuLayout, panelStaysFourPixelsInsideTheWindow)
{
    struct Case {
        const char* name;
        QSize panel;
        QPoint position;
        QPoint expected;
    };
    const QSize window(800, 600);
    const Case cases[] = {
        {"fits where asked", {200, 100}, {100, 50}, {100, 50}},
        {"10 px from the right edge moves left", {200, 100}, {790, 50}, {596, 50}},
        {"near the bottom moves up", {200, 100}, {100, 590}, {100, 496}},
        {"left of the margin", {200, 100}, {-20, 2}, {4, 4}},
        {"wider than the window less 8 starts at the left margin", {795, 100}, {300, 50}, {4, 50}},
        {"taller than the window keeps the top margin", {200, 700}, {100, 300}, {100, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velmoraMenuOrigin(window, c.panel, c.position), c.expected);
    }
}

// Like KitWindowTest, but with an 800 by 600 window and the `ran` log.
class MenuTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        window.show();
    }

    // Destroying the window first takes any open page with it; pumping then delivers late answers
    // while `ran` and the window member still exist, before the overrides are lifted.
    void TearDown() override
    {
        window.window.reset();
        pumpEvents();
        KitTest::TearDown();
    }

    VelmoraNavigator* navigator() const { return window.navigator; }
    // Null when no page is open or the top page's view is not a menu panel, e.g. a sheet.
    VelmoraMenuPanel* openPanel() const
    {
        VelmoraRoute* top = navigator()->top();
        return top ? qobject_cast<VelmoraMenuPanel*>(top->view()) : nullptr;
    }
    // Puts a select of `config` at the top left of the window.
    template <typename T>
    VelmoraSelect<T>* placeSelect(typename VelmoraSelect<T>::Config config)
    {
        // The layout goes on home(), so only one select can be placed per test; processEvents
        // gives it its geometry.
        auto* select = new VelmoraSelect<T>(std::move(config));
        auto* layout = new QVBoxLayout(window.home());
        layout->addWidget(select, 0, Qt::AlignLeft | Qt::AlignTop);
        QApplication::processEvents();
        return select;
    }
    void clickItem(VelmoraMenuPanel* panel, int index)
    {
        // itemRect is in the panel's own coordinates, so the click lands in the middle of entry
        // `index`.
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->itemRect(index).center());
    }

    // Entries that count what runs; "Open sheet" opens a sheet.
    QList<VelmoraMenuItem> countingItems()
    {
        // Indexes used below: 0 Edit with a glyph, 1 separator, 2 disabled, 3 Delete
        // (destructive), 4 Open sheet.
        return {
            {.label = "Edit", .onSelected = [this] { ran << "Edit"; }, .icon = VelmoraGlyph::pencil},
            VelmoraMenuItem::makeSeparator(),
            {.label = "Managed elsewhere", .onSelected = [this] { ran << "note"; }, .enabled = false},
            {.label = "Delete", .onSelected = [this] { ran << "Delete"; }, .destructive = true},
            {.label = "Open sheet", .onSelected = [this] {
                 ran << "sheet";
                 showVelmoraSheet<bool>(
                     window.home(), [](VelmoraSheetHandle<bool>) { return new VelmoraSheet({"Sheet"}); },
                     [](std::optional<bool>) {});
             }},
        };
    }

    KitWindow window{QSize(800, 600)};
    QStringList ran;
};

TEST_F(MenuTest, anEmptyListShowsNothingAndCompletesAtOnce)
{
    bool done = false;
    // An empty list runs the completion synchronously and pushes no page; the coroutine form
    // returns a task already ready.
    showVelmoraMenu(window.home(), {}, {10, 10}, 180, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(navigator()->routes().isEmpty());

    QCoro::Task<> task = showVelmoraMenu(window.home(), {}, QPoint(10, 10));
    EXPECT_TRUE(task.isReady());
}

TEST_F(MenuTest, menuIsATransparentPageWithThePanelAtItsPoint)
{
    // 180 is the minimum width; an empty callback means no completion is awaited.
    showVelmoraMenu(window.home(), countingItems(), {100, 80}, 180, {});
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    VelmoraRoute* page = navigator()->top();
    EXPECT_EQ(page->accessibleName(), "Close menu");
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(100, 80));
    EXPECT_EQ(panel->width(), 180);
    // Nothing dims the window around the panel.
    EXPECT_COLOR_NEAR(probeAt(page, {20, 500}), light().content, 1);
    EXPECT_COLOR_NEAR(probeAt(panel, {2, panel->height() / 2}), QColor::fromRgba(0xFFF7F7F7), 2);

    // Colours by state: plain, disabled, destructive, then hovered.
    EXPECT_EQ(panel->itemColors(0).second, light().text);
    EXPECT_EQ(panel->itemColors(2).second, light().textTertiary);
    EXPECT_EQ(panel->itemColors(3).second, light().danger);
    QTest::mouseMove(panel, panel->itemRect(3).center());
    EXPECT_EQ(panel->highlighted(), 3);
    EXPECT_EQ(panel->itemColors(3), std::make_pair(light().accent, light().onAccent));
    EXPECT_COLOR_NEAR(probeAt(panel, panel->itemRect(3).center() + QPoint(40, 0)), light().accent, 2);
    QTest::mouseMove(panel, panel->itemRect(2).center());
    // Moving onto the disabled entry clears the highlight rather than keeping entry 3.
    EXPECT_EQ(panel->highlighted(), -1) << "a disabled entry never highlights";
}

TEST(MenuLayout, aPanelIsNeverTallerThanTheWindowOrTheScreen)
{
    // The cases fit min(window, screen when not 0) - 8, floored at 0: 820 and 800 give 792, while
    // a 5 px window gives 0.
    EXPECT_EQ(velmoraMenuMaxHeight(600, 0), 592) << "the window alone";
    EXPECT_EQ(velmoraMenuMaxHeight(820, 800), 792) << "a window taller than the screen";
    EXPECT_EQ(velmoraMenuMaxHeight(300, 1080), 292);
    EXPECT_EQ(velmoraMenuMaxHeight(5, 1080), 0);
}

TEST_F(MenuTest, aMenuTallerThanTheWindowScrollsWithinIt)
{
    QList<VelmoraMenuItem> items;
    for (int i = 0; i < 40; ++i)
        items.append({.label = QString("Entry %1").arg(i), .onSelected = [] {}});
    // 40 entries cannot fit in 300 px, so the panel is pinned at y 4 with height 292 and scrolls.
    window.resize({400, 300});
    showVelmoraMenu(window.home(), items, {50, 200}, 180, {});
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->y(), 4);
    EXPECT_EQ(panel->height(), 300 - 8) << "4 px inside the window at both ends";
    EXPECT_EQ(panel->itemRect(1).height(), panel->itemRect(0).height()) << "entries are not squeezed";
    EXPECT_TRUE(panel->scrollBar()->isVisible());
    EXPECT_EQ(panel->scrollOffset(), 0);
    // The panel must hold focus for the keyboard tests below.
    EXPECT_TRUE(panel->hasFocus()) << "the keys reach the panel";
}

// A list as long as the Channels screen's bundle menu with 500 bundles: the
// last entry is the one that matters most.
QList<VelmoraMenuItem> longList(QStringList& ran)
{
    QList<VelmoraMenuItem> items;
    for (int i = 0; i < 499; ++i) {
        const QString label = QString("Bundle %1").arg(i, 3, 10, QLatin1Char('0'));
        items.append({.label = label, .onSelected = [&ran, label] { ran << label; }});
    }
    items.append({.label = "Remove from bundle", .onSelected = [&ran] { ran << "remove"; }, .destructive = true});
    return items;
}

// Whether item `index` shows whole inside the panel's scrolled view.
bool shownWhole(VelmoraMenuPanel* panel, int index)
{
    return panel->viewport().contains(panel->itemRect(index));
}

TEST_F(MenuTest, everyOneOfFiveHundredEntriesIsReachedByTheKeys)
{
    bool done = false;
    showVelmoraMenu(window.home(), longList(ran), {100, 40}, 180, [&] { done = true; });
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->items().size(), 500);
    EXPECT_LE(panel->height(), 600 - 8);
    EXPECT_LE(panel->height(), panel->screen()->availableGeometry().height());

    for (int i = 0; i < 500; ++i) {
        // Starting from no highlight, the first Down highlights entry 0, so after i + 1 presses
        // entry i is highlighted.
        QTest::keyClick(panel, Qt::Key_Down);
        ASSERT_EQ(panel->highlighted(), i);
        ASSERT_TRUE(shownWhole(panel, i)) << "Down to " << i;
    }
    QTest::keyClick(panel, Qt::Key_Down);
    EXPECT_EQ(panel->highlighted(), 499) << "Down stops at the last entry";
    for (int i = 498; i >= 0; --i) {
        QTest::keyClick(panel, Qt::Key_Up);
        ASSERT_EQ(panel->highlighted(), i);
        ASSERT_TRUE(shownWhole(panel, i)) << "Up to " << i;
    }

    // Page Down walks the list in steps of about a view, each shown.
    int previous = panel->highlighted();
    int pages = 0;
    // The cap of 100 presses turns a stuck highlight into a failure instead of an endless loop.
    while (panel->highlighted() < 499 && pages < 100) {
        QTest::keyClick(panel, Qt::Key_PageDown);
        ++pages;
        ASSERT_GT(panel->highlighted(), previous);
        ASSERT_TRUE(shownWhole(panel, panel->highlighted()));
        previous = panel->highlighted();
    }
    EXPECT_EQ(panel->highlighted(), 499);
    EXPECT_GT(pages, 10) << "a page is about one view, not the whole list";
    QTest::keyClick(panel, Qt::Key_PageUp);
    EXPECT_LT(panel->highlighted(), 499);
    EXPECT_TRUE(shownWhole(panel, panel->highlighted()));

    QTest::keyClick(panel, Qt::Key_Home);
    EXPECT_EQ(panel->highlighted(), 0);
    EXPECT_EQ(panel->scrollOffset(), 0);
    QTest::keyClick(panel, Qt::Key_End);
    EXPECT_EQ(panel->highlighted(), 499);
    EXPECT_TRUE(shownWhole(panel, 499));

    // Return runs the highlighted last entry only after the menu completes, hence the wait.
    QTest::keyClick(panel, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(ran, QStringList{"remove"});
}

TEST_F(MenuTest, everyOneOfFiveHundredEntriesIsReachedByTheWheel)
{
    bool done = false;
    showVelmoraMenu(window.home(), longList(ran), {100, 40}, 180, [&] { done = true; });
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    QSet<int> seen;
    // Records every entry fully visible at the current scroll, so 500 seen means no wheel step
    // skipped an entry.
    auto look = [&] {
        for (int i = 0; i < 500; ++i) {
            if (shownWhole(panel, i))
                seen.insert(i);
        }
    };
    look();
    const QPoint at = panel->viewport().center();
    for (int turn = 0; turn < 2000 && !shownWhole(panel, 499); ++turn) {
        // A delta of -120 is one wheel notch downward; the loops stop at 2000 notches so a stuck
        // scroll fails instead of hanging.
        QWheelEvent wheel(at, panel->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &wheel);
        look();
    }
    EXPECT_EQ(seen.size(), 500) << "an entry was scrolled past unseen";
    // The wheel back up returns to the top.
    for (int turn = 0; turn < 2000 && panel->scrollOffset() > 0; ++turn) {
        QWheelEvent wheel(at, panel->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &wheel);
    }
    EXPECT_TRUE(shownWhole(panel, 0));

    for (int turn = 0; turn < 2000 && !shownWhole(panel, 499); ++turn) {
        QWheelEvent wheel(at, panel->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &wheel);
    }
    // The wheel alone must bring the last entry far enough into view to be clicked.
    clickItem(panel, 499);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(ran, QStringList{"remove"});
}

TEST_F(MenuTest, typedLettersMoveToTheNextEntryStartingWithThem)
{
    const QList<VelmoraMenuItem> items = {
        {.label = "Bundle alpha", .onSelected = [] {}},
        {.label = "Carriage", .onSelected = [] {}},
        {.label = "Remove (managed elsewhere)", .onSelected = [] {}, .enabled = false},
        {.label = QString::fromUtf8("\u2068Rename\u2069"), .onSelected = [] {}},
        VelmoraMenuItem::makeSeparator(),
        {.label = "remove from bundle", .onSelected = [] {}},
        {.label = "Bundle beta", .onSelected = [] {}},
    };
    struct Case {
        const char* typed;
        int expected;
    };
    // Each row starts from a fresh menu; letters of one row come quickly.
    const Case cases[] = {
        {"c", 1},
        {"r", 3},  // the disabled entry is passed over, the isolate ignored
        {"rr", 5}, // the same letter again: the next entry with it
        {"rrr", 3},
        {"bundle b", 6},
        {"BUN", 0},
        {"x", -1},
    };
    // Each case opens a fresh menu and closes it with Escape, waiting until the page is gone, so
    // typed letters never carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        showVelmoraMenu(window.home(), items, {100, 40}, 180, {});
        VelmoraMenuPanel* panel = openPanel();
        ASSERT_TRUE(panel);
        QTest::keyClicks(panel, c.typed);
        EXPECT_EQ(panel->highlighted(), c.expected);
        QTest::keyClick(panel, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return navigator()->routes().isEmpty(); }));
    }
}

TEST_F(MenuTest, labelsShareOneColumnWithAndWithoutAGlyph)
{
    showVelmoraMenu(window.home(), countingItems(), {100, 80}, 180, {});
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->items()[0].icon, VelmoraGlyph::pencil);
    // Label column: entry left + 8 px padding + 13 px glyph + 6 px gap, e.g. left + 27.
    const int column = panel->itemRect(0).left() + 8 + 13 + 6;
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(panel->textRect(i).left(), column) << "entry " << i;
    // Nothing is drawn in the glyph's place of an entry without one.
    const QRect plain = panel->itemRect(3);
    // probe renders the panel alone over white, so the glyph space of the plain Delete entry must
    // show only the panel's fill.
    for (int x = plain.left() + 8; x < column; ++x)
        EXPECT_COLOR_NEAR(probe(panel, {x, plain.center().y()}), QColor::fromRgba(0xFFF7F7F7), 2) << "x " << x;
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return navigator()->routes().isEmpty(); }));

    // Without any glyph the labels start at the entry's padding.
    showVelmoraMenu(window.home(), {{.label = "One", .onSelected = [] {}}, {.label = "Two", .onSelected = [] {}}},
                    {100, 80}, 180, {});
    panel = openPanel();
    ASSERT_TRUE(panel);
    // With no glyph in the whole menu, no glyph column is reserved.
    EXPECT_EQ(panel->textRect(1).left(), panel->itemRect(1).left() + 8);
}

TEST_F(MenuTest, separatorsAndDisabledEntriesDoNothing)
{
    showVelmoraMenu(window.home(), countingItems(), {100, 80}, 180, {});
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    // Entry 1 is the separator and 2 the disabled one; pumping lets any close they might have
    // started finish before checking.
    clickItem(panel, 1);
    clickItem(panel, 2);
    pumpEvents();
    EXPECT_EQ(openPanel(), panel) << "still open";
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(MenuTest, escapeOrAnOutsideClickClosesWithoutRunningAnything)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "outside click");
        bool done = false;
        showVelmoraMenu(window.home(), countingItems(), {100, 80}, 180, [&] { done = true; });
        ASSERT_TRUE(openPanel());
        if (escape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(navigator()->top(), Qt::LeftButton, {}, {600, 500});
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_TRUE(navigator()->routes().isEmpty());
        EXPECT_TRUE(ran.isEmpty());
    }
}

TEST_F(MenuTest, anEntryRunsOnceTheMenuIsGoneSoASheetItOpensLiesOverTheWindow)
{
    bool done = false;
    showVelmoraMenu(window.home(), countingItems(), {100, 80}, 180, [&] { done = true; });
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    // Entry 4 opens a sheet; right after the click it has not run, because entries run only once
    // the menu page is gone.
    clickItem(panel, 4);
    EXPECT_TRUE(ran.isEmpty()) << "the action waits for the page to go";
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(ran, QStringList{"sheet"});
    ASSERT_EQ(navigator()->routes().size(), 1);
    // The sheet replaced the menu instead of stacking over it.
    EXPECT_TRUE(qobject_cast<VelmoraSheet*>(navigator()->top()->view())) << "the sheet is the only page";
}

TEST_F(MenuTest, theTaskCompletesAfterTheChosenEntry)
{
    bool completed = false;
    auto run = [&]() -> QCoro::Task<> {
        // The awaitable form has no callback; the task resumes after the chosen entry has run.
        co_await showVelmoraMenu(window.home(), countingItems(), QPoint(100, 80));
        completed = true;
    };
    QCoro::Task<> task = run();
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    clickItem(panel, 3);
    ASSERT_TRUE(waitUntil([&] { return completed; }));
    EXPECT_EQ(ran, QStringList{"Delete"});
}

// A child that counts its own presses, inside a context-menu region.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    // Accepting the press keeps it from going on to the region around the child.
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

TEST_F(MenuTest, contextRegionRunsOnOpenThenShowsItsItemsAtThePointer)
{
    auto* layout = new QVBoxLayout(window.home());
    layout->setContentsMargins(50, 40, 50, 40);
    QStringList order;
    auto* region = new VelmoraContextMenuRegion({.items =
                                                     [&] {
                                                         order << "items";
                                                         return countingItems();
                                                     },
                                                 .onOpen = [&] { order << "onOpen"; }});
    auto* child = new PressCounter;
    region->setChild(child);
    layout->addWidget(region);
    QApplication::processEvents();

    // Through the window, as the platform delivers it: the press, then the
    // context-menu request that Qt derives from it.
    QTest::mouseClick(window.window->windowHandle(), Qt::RightButton, {}, child->mapTo(window.window.get(), QPoint(30, 20)));
    // onOpen runs before the items are asked for.
    EXPECT_EQ(order, (QStringList{"onOpen", "items"}));
    EXPECT_EQ(child->presses, 1) << "the child still gets the click";
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    // The panel opens at the pointer, mapped into the navigator's coordinates.
    EXPECT_EQ(panel->geometry().topLeft(), child->mapTo(navigator(), QPoint(30, 20)));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return navigator()->routes().isEmpty(); }));
    QTest::mouseClick(child, Qt::LeftButton, {}, {30, 20});
    EXPECT_TRUE(navigator()->routes().isEmpty()) << "a primary click opens nothing";
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(MenuTest, theInnermostRegionOpensItsMenu)
{
    auto* layout = new QVBoxLayout(window.home());
    auto* outer = new VelmoraContextMenuRegion(
        {.items = [] { return QList<VelmoraMenuItem>{{.label = "Column", .onSelected = [] {}}}; }});
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    // The 200 px bottom margin leaves space in body that only the outer region covers.
    bodyLayout->setContentsMargins(0, 0, 0, 200);
    auto* inner = new VelmoraContextMenuRegion(
        {.items = [] { return QList<VelmoraMenuItem>{{.label = "Card", .onSelected = [] {}}}; }});
    inner->setChild(new PressCounter);
    inner->setFixedHeight(60);
    bodyLayout->addWidget(inner);
    outer->setChild(body);
    layout->addWidget(outer);
    QApplication::processEvents();

    const struct {
        QWidget* at;
        const char* expected;
    } cases[] = {{inner, "Card"}, {body, "Column"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // height - 20 lands in that margin, below the 60 px inner region.
        const QPoint point = c.at == inner ? QPoint(10, 10) : QPoint(10, body->height() - 20);
        QTest::mouseClick(window.window->windowHandle(), Qt::RightButton, {}, c.at->mapTo(window.window.get(), point));
        VelmoraMenuPanel* panel = openPanel();
        ASSERT_TRUE(panel);
        ASSERT_EQ(panel->items().size(), 1);
        EXPECT_EQ(panel->items()[0].label, c.expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return navigator()->routes().isEmpty(); }));
    }
}

TEST_F(MenuTest, selectShowsItsValueOrPlaceholderAndChoosesThroughItsMenu)
{
    auto* layout = new QVBoxLayout(window.home());
    layout->setContentsMargins(40, 40, 40, 40);
    QList<QString> changes;
    const QList<std::pair<QString, QString>> options = {{"adm", "Administrator"}, {"ed", "Editor"}, {"view", "Viewer"}};
    auto* select = new VelmoraSelect<QString>(
        {.options = options, .value = QString("ed"), .onChanged = [&](const QString& v) { changes << v; },
         .placeholder = "Choose a role", .width = 240});
    layout->addWidget(select, 0, Qt::AlignLeft | Qt::AlignTop);
    QApplication::processEvents();
    EXPECT_EQ(select->width(), 240);
    EXPECT_EQ(select->shownText(), "Editor");
    EXPECT_EQ(select->textColor(), light().text);

    QTest::mouseClick(select, Qt::LeftButton);
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    // The menu opens 2 px below the select's bottom edge.
    EXPECT_EQ(panel->geometry().topLeft(), select->mapTo(navigator(), QPoint(0, select->height() + 2)));
    EXPECT_EQ(panel->width(), 240) << "the select's width is the menu's minimum";
    ASSERT_EQ(panel->items().size(), 3);
    EXPECT_EQ(panel->items()[0].icon, VelmoraGlyph::none);
    EXPECT_EQ(panel->items()[1].icon, VelmoraGlyph::check);
    EXPECT_EQ(panel->items()[2].label, "Viewer");
    clickItem(panel, 1);
    ASSERT_TRUE(waitUntil([&] { return !changes.isEmpty(); }));
    // Choosing the current value still reports it, and the shown text changes only when the owner
    // reconfigures the select.
    EXPECT_EQ(changes, QList<QString>{"ed"}) << "the current value is reported too";
    EXPECT_EQ(select->shownText(), "Editor") << "the owner decides";

    // A value matching no option shows the placeholder, and no entry is checked.
    select->configure({.options = options, .value = QString("other"), .onChanged = [&](const QString& v) { changes << v; },
                       .placeholder = "Choose a role", .width = 240});
    EXPECT_EQ(select->shownText(), "Choose a role");
    EXPECT_EQ(select->textColor(), light().textTertiary);
    QTest::mouseClick(select, Qt::LeftButton);
    panel = openPanel();
    ASSERT_TRUE(panel);
    for (const VelmoraMenuItem& item : panel->items())
        EXPECT_EQ(item.icon, VelmoraGlyph::none);
    clickItem(panel, 2);
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes.last(), "view");

    // Without onChanged the select is disabled; its value stays legible, at least 4.5:1 against
    // the group fill.
    select->configure({.options = options, .value = QString("adm"), .placeholder = "Choose a role", .width = 240});
    EXPECT_EQ(select->textColor(), light().textSecondary) << "a disabled select's value is greyed, not a placeholder";
    EXPECT_GE(contrastRatio(select->textColor(), light().group), 4.5);
    EXPECT_COLOR_NEAR(probe(select, {3, select->height() / 2}), light().group, 2);
    QTest::mouseClick(select, Qt::LeftButton);
    pumpEvents();
    EXPECT_TRUE(navigator()->routes().isEmpty()) << "a disabled select ignores clicks";
}

TEST_F(MenuTest, aSelectOfFiveHundredOptionsOpensAtItsValueAndReachesEveryOption)
{
    QList<std::pair<int, QString>> options;
    for (int i = 0; i < 500; ++i)
        options.append({i, QString("Bundle %1").arg(i, 3, 10, QLatin1Char('0'))});
    QList<int> changes;
    auto* select = placeSelect<int>(
        {.options = options, .value = 420, .onChanged = [&](const int& v) { changes << v; }, .width = 240});
    QTest::mouseClick(select, Qt::LeftButton);
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_LE(panel->geometry().bottom(), navigator()->height() - 4) << "inside the window";
    EXPECT_TRUE(shownWhole(panel, 420)) << "opens scrolled to the current value";
    // The checked entry's label lines up with the others.
    EXPECT_EQ(panel->textRect(420).left(), panel->textRect(0).left());

    // Typed letters match case-insensitively, and "Bundle 400" is the first label starting with
    // "bundle 4".
    QTest::keyClicks(panel, "bundle 4");
    EXPECT_EQ(panel->highlighted(), 400);
    QTest::keyClick(panel, Qt::Key_End);
    QTest::keyClick(panel, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes, QList<int>{499});
}

TEST_F(MenuTest, aSelectWiderThanTheMaximumOpensAMenuAsWideAsItself)
{
    // A 500 px width exceeds the 360 px cap, but the select's width is the minimum, and as in the
    // width table the minimum wins.
    auto* select = placeSelect<int>(
        {.options = {{1, "One"}, {2, "Two"}}, .value = 1, .onChanged = [](const int&) {}, .width = 500});
    QTest::mouseClick(select, Qt::LeftButton);
    VelmoraMenuPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 500);
}

} // namespace
} // namespace quillane::test
