// The bundles board: its plain rules, and the real screen in a shown window
// on a fake console (BoardScreenFixture.h).

#include "BoardScreenFixture.h"

#include "console/ui/bundles/BoardRules.h"
#include "console/ui/bundles/BundleRangeRow.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/RangeRuler.h"

#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace quillane::test {
namespace {

// --- plain rules ---

TEST(BoardRules, outOfRange)
{
    // One row: a channel number, a bundle range, and whether the channel counts as outside it.
    struct Case {
        qint64 lcn;
        qint64 start;
        qint64 end;
        bool out;
    };
    // 250 lies past 199 and is out; the edges 100 and 199 are in. An end of 0 is open, so 5000 is
    // in while 99, below the start, is out. lcn 0 is never out.
    const Case cases[] = {{250, 100, 199, true}, {199, 100, 199, false}, {100, 100, 199, false},
                          {99, 100, 0, true},    {5000, 100, 0, false},  {0, 100, 199, false}};
    for (const Case& c : cases) {
        const cv1::Channel channel = channelAt("c", int(c.lcn), "b");
        EXPECT_EQ(isOutOfRange(channel, bundleOf("b", "B", int(c.start), int(c.end))), c.out)
            << c.lcn << " in " << c.start << "-" << c.end;
    }
    // A channel with no bundle is never out of range.
    EXPECT_FALSE(isOutOfRange(channelAt("c", 250, ""), std::nullopt)) << "never without a bundle";
}

TEST(BoardRules, pillAndCardName)
{
    // One selected id shows the channel's name; several show a count. A card name falls back to
    // the id when there is no display name.
    const QStringList selection{"c3", "c1", "c2"};
    EXPECT_EQ(pillText({"c1"}, "News 24"), "News 24");
    EXPECT_EQ(pillText(selection, "News 24"), "3 channels");
    EXPECT_EQ(cardName(channelAt("c7", 1, "", 1, "")), isolate("c7"));
    EXPECT_EQ(cardName(channelAt("c7", 1, "", 1, "Seven")), isolate("Seven"));
}

TEST(BoardRules, dropMark)
{
    // markFor(position, height): at 17 of 34, exactly half, the mark is before; at 18 it is after.
    EXPECT_EQ(VelmoraDropSlotBase::markFor(17, 34), VelmoraDropSlotBase::Mark::before) << "exactly half: before";
    EXPECT_EQ(VelmoraDropSlotBase::markFor(18, 34), VelmoraDropSlotBase::Mark::after);
}

TEST(BoardRules, subtitles)
{
    // A subtitle holds kind, range and price. An end of 0 reads "open", a price of 0 reads "no
    // price", 123456 centavos read ₱1,234.56, and a bundle with no kind starts with "Not set".
    cv1::Bundle base = bundleOf("b", "B", 100, 199);
    base.set_kind(cv1::BUNDLE_KIND_BASE);
    base.set_price_centavos(12900);
    EXPECT_EQ(bundleSubtitle(base), "Base  ·  LCN 100-199  ·  ₱129.00 / sub / month");
    cv1::Bundle films = bundleOf("f", "F", 500, 0);
    films.set_kind(cv1::BUNDLE_KIND_FILMS);
    EXPECT_EQ(bundleSubtitle(films), "Films  ·  LCN 500-open  ·  no price");
    cv1::Bundle addon = bundleOf("a", "A", 1, 9);
    addon.set_kind(cv1::BUNDLE_KIND_ADDON);
    addon.set_price_centavos(123456);
    EXPECT_EQ(bundleSubtitle(addon), "Add-on  ·  LCN 1-9  ·  ₱1,234.56 / sub / month");
    EXPECT_EQ(bundleSubtitle(bundleOf("n", "N", 1, 9)).left(7), "Not set");
    EXPECT_EQ(unbundledSubtitle(1), "1 channel");
    EXPECT_EQ(unbundledSubtitle(2), "2 channels");
}

// --- the screen ---

TEST_F(BundlesScreenTest, columnsCardsAndRulerFollowTheCatalogue)
{
    loadBoard();
    open();
    EXPECT_EQ(screen->navBar()->config().subtitle, "5 of 7 channels in a bundle");
    QStringList order;
    for (BoardColumn* col : screen->findChildren<BoardColumn*>())
        order << col->objectName();
    EXPECT_TRUE(order.contains("col-unbundled"));
    // Columns run by range start, and the unbundled column (empty id) comes first.
    EXPECT_LT(screen->column("news")->x(), screen->column("films")->x()) << "by start";
    EXPECT_LT(screen->column(QString())->x(), screen->column("news")->x());
    // Plan order: numbered by number, then the unnumbered.
    EXPECT_EQ(screen->column("news")->cardIds(), (QStringList{"a", "b", "c", "z"}));
    // z has no number, so it sits below c.
    EXPECT_LT(cardRect("c").y(), cardRect("z").y());
    EXPECT_LT(cardRect("a").y(), cardRect("b").y());
    EXPECT_EQ(screen->columnOfCard("x"), screen->column(QString()));
    // One ruler block per bundle, holding the numbers its channels use; news uses 100, 101 and
    // 102.
    const auto& blocks = screen->ruler()->config().blocks;
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].id, "news");
    EXPECT_EQ(blocks[0].numbers, (QList<qint64>{100, 101, 102}));
    EXPECT_EQ(screen->ruler()->config().otherNumbers, QList<qint64>{7});
    EXPECT_TRUE(find("bundle-new")->isVisible());
    EXPECT_TRUE(screen->findChild<QWidget*>("menu-news"));
    EXPECT_TRUE(screen->findChild<QWidget*>("edit-news")->isVisible());
}

TEST_F(BundlesScreenTest, tapsSelectAndTheSubtitleCounts)
{
    loadBoard();
    open();
    // A plain tap selects one card and gives focus to its column's card list. Ctrl adds a card. A
    // plain tap on a card of a larger selection narrows the selection to that card, and tapping
    // the only selected card clears it.
    tapCard("a");
    EXPECT_EQ(screen->selection(), QStringList{"a"});
    EXPECT_EQ(QApplication::focusWidget(), screen->column("news")->cardList()) << "the board's focus, on the card";
    tapCard("f", Qt::ControlModifier);
    EXPECT_EQ(screen->selection(), (QStringList{"a", "f"}));
    EXPECT_EQ(screen->navBar()->config().subtitle, "5 of 7 channels in a bundle  ·  2 selected");
    tapCard("f");
    EXPECT_EQ(screen->selection(), QStringList{"f"});
    tapCard("f");
    EXPECT_TRUE(screen->selection().isEmpty());
}

TEST_F(BundlesScreenTest, dropsReorderAssignOrDoNothing)
{
    loadBoard();
    open();
    const QRect b = cardRect("b");
    // Lower half of b: a goes after it, the line on b's bottom edge.
    EXPECT_TRUE(dragOnCard("b", QPointF(20, b.height() * 0.75), {"a"}, false));
    ASSERT_TRUE(line);
    EXPECT_EQ(lineColumn.data(), screen->column("news"));
    EXPECT_EQ(line->cardId, "b");
    EXPECT_TRUE(line->after);
    EXPECT_EQ(line->line.top() + VelmoraInsertionLine::thickness / 2, b.y() + b.height());
    EXPECT_EQ(line->line.width(), b.width());
    // The card slot takes the drag, so the column gets no highlight.
    EXPECT_FALSE(hovered) << "the slot takes it, not the column";
    dragOnCard("b", QPointF(20, b.height() * 0.75), {"a"});
    EXPECT_EQ(api.count("renumberBundle"), 1);
    // The plan also numbers the unnumbered card after the last one.
    EXPECT_EQ(sent(), (QStringList{"b->100@2", "a->101@1", "z->103@4"}));
    api.next("renumberBundle").reply();
    pumpEvents();

    const int before = api.count("renumberBundle");
    // Dropping a card on itself, or two cards of the same column on that column, shows no line and
    // sends nothing.
    dragOnCard("c", QPointF(20, 4), {"c"}); // on itself
    EXPECT_FALSE(line);
    dragOnCard("c", QPointF(20, 4), {"a", "b"}); // two of its own column
    EXPECT_FALSE(line);
    EXPECT_EQ(api.count("renumberBundle"), before);
    // No sheet opens from a drop within a column.
    EXPECT_FALSE(topSheet());

    // Upper half of a: c goes before it, the line on a's top edge.
    dragOnCard("a", QPointF(20, 3), {"c"}, false);
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->after);
    // The line is drawn on a's top edge.
    EXPECT_EQ(line->line.top() + VelmoraInsertionLine::thickness / 2, cardRect("a").y());
    dragOnCard("a", QPointF(20, 3), {"c"});
    EXPECT_EQ(api.count("renumberBundle"), before + 1);
}

TEST_F(BundlesScreenTest, aCardOnAnotherColumnOpensTheAssignSheetAndAMixEmptiesTheSelection)
{
    loadBoard();
    open();
    tapCard("x");
    tapCard("a", Qt::ControlModifier);
    // The selection mixes x (unbundled) with a (news). Over card f in films the payload falls
    // through to the column, which gets a 2-pixel border and no line.
    EXPECT_TRUE(dragOnCard("f", QPointF(20, 10), dragPayload("a", screen->selection()), false));
    EXPECT_EQ(hovered.data(), screen->column("films")) << "falls through to the column";
    EXPECT_EQ(hovered->borderWidth(), 2);
    EXPECT_FALSE(line);
    // Dropping on another column opens the assign sheet instead of renumbering.
    dragOnCard("f", QPointF(20, 10), dragPayload("a", screen->selection()));
    ASSERT_TRUE(topSheet());
    // Cancels by button when the sheet has one, otherwise by Escape. Either way the selection
    // empties afterwards.
    find<VelmoraButton>("assign-cancel") ? click("assign-cancel") : (void)QTest::keyClick(topSheet(), Qt::Key_Escape);
    pumpEvents();
    EXPECT_TRUE(screen->selection().isEmpty());
}

TEST_F(BundlesScreenTest, viewersAndForeignPayloadsGetNoHighlightAndNothing)
{
    loadBoard();
    // The viewer case: no new-bundle button, hidden menus, and drags are refused.
    open(false);
    EXPECT_FALSE(find("bundle-new")->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget*>("menu-news")->isVisible());
    // The drag is not accepted, and it leaves no highlight and opens no sheet.
    EXPECT_FALSE(drag(screen->column("sport"), QPointF(100, 200), {"a"}));
    EXPECT_FALSE(hovered);
    EXPECT_FALSE(topSheet());
    screen->deleteLater();
    pumpEvents();

    open(true);
    // Plain text is not the board's encoding, so the column ignores it.
    QMimeData foreign;
    foreign.setText("a");
    QDragEnterEvent enter(inWindow(screen->column("sport"), QPointF(100, 200)), Qt::MoveAction, &foreign,
                          Qt::LeftButton, {});
    QApplication::sendEvent(window.window->windowHandle(), &enter);
    EXPECT_FALSE(screen->column("sport")->dragHover());
}

TEST_F(BundlesScreenTest, altArrowsStepOneCardAtATime)
{
    loadBoard();
    open();
    // Alt+Down with nothing selected does nothing. The next steps show that two selected cards, an
    // unbundled card, or a card already first also do nothing.
    altKey(Qt::Key_Down);
    tapCard("a");
    tapCard("b", Qt::ControlModifier);
    altKey(Qt::Key_Down);
    EXPECT_EQ(api.count("renumberBundle"), 0) << "two selected";
    tapCard("y");
    altKey(Qt::Key_Down);
    EXPECT_EQ(api.count("renumberBundle"), 0) << "unbundled";
    tapCard("a");
    altKey(Qt::Key_Up);
    EXPECT_EQ(api.count("renumberBundle"), 0) << "first place";
    // The second plain tap leaves b alone selected. Moving b down gives a,c,b,z: c becomes 101, b
    // 102, z 103, and a at 100 is not sent.
    tapCard("a");
    tapCard("b");
    altKey(Qt::Key_Down);
    ASSERT_EQ(api.count("renumberBundle"), 1);
    EXPECT_EQ(sent(), (QStringList{"c->101@3", "b->102@2", "z->103@4"}));
    // Further Alt+Down presses while the renumbering runs are dropped, not queued.
    altKey(Qt::Key_Down, true);
    altKey(Qt::Key_Down, true);
    EXPECT_EQ(api.count("renumberBundle"), 1) << "repeats while one runs send nothing";
    // The reply's channels carry new versions, and the store takes them.
    cv1::RenumberBundleResponse reply;
    *reply.add_channels() = channelAt("c", 101, "news", 4, "Gamma");
    *reply.add_channels() = channelAt("b", 102, "news", 3, "Beta");
    api.next("renumberBundle").reply(reply);
    pumpEvents();
    EXPECT_FALSE(screen->renumbering());
    // The next step reads b's new version 3 from the store: b->103@3.
    altKey(Qt::Key_Down, true);
    ASSERT_EQ(api.count("renumberBundle"), 2);
    EXPECT_TRUE(sent().contains("b->103@3")) << "from the updated store";
}

TEST_F(BundlesScreenTest, altUpInARangeRowFieldStepsNothing)
{
    loadBoard();
    open();
    tapCard("b");
    // With focus in a range-row field, Alt+Up belongs to the field, and the selected card is not
    // stepped.
    QLineEdit* start = editor("range-start-news");
    ASSERT_TRUE(start);
    start->setFocus();
    altKey(Qt::Key_Up);
    EXPECT_EQ(api.count("renumberBundle"), 0);
}

TEST_F(BundlesScreenTest, aRulerClickScrollsToTheBundleOrTheEnd)
{
    loadBoard();
    open();
    screen->jumpTo("sport");
    pumpEvents();
    QScrollBar* bar = screen->boardScroll()->horizontalScrollBar();
    // The jump scrolls three jump steps, clamped to the bar's maximum.
    EXPECT_EQ(bar->value(), std::min(3 * BundlesScreen::jumpStep, bar->maximum()));
    // An unknown id is called with no expectation; the test only needs it to return.
    screen->jumpTo("gone");
}

TEST_F(BundlesScreenTest, aReloadKeepsTheWidgets)
{
    loadBoard();
    open();
    // A QPointer shows whether the reload replaced the column or kept it.
    QPointer<BoardColumn> news = screen->column("news");
    type("range-start-news", "120");
    loadBoard();
    pumpEvents();
    EXPECT_EQ(screen->column("news"), news.data());
    EXPECT_TRUE(news->hasCard("a"));
    EXPECT_EQ(text("range-start-news"), "120") << "typing survives";
}

// --- columns made as they come into view, cards painted ---

// Records what every widget paints, by class, in its window's coordinates,
// until cleared.
class PaintRecorder : public QObject {
public:
    // Filtering on qApp sees the paint events of every widget, and only while the recorder exists.
    PaintRecorder() { qApp->installEventFilter(this); }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }

    QHash<QString, QRegion> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // Regions are moved into window coordinates so that paints of different widgets can be
            // compared with one area.
            painted[widget->metaObject()->className()] +=
                static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(widget->window(), QPoint()));
        }
        // Returning false lets every paint go on as usual.
        return false;
    }
};

TEST_F(BoardInViewTest, columnsAreMadeAsTheyComeIntoViewAndTheWidthIsKept)
{
    loadManyBundles();
    open();
    // 41 columns, the unbundled one and b00 to b39, each one jump step wide, plus padding.
    EXPECT_EQ(screen->board()->minimumWidth(), BundlesScreen::boardPadding + 41 * BundlesScreen::jumpStep)
        << "room for every column";
    EXPECT_LE(screen->madeColumns(), 6) << "the columns in view and one beyond";
    // Every made column except the unbundled one has a range row.
    EXPECT_EQ(screen->findChildren<BundleRangeRow*>().size(), screen->madeColumns() - 1);

    screen->jumpTo("b30");
    pumpEvents();
    QScrollBar* bar = screen->boardScroll()->horizontalScrollBar();
    // b30 is column 31, so the bar scrolls 31 steps and b30's left side meets the padding.
    EXPECT_EQ(bar->value(), 31 * BundlesScreen::jumpStep);
    BoardColumn* b30 = screen->column("b30");
    EXPECT_EQ(b30->x() - bar->value(), BundlesScreen::boardPadding) << "at the left edge";
    EXPECT_EQ(b30->cardIds(), (QStringList{"b30-0", "b30-1"}));
    EXPECT_LE(screen->madeColumns(), 12) << "the columns passed on the way are not made";
    QHash<QString, bool> live;
    for (BundleRangeRow* row : screen->findChildren<BundleRangeRow*>())
        live.insert(qs(row->config().bundle.id()), row->isLive());
    // The default of true makes a missing b00 row fail too.
    EXPECT_EQ(live.value("b00", true), false) << "out of view";
    EXPECT_EQ(live.value("b30"), true);
    EXPECT_EQ(live.value("b31"), true);
}

// A made column draws its own box; columns not made yet (passed by a jump)
// show the board's placeholder box.
TEST_F(BoardInViewTest, theBoardDrawsPlaceholdersOnlyWhereNoColumnIsMade)
{
    loadManyBundles();
    open();
    BundlesBoard* board = screen->board();
    // RenderFlags() without DrawChildren paints the board alone, with none of its columns.
    QImage alone(board->size(), QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::transparent);
    board->render(&alone, QPoint(), QRegion(), QWidget::RenderFlags()); // without the columns
    const QColor group = VelmoraTheme::of(board).group;
    const QColor background = board->palette().color(board->backgroundRole());
    // The two colours must differ, or a placeholder could not be told from the background.
    ASSERT_NE(group, background);
    const struct {
        qsizetype index;
        const char* column;
        bool made;
    } cases[] = {{1, "col-b00", true}, {20, "col-b19", false}, {40, "col-b39", false}};
    for (const auto& c : cases) {
        ASSERT_EQ(screen->findChild<BoardColumn*>(c.column) != nullptr, c.made) << c.column;
        EXPECT_EQ(alone.pixelColor(board->columnRect(c.index).center()), c.made ? background : group) << c.column;
    }
}

TEST_F(BoardInViewTest, aRangeRowOutOfViewCatchesUpWhenItComesBack)
{
    loadManyBundles();
    open();
    EXPECT_EQ(capacity("b00"), "2 used of 100");
    screen->jumpTo("b30");
    pumpEvents();
    // Adds a third channel to b00 while its row is out of view.
    loadManyBundles("extra"); // a third channel in b00
    pumpEvents();
    EXPECT_EQ(capacity("b00"), "2 used of 100") << "out of view, nothing evaluated";
    EXPECT_EQ(capacity("b30"), "2 used of 100");
    screen->jumpTo("b00");
    pumpEvents();
    // Coming back into view, the row and the column catch up with the store.
    EXPECT_EQ(capacity("b00"), "3 used of 100");
    EXPECT_EQ(screen->column("b00")->cardIds(), (QStringList{"b00-0", "b00-1", "extra"}));
}

TEST_F(BoardInViewTest, aCardIsFoundInItsColumnWhetherMadeOrNot)
{
    loadManyBundles();
    open();
    ASSERT_FALSE(screen->findChild<BoardColumn*>("col-b20"));
    // Asking for a card makes its column on demand, even out of view.
    BoardColumn* b20 = screen->columnOfCard("b20-1");
    ASSERT_TRUE(b20) << "a column out of view is made for its card";
    EXPECT_EQ(b20->objectName(), "col-b20");
    EXPECT_EQ(b20->cardIds(), (QStringList{"b20-0", "b20-1"}));

    // b00 was made and is now out of view; one of its cards moves to b30.
    screen->jumpTo("b30");
    pumpEvents();
    // The store's channels are copied; b00-0 moves to b30 at 3150 and everything is loaded again.
    std::vector<cv1::Channel> channels(store.channels()->begin(), store.channels()->end());
    for (cv1::Channel& channel : channels) {
        if (channel.id() == "b00-0") {
            channel.set_bundle_id("b30");
            channel.set_lcn(3150);
        }
    }
    load(channels, std::vector<cv1::Bundle>(store.bundles()->begin(), store.bundles()->end()));
    pumpEvents();
    // The answer comes from the current catalogue, not from the b00 column that was made earlier.
    EXPECT_EQ(screen->columnOfCard("b00-0"), screen->column("b30")) << "not the column left out of view";
    EXPECT_EQ(screen->column("b00")->cardIds(), QStringList{"b00-1"});
}

TEST_F(BundlesScreenTest, aDragRepaintsOnlyTheLineAndTheBordersThatChange)
{
    loadBoard();
    open();
    BoardColumn* news = screen->column("news");
    BoardColumn* films = screen->column("films");
    // The board's own encoding of card a, so the columns accept it.
    std::unique_ptr<QMimeData> mime(Codec::encode({"a"}));
    QWindow* handle = window.window->windowHandle();
    const auto move = [&](QPoint at) {
        QDragMoveEvent event(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(handle, &event);
        pumpEvents();
    };
    const QPoint upperC = onCard("c", QPointF(20, 4));
    QDragEnterEvent enter(upperC, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(handle, &enter);
    move(upperC);
    ASSERT_TRUE(news->insertion());
    const QRect lineAtC = news->insertion()->line;

    PaintRecorder recorder;
    // The lower half of b and the upper half of c share an edge, so the line does not move and
    // nothing repaints.
    move(onCard("b", QPointF(20, 30))); // lower half of b: the same edge as upper c
    EXPECT_TRUE(recorder.painted.isEmpty()) << "the line stays where it is";

    move(onCard("z", QPointF(20, 30)));
    ASSERT_TRUE(news->insertion());
    const QRect lineAtZ = news->insertion()->line;
    const QPoint column = news->mapTo(news->window(), QPoint());
    // Every paint must lie within the line's old and new places.
    const QRegion lines = (QRegion(lineAtC) + QRegion(lineAtZ)).translated(column);
    ASSERT_FALSE(recorder.painted.isEmpty());
    for (auto it = recorder.painted.cbegin(); it != recorder.painted.cend(); ++it)
        EXPECT_TRUE((it.value() - lines).isEmpty()) << it.key().toStdString() << " painted beyond the line's two places";

    recorder.painted.clear();
    move(onCard("f", QPointF(20, 10))); // another column: its border, and the line goes
    EXPECT_FALSE(news->insertion());
    EXPECT_TRUE(films->dragHover());
    const QRect ring = films->rect();
    // The old line's area and a 12-pixel ring inside films' border are the only parts allowed to
    // repaint.
    const QRegion allowed = QRegion(lineAtZ).translated(column)
                            + (QRegion(ring) - QRegion(ring.adjusted(12, 12, -12, -12)))
                                  .translated(films->mapTo(films->window(), QPoint()));
    ASSERT_FALSE(recorder.painted.isEmpty());
    for (auto it = recorder.painted.cbegin(); it != recorder.painted.cend(); ++it)
        EXPECT_TRUE((it.value() - allowed).isEmpty()) << it.key().toStdString() << " painted beyond the line and the border";
    // The drag leaves the window, so no hover stays set on the board.
    QDragLeaveEvent leave;
    QApplication::sendEvent(handle, &leave);
}

TEST_F(BundlesScreenTest, aChangeDrawsAgainOnlyTheCardsAndThePlanThatLookDifferent)
{
    // Reloads a catalogue with a and c in news and f in films; only the film's name and news' end
    // change.
    const auto catalogue = [this](const char* filmName, int newsEnd) {
        load({channelAt("a", 100, "news", 1, "Alpha"), channelAt("c", 102, "news", 3, "Gamma"),
              channelAt("f", 300, "films", 1, filmName)},
             {bundleOf("films", "Films", 300, 399), bundleOf("news", "News", 100, newsEnd)});
        pumpEvents();
    };
    catalogue("Film", 199);
    open();
    const auto cardsOf = [this](const QString& bundleId) {
        QWidget* viewport = screen->column(bundleId)->cardScroll()->viewport();
        return QRect(viewport->mapTo(viewport->window(), QPoint()), viewport->size());
    };
    struct Case {
        const char* name;
        const char* filmName;
        int newsEnd;
        bool newsDrawn;
        bool filmsDrawn;
        bool rulerDrawn;
    };
    // The cases run in turn, each over the last. A rename repaints only films' cards, the same
    // data repaints nothing, and an end of 101 leaves c at 102 outside, so news' cards and the
    // ruler repaint.
    const Case cases[] = {
        {"a film renamed", "Film 2", 199, false, true, false},
        {"nothing changed", "Film 2", 199, false, false, false},
        {"news' range narrowed: c is out of it", "Film 2", 101, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintRecorder recorder;
        catalogue(c.filmName, c.newsEnd);
        const QRegion cards = recorder.painted.value("quillane::BoardCardList");
        EXPECT_EQ(cards.intersects(cardsOf("news")), c.newsDrawn);
        EXPECT_EQ(cards.intersects(cardsOf("films")), c.filmsDrawn);
        EXPECT_EQ(recorder.painted.contains("quillane::VelmoraRangeRuler"), c.rulerDrawn);
    }
    // After the last case c's 102 is out of news' range, 100–101.
    EXPECT_TRUE(isOutOfRange(102, screen->column("news")->config().bundle));
}

} // namespace
} // namespace quillane::test
