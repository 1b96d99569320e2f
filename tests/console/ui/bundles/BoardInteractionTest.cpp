// The bundles board under the pointer and the keys: where a reorder drop
// lands, what a refused or conflicting renumbering shows, a reload during a
// drag, the pending bundle of a navigation, the menu commands, and the
// menus of cards and columns opened as the pointer opens them.

#include "BoardScreenFixture.h"

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/ui/admin/ScreenProbe.h"
#include "console/ui/widgets/ServerText.h"

namespace quillane::test {
namespace {

// Where the line's middle is, in window coordinates.
int lineMiddle(const QRect& line)
{
    return line.top() + line.height() / 2;
}

TEST_F(BundlesScreenTest, theInsertionLineShowsTheEdgeThatTheDropTakes)
{
    loadBoard();
    open();
    // Plan order of News: a 100, b 101, c 102, z without a number.
    const int h = cardRect("b").height();
    ASSERT_GT(h, 4);
    struct Case {
        const char* name;
        const char* moved;
        const char* target;
        int dy;
        bool after;
        QStringList sent;
    };
    // Each sent entry reads id->new number@value, where the value follows the channel's fourth
    // channelAt argument (the reload in the conflict test turns b's 2 into 7). Only channels whose
    // number changes are sent, and z, which has no number, is always given one. For example,
    // dropping a after b gives b 100 and a 101, leaves c on 102 unsent, and gives z 103.
    const Case cases[] = {
        {"upper half of a middle card: before it", "c", "b", h / 4, false, {"c->101@3", "b->102@2", "z->103@4"}},
        {"exactly half: before", "c", "b", h / 2, false, {"c->101@3", "b->102@2", "z->103@4"}},
        {"just below half: after", "a", "b", h / 2 + 1, true, {"b->100@2", "a->101@1", "z->103@4"}},
        {"the top of the column", "c", "a", 1, false, {"c->100@3", "a->101@1", "b->102@2", "z->103@4"}},
        {"the end of the column", "a", "z", h - 2, true, {"b->100@2", "c->101@3", "z->102@4", "a->103@1"}},
    };
    // Every case moves one card within News, so each drop must produce exactly one renumberBundle
    // request.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target's rect is read before the drag, and the line's position and width are checked
        // against it.
        const QRect target = cardRect(c.target);
        // The count is taken per case, so a drop that sent nothing or sent twice shows up here.
        const int before = api.count("renumberBundle");
        // With false the drag stays over the card and does not drop, so the insertion line is
        // still up to be inspected.
        EXPECT_TRUE(dragOnCard(c.target, QPointF(20, c.dy), {c.moved}, false));
        ASSERT_TRUE(line);
        EXPECT_EQ(lineColumn.data(), screen->column("news"));
        EXPECT_EQ(line->cardId, c.target);
        EXPECT_EQ(line->after, c.after);
        // An after-line is centred on the card's bottom edge and a before-line on its top edge.
        // With h 40 and dy 21 (h / 2 + 1) the middle is target.top() + 40, while dy 20 still gives
        // target.top().
        EXPECT_EQ(lineMiddle(line->line), c.after ? target.top() + target.height() : target.top());
        EXPECT_EQ(line->line.height(), VelmoraInsertionLine::thickness) << "3 past the edge on either side";
        // The line spans the card's width exactly, neither wider nor offset.
        EXPECT_EQ(line->line.left(), target.left());
        EXPECT_EQ(line->line.width(), target.width());

        // The same drag again, this time dropped.
        EXPECT_TRUE(dragOnCard(c.target, QPointF(20, c.dy), {c.moved}));
        EXPECT_FALSE(shownLine()) << "gone after the drop";
        ASSERT_EQ(api.count("renumberBundle"), before + 1);
        EXPECT_EQ(sent(), c.sent);
        // The request is answered so that no renumber is still outstanding when the next case
        // drags.
        api.next("renumberBundle").reply();
        pumpEvents();
    }
}

TEST_F(BundlesScreenTest, aRefusedDragShowsNoLineAndMovingOnMovesIt)
{
    loadBoard();
    open();
    // b's rect as laid out before the drag; the two line positions below are read against its top
    // and bottom edges.
    const QRect b = cardRect("b");
    dragOnCard("b", QPointF(20, 2), {"f"}, false);
    EXPECT_FALSE(line) << "another column's card";
    dragOnCard("b", QPointF(20, 2), {"a", "c"}, false);
    EXPECT_FALSE(line) << "two cards";

    // One drag moving from the upper to the lower half, then off the card.
    std::unique_ptr<QMimeData> mime(Codec::encode({"a"}));
    QWindow* handle = window.window->windowHandle();
    // At 2 px below b's top the pointer is in the upper half, so the line sits on b's top edge.
    QDragEnterEvent enter(onCard("b", QPointF(20, 2)), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(handle, &enter);
    ASSERT_TRUE(shownLine());
    EXPECT_EQ(lineMiddle(shownLine()->line), b.top());
    // 2 px above b's bottom puts the pointer in the lower half, and the line moves to the bottom
    // edge.
    QDragMoveEvent lower(onCard("b", QPointF(20, b.height() - 2)), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(handle, &lower);
    ASSERT_TRUE(shownLine());
    EXPECT_EQ(lineMiddle(shownLine()->line), b.top() + b.height());
    // A point inside the Unbundled column that is not on any card.
    QDragMoveEvent away(inWindow(screen->column(QString()), QPointF(100, 200)), Qt::MoveAction, mime.get(),
                        Qt::LeftButton, {});
    QApplication::sendEvent(handle, &away);
    EXPECT_FALSE(shownLine()) << "left the card";
    // The drag leaves the window without a drop, so no renumber may have been sent.
    QDragLeaveEvent leave;
    QApplication::sendEvent(handle, &leave);
    EXPECT_EQ(api.count("renumberBundle"), 0);
}

TEST_F(BundlesScreenTest, aConflictNamesTheBundleAndReloadReloadsQuietly)
{
    struct Case {
        const char* button;
        bool reloads;
        QStringList next; // what the next press sends
    };
    // Alt+Down on b moves it below c, so c takes 101, b takes 102 and z takes 103. After Reload
    // the board holds the reloaded values 8 and 7, and the second press carries them. Keep editing
    // keeps the old 3 and 2.
    const Case cases[] = {
        {"Reload", true, {"c->101@8", "b->102@7", "z->103@4"}},
        {"Keep editing", false, {"c->101@3", "b->102@2", "z->103@4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        loadBoard();
        open();
        // Baselines, so each case counts only the loads and sends it causes itself.
        const int loads = api.count("listChannels");
        const int sends = api.count("renumberBundle");
        tapCard("b");
        altKey(Qt::Key_Down);
        ASSERT_EQ(api.count("renumberBundle"), sends + 1);
        // The renumber fails with ABORTED, and the test expects the conflict dialog naming the
        // bundle.
        api.next("renumberBundle").fail(grpc::StatusCode::ABORTED, "stale");
        VelmoraDialogPanel* panel = dialog();
        ASSERT_TRUE(panel);
        EXPECT_EQ(dialogText(panel, "dialog-title"), "Changed by someone else");
        EXPECT_TRUE(dialogText(panel, "dialog-message").startsWith("A channel of " + isolate("News") + " was changed"))
            << dialogText(panel, "dialog-message").toStdString();
        pressDialogButton(panel, c.button);
        // The dialog must close before its outcome is checked.
        ASSERT_TRUE(waitUntil([&] { return !topDialog(navigator()); }));
        pumpEvents();
        // Reload loads the catalogue exactly once; Keep editing loads nothing.
        ASSERT_EQ(api.count("listChannels") - loads, c.reloads ? 1 : 0);
        if (c.reloads) {
            // Quiet: the board stays up while the catalogue loads.
            EXPECT_FALSE(store.loading());
            EXPECT_NE(screen->navBar()->config().subtitle, "Loading…");
            EXPECT_TRUE(screen->column("news")->isVisible());
            cv1::ListChannelsResponse channels;
            // The same order and numbers come back, but b and c now carry new values (7 and 8)
            // that the next request must use.
            for (const cv1::Channel& ch : {channelAt("a", 100, "news", 1), channelAt("b", 101, "news", 7),
                                           channelAt("c", 102, "news", 8), channelAt("z", 0, "news", 4)})
                *channels.add_channels() = ch;
            cv1::ListBundlesResponse bundles;
            *bundles.add_bundles() = bundleOf("news", "News", 100, 199);
            // The three lists are answered in the order they were requested. The packages list is
            // left empty.
            api.next("listChannels").reply(channels);
            api.next("listBundles").reply(bundles);
            api.next("listPackages").reply();
        }
        // The second press is made only once the screen has left its renumbering state.
        ASSERT_TRUE(waitUntil([&] { return !screen->renumbering(); }));
        // The next press steps again, from what the board holds now.
        altKey(Qt::Key_Down);
        ASSERT_EQ(api.count("renumberBundle"), sends + 2);
        EXPECT_EQ(sent(), c.next);
        api.next("renumberBundle").reply();
        pumpEvents();
        // Deleting the screen lets the next case build a fresh one through loadBoard and open.
        delete screen.data();
        pumpEvents();
    }
}

TEST_F(BundlesScreenTest, aFullClosedBundleCannotRenumber)
{
    // 100 and 101 are taken; the channel without a number has no room.
    load({channelAt("t1", 100, "tight", 1, "One"), channelAt("t2", 101, "tight", 2, "Two"),
          channelAt("t3", 0, "tight", 3, "Three")},
         {bundleOf("tight", "Tight", 100, 101)});
    open();
    // One attempt renumbers by keyboard and the other drops t2 onto the upper half of t1. Both
    // must end in the same refusal before any request is sent.
    const std::function<void()> tries[] = {
        [&] {
            tapCard("t1");
            altKey(Qt::Key_Down);
        },
        [&] { dragOnCard("t1", QPointF(20, 2), {"t2"}); },
    };
    for (const auto& attempt : tries) {
        attempt();
        VelmoraDialogPanel* panel = dialog();
        ASSERT_TRUE(panel);
        EXPECT_EQ(dialogText(panel, "dialog-title"), "Cannot renumber");
        // The range ends come from bundleOf. 100 to 101 holds two numbers, but three channels
        // would need one each.
        EXPECT_EQ(dialogText(panel, "dialog-message"), "The LCN range of Tight (100 to 101) is full.");
        EXPECT_EQ(api.count("renumberBundle"), 0);
        pressDialogButton(panel, "OK");
        // The next attempt starts only after OK has ended the renumbering.
        ASSERT_TRUE(waitUntil([&] { return !screen->renumbering(); }));
    }
}

TEST_F(BundlesScreenTest, aReloadInTheMiddleOfADragDeletesNothing)
{
    loadBoard();
    open();
    // A guarded pointer, so a rebuilt or deleted News column would compare unequal or read null
    // below.
    QPointer<BoardColumn> news = screen->column("news");
    const QRect a = cardRect("a");
    const QRect b = cardRect("b");
    // a's drag is held open across the load below; the call with false further down ends it.
    holdDrag("a", true);
    // Meanwhile a moves to Films, b is deleted and a bundle appears.
    load({channelAt("a", 301, "films", 2, "Alpha"), channelAt("c", 102, "news", 3, "Gamma"),
          channelAt("z", 0, "news", 4, "Zero"), channelAt("f", 300, "films", 1, "Film")},
         {bundleOf("films", "Films", 300, 399), bundleOf("news", "News", 100, 199),
          bundleOf("kids", "Kids", 600, 699)});
    pumpEvents();
    // While the drag lasts, the board keeps its old layout: a stays in News, b keeps its rect, and
    // Kids gets no column.
    EXPECT_EQ(screen->columnOfCard("a"), news.data());
    EXPECT_EQ(cardRect("a"), a) << "the dragged card stays where it was";
    EXPECT_EQ(cardRect("b"), b);
    EXPECT_FALSE(screen->column("kids"));
    EXPECT_EQ(screen->column("news"), news.data());

    holdDrag("a", false);
    // The board catches up once the drag is over.
    EXPECT_TRUE(waitUntil([&] {
        // An empty rect for b means its card is gone from the board.
        return cardRect("b").isEmpty() && screen->column("kids") && screen->columnOfCard("a") == screen->column("films");
    }));
}

// A desktop's drag runs its own event loop, in which the session can end and
// the screen go; the card's report that the drag is over then reaches
// nothing (the sanitized suite sees any use of the deleted screen).
TEST_F(BundlesScreenTest, aDragThatEndsAfterTheScreenWentTouchesNothing)
{
    loadBoard();
    open();
    // The card's drag report as a callable: true reports a drag begun, false a drag over.
    const auto report = dragReport("a");
    ASSERT_TRUE(report);
    report(true);
    load({channelAt("a", 301, "films", 2, "Alpha")}, {bundleOf("films", "Films", 300, 399)});
    // The catalogue changes while the drag is open, then the screen is deleted, so the end of the
    // drag is reported after the screen is gone.
    delete screen.data();
    report(false);
    pumpEvents();
    // screen is a guarded pointer and reads null once the screen is deleted.
    EXPECT_FALSE(screen);
}

TEST_F(BundlesScreenTest, aPendingBundleOpensItsSheetOnceAndAnUnknownOneNothing)
{
    struct Case {
        const char* pending;
        bool hideFirst; // the screen goes before the first frame
        QString sheet;  // empty: none opens
    };
    // news opens its edit sheet, and gone names no bundle on the board, so nothing opens. films is
    // a known bundle, but the screen is hidden before its first frame.
    const Case cases[] = {{"news", false, "Edit " + isolate("News")}, {"gone", false, ""}, {"films", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        loadBoard();
        Navigation navigation;
        // The navigation holds the pending bundle before the screen exists, so the screen finds it
        // when it is made.
        navigation.openObject(u"bundle", c.pending);
        screen = new BundlesScreen(&store, RightsSource::fixed(Permissions{cv1::ROLE_CATALOGUE}), &navigation,
                                   nullptr);
        context()->layout()->addWidget(screen);
        screen->show();
        // The pending id is taken as the screen is made, even one that opens nothing.
        EXPECT_FALSE(navigation.bundleId()) << "taken at once";
        EXPECT_FALSE(topSheet()) << "not before the first frame";
        if (c.hideFirst)
            screen->hide();
        // The first frame is processed here; a pending sheet may open only now.
        pumpEvents();
        auto* sheet = qobject_cast<VelmoraSheet*>(topSheet());
        EXPECT_EQ(sheet ? sheet->config().title : QString(), c.sheet);
        if (sheet) {
            QTest::keyClick(sheet, Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !topSheet(); }));
        }
        // Shown again, or told of another change: nothing more opens.
        screen->hide();
        screen->show();
        navigation.toggleSidebar();
        pumpEvents();
        EXPECT_FALSE(topSheet());
        // The next case builds its own screen and navigation.
        delete screen.data();
        pumpEvents();
    }
}

TEST_F(BundlesScreenTest, aBundleOpenedWhileTheScreenIsShownOpensItsSheet)
{
    loadBoard();
    Navigation navigation;
    // The screen is already shown when the bundle is opened, so the sheet comes from the
    // navigation change alone.
    open(true, &navigation);
    navigation.openObject(u"bundle", "films");
    pumpEvents();
    auto* sheet = qobject_cast<VelmoraSheet*>(topSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->config().title, "Edit " + isolate("Films"));
}

TEST_F(BundlesScreenTest, theMenuCommandsAreTheScreensWhileItIsShown)
{
    for (const bool canEdit : {true, false}) {
        SCOPED_TRACE(canEdit ? "editor" : "viewer");
        loadBoard();
        AppCommands commands;
        // ROLE_COMMERCIAL gives the viewer case, without edit rights.
        const Permissions rights = canEdit ? Permissions{cv1::ROLE_CATALOGUE} : Permissions{cv1::ROLE_COMMERCIAL};
        // No navigation is passed; the commands object is where the screen registers Cmd::newItem
        // and Cmd::refresh.
        screen = new BundlesScreen(&store, RightsSource::fixed(rights), nullptr, &commands);
        context()->layout()->addWidget(screen);
        pumpEvents();
        ASSERT_TRUE(commands.has(Cmd::newItem) && commands.has(Cmd::refresh));

        // Refresh reloads the catalogue, not quietly.
        const int loads = api.count("listChannels");
        EXPECT_TRUE(commands.run(Cmd::refresh));
        EXPECT_EQ(api.count("listChannels"), loads + 1);
        EXPECT_TRUE(store.loading());
        // The three lists are answered in order, so the load finishes before New item is tried.
        api.next("listChannels").reply();
        api.next("listBundles").reply();
        api.next("listPackages").reply();
        ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

        // New item: the new-bundle sheet, for editors only.
        EXPECT_TRUE(commands.run(Cmd::newItem));
        pumpEvents();
        auto* sheet = qobject_cast<VelmoraSheet*>(topSheet());
        EXPECT_EQ(sheet ? sheet->config().title : QString(), canEdit ? "New bundle" : "");
        if (sheet) {
            QTest::keyClick(sheet, Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !topSheet(); }));
        }

        screen->hide();
        EXPECT_FALSE(commands.has(Cmd::newItem) || commands.has(Cmd::refresh)) << "hidden";
        screen->show();
        EXPECT_TRUE(commands.has(Cmd::newItem) && commands.has(Cmd::refresh)) << "shown again";
        delete screen.data();
        // The deletion itself removes the commands, before any pending event is processed.
        EXPECT_FALSE(commands.has(Cmd::newItem) || commands.has(Cmd::refresh)) << "gone";
        pumpEvents();
    }
}

TEST_F(BundlesScreenTest, aRightClickOnABundleCardSelectsItAndOffersChangeNumber)
{
    struct Case {
        const char* name;
        bool canEdit;
        QStringList selectedBefore;
        const char* clicked;
        bool menu;
        QStringList selectedAfter;
    };
    // Ctrl-clicks build the selection first. A right-click on a card outside the selection selects
    // that card alone, while one inside it keeps the whole selection. x is a card of the Unbundled
    // column, and a viewer's cards get no menu; in both cases the selection is left as it was.
    const Case cases[] = {
        {"unselected card: selected alone first", true, {"a", "f"}, "b", true, {"b"}},
        {"one of several selected: kept", true, {"a", "b"}, "b", true, {"a", "b"}},
        {"unbundled card: no menu", true, {"a"}, "x", false, {"a"}},
        {"viewer: no menu", false, {"a"}, "b", false, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadBoard();
        open(c.canEdit);
        for (const QString& id : c.selectedBefore)
            tapCard(id, Qt::ControlModifier);
        ASSERT_EQ(screen->selection(), c.selectedBefore);
        rightClick(cardCentre(c.clicked));
        VelmoraMenuPanel* menu = openMenu(navigator());
        EXPECT_EQ(bool(menu), c.menu);
        EXPECT_EQ(screen->selection(), c.selectedAfter);
        if (menu) {
            // The card menu holds a single item, the one chosen next.
            ASSERT_EQ(menu->items().size(), 1);
            chooseMenuItem(menu, "Change number…");
            ASSERT_TRUE(waitUntil([&] { return topSheet(); }));
            auto* sheet = static_cast<VelmoraSheet*>(topSheet());
            EXPECT_EQ(sheet->config().title, "Change number");
            // The subtitle names the clicked card, b (Beta), and its bundle.
            EXPECT_EQ(sheet->config().subtitle, isolate("Beta") + " in " + isolate("News"));
            QTest::keyClick(sheet, Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !topSheet(); }));
        }
        delete screen.data();
        pumpEvents();
    }
}

TEST_F(BundlesScreenTest, theColumnMenuRenumbersInOrderAndARightClickOnAColumnOpensNothing)
{
    loadBoard();
    open();
    // The header button of the News column, found by its object name.
    auto* button = screen->findChild<QWidget*>("menu-news");
    ASSERT_TRUE(button);
    // The click is sent to the window handle at the button's centre, so it goes through the
    // window's own pointer handling.
    QTest::mouseClick(window.window->windowHandle(), Qt::LeftButton, {},
                      inWindow(button, button->rect().center()));
    VelmoraMenuPanel* menu = openMenu(navigator());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items().size(), 1);
    chooseMenuItem(menu, "Renumber in order");
    ASSERT_TRUE(waitUntil([&] { return topSheet(); }));
    EXPECT_EQ(static_cast<VelmoraSheet*>(topSheet())->config().title, "Renumber " + isolate("News") + " in order");
    QTest::keyClick(topSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !topSheet(); }));

    // Secondary clicks on a column's header, below its cards and on the
    // Unbundled column open no menu.
    BoardColumn* news = screen->column("news");
    // The points are in the News header, 20 px above the bottom of News (below its cards), and at
    // the top of the Unbundled column.
    for (const QPoint at : {inWindow(news, QPointF(40, 20)), inWindow(news, QPointF(135, news->height() - 20)),
                            inWindow(screen->column(QString()), QPointF(40, 20))}) {
        // A point outside the window would hit nothing, and the check that no menu opens would
        // prove nothing.
        ASSERT_TRUE(window.window->rect().contains(at));
        rightClick(at);
        EXPECT_FALSE(openMenu(navigator()));
        EXPECT_FALSE(topSheet());
    }
}

} // namespace
} // namespace quillane::test
