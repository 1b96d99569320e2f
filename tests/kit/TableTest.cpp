/*
 * Drives a real VelmoraTable<Record> of 200 records inside a KeyCatcher in a KitWindow, with mouse
 * and key events sent through Qt Test. The fixture acts as the owning screen: it stores each
 * reported selection and configures the table again from config(), which reads that stored
 * selection back in. Keys the table does not use go on to the KeyCatcher, where tests can see
 * them. The tests check selection, focus, scrolling, sorting, fills, painting limits, menus,
 * double-click timing, font changes and how marks are placed in a narrow cell.
 */
#include "KitTestSupport.h"

#include "kit/Table.h"

#include "support/Wait.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillane {
// Lets gtest print a sort state as the column followed by its direction.
inline void PrintTo(const VelmoraSortState& s, std::ostream* os)
{
    *os << s.column.toStdString() << (s.ascending ? " ascending" : " descending");
}
} // namespace quillane

namespace quillane::test {
namespace {

struct Record {
    int id = 0;
    QString name;
};

// Counts the keys that reach it from the table inside.
class KeyCatcher : public QWidget {
public:
    // Every key that reaches this widget, in arrival order, modifier presses included.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

class TableTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        parent = new KeyCatcher;
        parent->setFocusPolicy(Qt::ClickFocus);
        auto* outer = new QVBoxLayout(window.home());
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(parent);
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(10, 10, 10, 10);
        // Names are zero-padded to three digits ("Channel 007"), so sorting by name gives the same
        // order as sorting by id.
        for (int i = 0; i < 200; ++i)
            records.append({i, QString("Channel %1").arg(i, 3, 10, QChar('0'))});
        table = new VelmoraTable<Record>(config());
        layout->addWidget(table);
        window.show();
    }

    void TearDown() override
    {
        // Destroys the window and the table inside it, then processes pending events, before the
        // base teardown runs.
        window.window.reset();
        pumpEvents();
        KitTest::TearDown();
    }

    // The owner: keeps the selection and configures the table again, as a
    // screen does.
    VelmoraTable<Record>::Config config()
    {
        VelmoraTable<Record>::Config c;
        c.columns = {
            {.id = "id", .label = "Row", .cell = [](const Record& r) { return VelmoraCell(QString::number(r.id)); },
             .sortKey = [](const Record& r) { return VelmoraSortKey(qint64(r.id)); }, .width = 60,
             .align = VelmoraAlign::end},
            {.id = "name", .label = "Name", .cell = [](const Record& r) { return VelmoraCell(r.name); },
             .sortKey = [](const Record& r) { return VelmoraSortKey(r.name); }, .flex = 2},
            {.id = "state", .label = "State",
             .cell = [](const Record& r) {
                 // Rows whose id is a multiple of 3 are Disabled. This column has no sortKey, and
                 // the header tests treat it as unsortable.
                 return VelmoraCell(r.id % 3 ? "Active" : "Disabled", r.id % 3 ? VelmoraTone::success : VelmoraTone::danger);
             },
             .width = 90},
        };
        c.rows = records;
        c.rowKey = [](const Record& r) { return QString::number(r.id); };
        c.selection = selection;
        // Each report sets the stored selection and then reconfigures the table, so the table gets
        // back what it reported.
        c.onSelectionChanged = [this](const VelmoraKeySet& next) {
            selection = next;
            ++reports;
            table->configure(config());
        };
        c.rowMenu = [this](const Record& r, const VelmoraKeySet& keys) {
            menuFor = r.id;
            menuKeys = keys;
            return QList<VelmoraMenuItem>{{.label = "Copy id", .onSelected = [] {}}};
        };
        c.onOpen = open;
        c.initialSortColumn = "id";
        c.multiSelect = multi;
        c.emptyText = "No channel matches the filters";
        return c;
    }

    void clickRow(const QString& key, Qt::KeyboardModifiers mods = {})
    {
        // rowRect is in table coordinates; subtracting the viewport's position gives the point
        // inside the viewport. A failed assertion returns only from this helper.
        const QRect r = table->rowRect(key);
        ASSERT_TRUE(table->viewport()->rect().intersects(r.translated(-table->viewport()->pos()))) << "row in view";
        QTest::mouseClick(table->viewport(), Qt::LeftButton, mods, r.center() - table->viewport()->pos());
    }

    // Sent to whichever widget has focus, so keys reach the table only while it holds focus.
    void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods); }

    bool rowInView(const QString& key) const
    {
        const QRect r = table->rowRect(key);
        const QRect vp = table->viewport()->geometry();
        // True only when the whole row is inside the viewport, top and bottom.
        return r.top() >= vp.top() && r.bottom() <= vp.bottom();
    }

    KitWindow window{QSize(500, 360)};
    KeyCatcher* parent = nullptr;
    VelmoraTable<Record>* table = nullptr;
    QList<Record> records;
    VelmoraKeySet selection;
    bool multi = true;
    int reports = 0;
    int menuFor = -1;
    VelmoraKeySet menuKeys;
    std::function<void(const Record&)> open;
};

TEST_F(TableTest, clicksWithAndWithoutModifiersReportTheSelection)
{
    EXPECT_FALSE(table->hasFocus()) << "never takes the focus by itself";
    clickRow("3");
    EXPECT_EQ(selection, VelmoraKeySet{"3"});
    EXPECT_TRUE(table->hasFocus()) << "a row click takes the focus";
    clickRow("6", Qt::ShiftModifier);
    // Shift from anchor 3 to 6 selects 3 to 6. Control on 4 removes it, and Meta on 1 appends 1 at
    // the end.
    EXPECT_EQ(selection.keys(), (QStringList{"3", "4", "5", "6"}));
    clickRow("4", Qt::ControlModifier);
    EXPECT_EQ(selection.keys(), (QStringList{"3", "5", "6"}));
    clickRow("1", Qt::MetaModifier);
    EXPECT_EQ(selection.keys(), (QStringList{"3", "5", "6", "1"})) << "Meta acts as Control; a toggle appends";
}

TEST_F(TableTest, keysMoveTheCursorAndScrollItIntoView)
{
    clickRow("2");
    key(Qt::Key_Down);
    EXPECT_EQ(selection, VelmoraKeySet{"3"});
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection.keys(), (QStringList{"3", "4"}));
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_PageDown);
    // Starting from cursor 4, three Page Downs land on row 34.
    EXPECT_EQ(selection, VelmoraKeySet{"34"});
    EXPECT_GT(table->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(rowInView("34")) << "Page Down scrolls the row into view";
    key(Qt::Key_End);
    EXPECT_EQ(selection, VelmoraKeySet{"199"});
    EXPECT_TRUE(rowInView("199"));
    EXPECT_EQ(table->verticalScrollBar()->value(), table->verticalScrollBar()->maximum());
    key(Qt::Key_Home);
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selection.size(), 200);
    EXPECT_EQ(selection.keys().first(), "0");
    EXPECT_EQ(selection.keys().last(), "199");
    // Shift and Control presses reach the parent on their own, so they are removed before checking
    // that nothing else did.
    parent->keys.removeIf([](int k) { return k == Qt::Key_Shift || k == Qt::Key_Control; });
    EXPECT_TRUE(parent->keys.isEmpty()) << "modifier presses alone go on, nothing else";

    const int before = reports;
    key(Qt::Key_X);
    EXPECT_EQ(parent->keys, QList<int>{Qt::Key_X}) << "an unused key reaches the parent";
    EXPECT_EQ(reports, before);
}

TEST_F(TableTest, headerClicksSortWithoutTakingTheFocus)
{
    auto clickHeader = [&](const QString& id) {
        const QPoint at = table->headerRect(id).center();
        QWidget* header = table->childAt(at);
        ASSERT_TRUE(header);
        QTest::mouseClick(header, Qt::LeftButton, {}, header->mapFrom(table, at));
    };
    EXPECT_EQ(table->shownKeys().first(), "0");
    // The initial sort is id ascending, so a click on that header flips it to descending and row
    // 199 comes first.
    clickHeader("id");
    EXPECT_EQ(table->shownKeys().first(), "199") << "the sort column flips";
    EXPECT_FALSE(table->hasFocus());
    clickHeader("name");
    EXPECT_EQ(table->sortState(), (VelmoraSortState{"name", true}));
    EXPECT_EQ(table->shownKeys().first(), "0");
    clickHeader("state");
    EXPECT_EQ(table->sortState(), (VelmoraSortState{"name", true})) << "an unsortable column changes nothing";

    // A new configure keeps the order the user chose.
    table->configure(config());
    EXPECT_EQ(table->sortState(), (VelmoraSortState{"name", true}));
}

// An owner may set the selection alone when nothing else changed (a screen
// of thousands of rows does): the table then acts on it as after a
// configure, and its order and scroll stay.
TEST_F(TableTest, aSelectionSetAloneActsAsAfterAConfigure)
{
    VelmoraTable<Record>::Config owner = config();
    owner.onSelectionChanged = [this](const VelmoraKeySet& next) {
        selection = next;
        table->setSelection(next);
    };
    table->configure(owner);
    // Sorted descending, Shift from 198 to 196 selects 198, 197, 196 in shown order, and Control
    // appends 193.
    table->clickHeader("id");
    ASSERT_EQ(table->shownKeys().first(), "199");
    clickRow("198");
    clickRow("196", Qt::ShiftModifier);
    clickRow("193", Qt::ControlModifier);
    EXPECT_EQ(selection.keys(), (QStringList{"198", "197", "196", "193"}));
    EXPECT_EQ(table->shownKeys().first(), "199") << "the order stays";
    const QColor selected = VelmoraTheme::of(table).selection;
    EXPECT_EQ(table->rowFill(table->core().position("193")), selected);
    EXPECT_NE(table->rowFill(table->core().position("195")), selected);

    key(Qt::Key_End);
    const int scrolled = table->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // The owner's set replaces the old selection while the scroll position stays. End in
    // descending order shows the rows near 0, so row 1 can still be clicked.
    table->setSelection(VelmoraKeySet{"3", "5"});
    EXPECT_EQ(table->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(table->config().selection, (VelmoraKeySet{"3", "5"}));
    EXPECT_EQ(table->rowFill(table->core().position("5")), selected);
    EXPECT_NE(table->rowFill(table->core().position("0")), selected) << "the row selected before";
    clickRow("1", Qt::ControlModifier);
    EXPECT_EQ(selection.keys(), (QStringList{"3", "5", "1"})) << "a toggle adds to the selection set";
}

TEST_F(TableTest, headerShowsTheHandOnlyOverSortableColumns)
{
    QWidget* header = table->childAt(table->headerRect("name").center());
    ASSERT_TRUE(header);
    QTest::mouseMove(header, header->mapFrom(table, table->headerRect("name").center()));
    EXPECT_EQ(header->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(header, header->mapFrom(table, table->headerRect("state").center()));
    EXPECT_EQ(header->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TableTest, selectedRowsFillWithTheSelectionWhileFocusedAndInactiveOtherwise)
{
    clickRow("1");
    // The id column's text sits at the far end of the cell, so 20 px in lands on the fill and not
    // on text.
    const QPoint inRow = table->rowRect("1").topLeft() + QPoint(20, 3); // the id column: cell text is at the end
    ASSERT_TRUE(table->hasFocus());
    EXPECT_COLOR_NEAR(probeAt(table, inRow), onTop(light().content, light().selection), 3);
    parent->setFocus();
    EXPECT_COLOR_NEAR(probeAt(table, inRow), onTop(light().content, light().selectionInactive), 3);
    // Stripes on odd rows, nothing on even ones.
    EXPECT_COLOR_NEAR(probeAt(table, table->rowRect("3").topLeft() + QPoint(20, 3)),
                      onTop(light().content, alphaScaled(light().hover, 0.4)), 2);
    EXPECT_COLOR_NEAR(probeAt(table, table->rowRect("2").topLeft() + QPoint(20, 3)), light().content, 2);
}

TEST_F(TableTest, onlyRowsInViewArePainted)
{
    (void)table->grab();
    // The bound allows the viewport height divided by 28, plus two rows.
    const int visible = table->viewport()->height() / 28 + 2;
    EXPECT_GT(table->lastPaintedRows(), 0);
    EXPECT_LE(table->lastPaintedRows(), visible);
}

TEST_F(TableTest, aSecondaryClickSelectsAnUnselectedRowAndOpensItsMenu)
{
    auto rightClick = [&](const QString& key) {
        const QPoint at = table->rowRect(key).center();
        // The click is sent to the window handle at the row's point mapped into window
        // coordinates.
        QTest::mouseClick(window.window->windowHandle(), Qt::RightButton, {}, table->mapTo(window.window.get(), at));
    };
    clickRow("2");
    clickRow("4", Qt::ShiftModifier);
    rightClick("3");
    EXPECT_EQ(menuFor, 3);
    EXPECT_EQ(menuKeys.keys(), (QStringList{"2", "3", "4"})) << "a selected row acts on the selection";
    ASSERT_TRUE(window.navigator->top());
    window.navigator->top()->close();
    // The menu opens as a route on the navigator. It must be gone before the next right click so
    // that the check at the end sees the new menu.
    ASSERT_TRUE(waitUntil([&] { return window.navigator->routes().isEmpty(); }));

    rightClick("6");
    EXPECT_EQ(selection, VelmoraKeySet{"6"});
    EXPECT_EQ(menuKeys, VelmoraKeySet{"6"});
    EXPECT_TRUE(window.navigator->top());
}

TEST_F(TableTest, anEmptyTableShowsItsTextAndLeavesKeysAlone)
{
    records.clear();
    table->configure(config());
    table->setFocus();
    key(Qt::Key_Down);
    EXPECT_EQ(parent->keys, QList<int>{Qt::Key_Down});
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(table->rowRect("0").isEmpty());
}

TEST_F(TableTest, doubleClickUsesTheTablesOwnInterval)
{
    qint64 now = 10'000;
    // The table reads time from this clock, so the click at 10000 and the double click at 10300
    // are 300 ms apart on the table's own count.
    table->setClock([&] { return now; });
    QList<int> opened;
    open = [&](const Record& r) { opened << r.id; };
    table->configure(config());
    clickRow("5");
    now += 300;
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->rowRect("5").center() - table->viewport()->pos());
    EXPECT_EQ(opened, QList<int>{5}) << "Qt's double-click event counts as the second press";
}

// The table keeps what it measured of its texts only while the font stays:
// after the application's font changes, its rows (cut to a narrow column)
// paint as those of a table made in the new font.
TEST_F(TableTest, rowsPaintedAfterAFontChangeMatchATableMadeInThatFont)
{
    // The narrow window cuts the names, so the first grab measures and cuts them in the first
    // font.
    window.resize(QSize(230, 360));
    pumpEvents();
    (void)table->grab(); // measured and cut in the first font
    const QFont first = QApplication::font();
    QFont wide(QStringLiteral("DejaVu Sans Mono"));
    wide.setPixelSize(13);
    ASSERT_NE(QFontMetrics(wide).horizontalAdvance("Channel 000"), QFontMetrics(first).horizontalAdvance("Channel 000"));
    // The destructor puts the first font back when the test ends, including when a later assertion
    // returns early.
    const struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{first};
    QApplication::setFont(wide);
    pumpEvents();
    const QImage repainted = table->grab().toImage();

    auto* made = new VelmoraTable<Record>(config());
    // replaceWidget hands back the layout item that held the old table; both that item and the old
    // table are deleted here.
    delete parent->layout()->replaceWidget(table, made);
    delete table;
    table = made;
    pumpEvents();
    EXPECT_EQ(repainted, made->grab().toImage());
}

// A cell narrower than its marks: each mark fits whole or ends in "…",
// a badge that does not fit becomes "…", and nothing follows a cut mark.
TEST_F(TableTest, marksThatOutgrowTheirCellEndInAnEllipsis)
{
    const QFontMetrics metrics(QApplication::font());
    const QList<VelmoraCellMark> marks{{"(felix)"}, {"Keldrin", VelmoraTone::accent}, {"Local sign-in off"}};
    const int name = metrics.horizontalAdvance("(felix)");
    const int badge = 60;
    const int local = metrics.horizontalAdvance("Local sign-in off");
    const QList<int> widths{name, badge, local};
    const int gap = 8;
    const int x = 100;
    // The first mark starts at x + gap, and each later mark starts one gap after the mark before
    // it.
    const int afterBadge = x + gap + name + gap + badge;
    const int ellipsis = metrics.horizontalAdvance(QChar(0x2026));
    const struct {
        const char* what;
        int right;
        QStringList whole;    // drawn whole, in order
        const char* cutStart; // then one cut mark that starts so and ends in "…"; none: no cut mark
    } cases[] = {
        {"all fit", afterBadge + gap + local, {"(felix)", "Keldrin", "Local sign-in off"}, nullptr},
        {"the last is cut", afterBadge + gap + local / 2, {"(felix)", "Keldrin"}, "Local"},
        {"the badge does not fit", afterBadge - badge / 2, {"(felix)"}, ""},
        {"not even an ellipsis fits", x + gap + name + gap + ellipsis - 1, {"(felix)"}, nullptr},
        {"no room at all", x + gap / 2, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<VelmoraMarkPlace> places = velmoraPlaceMarks(marks, widths, x, c.right, metrics);
        for (const VelmoraMarkPlace& place : places)
            EXPECT_LE(place.x + place.width, c.right) << place.text.toStdString();
        if (c.cutStart) {
            ASSERT_FALSE(places.isEmpty());
            const VelmoraMarkPlace cut = places.takeLast();
            EXPECT_FALSE(cut.badge);
            EXPECT_TRUE(cut.text.startsWith(c.cutStart) && cut.text.endsWith(QChar(0x2026))) << cut.text.toStdString();
        }
        QStringList whole;
        for (const VelmoraMarkPlace& place : places) {
            EXPECT_EQ(place.badge, place.text == "Keldrin");
            whole << place.text;
        }
        EXPECT_EQ(whole, c.whole);
    }
}

} // namespace
} // namespace quillane::test
