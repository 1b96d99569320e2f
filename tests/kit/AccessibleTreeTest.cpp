// The data table and the range ruler as assistive tools walk them in
// process: the table's header row, rows, cells and selection, with the
// identifiers "col-", "row-"; the ruler's blocks, overlaps and information
// line, with the identifiers "ruler-".

#include "KitTestSupport.h"
#include "kit/RangeRuler.h"
#include "kit/Table.h"

#include <QAccessible>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// A minimal row record: id drives the row key, the sort and the State column, and name fills the
// Name column.
struct Record {
    int id = 0;
    QString name;
};

// Reads the kit's identifier text from an interface, or an empty string for null.
QString identifier(const QAccessibleInterface* iface)
{
    return iface ? iface->text(velmoraIdentifierText) : QString();
}

// Converts a widget-local rectangle to screen coordinates by mapping its top-left and keeping its
// size, the form in which accessible rects are compared.
QRect onScreen(const QWidget* widget, const QRect& local)
{
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

class AccessibleTableTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // 20000 records leave most rows outside the window, so offscreen states and large indexes
        // can be checked.
        for (int i = 0; i < 20000; ++i)
            records.append({i, QStringLiteral("Channel %1").arg(i)});
        auto* layout = new QVBoxLayout(window.home());
        table = new VelmoraTable<Record>(config());
        layout->addWidget(table);
        window.show();
        // Setup fails unless the table exposes Qt's table interface, which every test below uses.
        iface = QAccessible::queryAccessibleInterface(table);
        ASSERT_TRUE(iface && iface->tableInterface());
    }

    // The owner: keeps the selection and configures the table again.
    VelmoraTable<Record>::Config config()
    {
        VelmoraTable<Record>::Config c;
        c.columns = {
            {.id = "id", .label = "Row", .cell = [](const Record& r) { return VelmoraCell(QString::number(r.id)); },
             .sortKey = [](const Record& r) { return VelmoraSortKey(qint64(r.id)); }, .width = 60},
            {.id = "name", .label = "Name",
             .cell = [](const Record& r) { return VelmoraCell(r.name, std::nullopt, {{.text = "HD"}}); }},
            {.id = "state", .label = "State", .cell = [](const Record& r) {
                 // A nonzero id % 3 reads "Active", so ids 0, 3, 6 and so on read "Disabled"; row
                 // 3 therefore shows Disabled.
                 return VelmoraCell(r.id % 3 ? "Active" : "Disabled", VelmoraTone::success);
             }},
        };
        c.rows = records;
        // Rows are keyed by their id as text, so record 3 has key "3" and identifier "row-3".
        c.rowKey = [](const Record& r) { return QString::number(r.id); };
        c.selection = selection;
        // A change is stored and the table is configured again from it, so the table shows only a
        // selection the owner took.
        c.onSelectionChanged = [this](const VelmoraKeySet& next) {
            selection = next;
            table->configure(config());
        };
        // The table starts sorted by id ascending, so a row's index equals its id until the order
        // changes.
        c.initialSortColumn = "id";
        c.multiSelect = true;
        return c;
    }

    KitWindow window{QSize(500, 360)};
    QList<Record> records;
    VelmoraKeySet selection;
    VelmoraTable<Record>* table = nullptr;
    // Queried once in setup and reused by every test's checks.
    QAccessibleInterface* iface = nullptr;
};

TEST_F(AccessibleTableTest, theHeaderRowNamesEachColumnWithItsIdentifier)
{
    QAccessibleTableInterface* t = iface->tableInterface();
    EXPECT_EQ(iface->role(), QAccessible::Table);
    EXPECT_EQ(t->rowCount(), 20000);
    EXPECT_EQ(t->columnCount(), 3);
    // Child 0 is the header row, so data row n is child n + 1.
    EXPECT_EQ(iface->childCount(), 20001) << "the header row, then the rows";
    QAccessibleInterface* header = iface->child(0);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->role(), QAccessible::Row);
    EXPECT_EQ(header->parent(), iface);
    const char* columns[][2] = {{"id", "Row"}, {"name", "Name"}, {"state", "State"}};
    ASSERT_EQ(header->childCount(), 3);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(columns[c][0]);
        QAccessibleInterface* cell = header->child(c);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(cell->text(QAccessible::Name), columns[c][1]);
        EXPECT_EQ(identifier(cell), QStringLiteral("col-") + columns[c][0]);
        // A header cell's rect is the table's header rect for that column, mapped to the screen.
        EXPECT_EQ(cell->rect(), onScreen(table, table->headerRect(columns[c][0])));
        EXPECT_EQ(cell->parent(), header);
        EXPECT_EQ(header->indexOfChild(cell), c);
        EXPECT_EQ(t->columnDescription(c), columns[c][1]);
    }
    // The initial sort column reports its direction in its description.
    EXPECT_EQ(header->child(0)->text(QAccessible::Description), "sorted ascending");
    // A sortable header sorts by the press action, as by a click.
    header->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(table->sortState(), (VelmoraSortState{"id", false}));
    // The State column has no sort key, so its header offers no actions.
    EXPECT_TRUE(header->child(2)->actionInterface()->actionNames().isEmpty()) << "state cannot sort";
}

TEST_F(AccessibleTableTest, rowsAndCellsReadAsShownAndFollowTheirRecord)
{
    QAccessibleTableInterface* t = iface->tableInterface();
    // 1 + 3 skips the header row to reach data row 3.
    QAccessibleInterface* row = iface->child(1 + 3);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::Row);
    EXPECT_EQ(identifier(row), "row-3");
    // The row's name joins its cells' texts in order: the id, the name, the HD mark and the state.
    EXPECT_EQ(row->text(QAccessible::Name), "3, Channel 3, HD, Disabled");
    EXPECT_EQ(row->rect(), onScreen(table, table->rowRect("3")));
    EXPECT_EQ(iface->indexOfChild(row), 4);
    EXPECT_EQ(iface->child(4), row) << "the same row each time";
    struct Case {
        int column;
        const char* name;
    };
    for (const Case& c : {Case{0, "3"}, Case{1, "Channel 3, HD"}, Case{2, "Disabled"}}) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* cell = t->cellAt(3, c.column);
        ASSERT_TRUE(cell && cell->tableCellInterface());
        EXPECT_EQ(cell, row->child(c.column));
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name), c.name) << "the badge's and the mark's texts included";
        EXPECT_EQ(cell->parent(), row);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 3);
        EXPECT_EQ(cell->tableCellInterface()->columnIndex(), c.column);
        EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells(),
                  QList<QAccessibleInterface*>{iface->child(0)->child(c.column)});
        EXPECT_EQ(cell->tableCellInterface()->table(), iface);
        EXPECT_EQ(cell->rect(), onScreen(table, table->cellRect(3, c.column)));
    }
    // Row 19999 lies far below the 360-pixel window, so its cell is offscreen while row 3 is not.
    EXPECT_TRUE(t->cellAt(19999, 1)->state().offscreen);
    EXPECT_FALSE(row->state().offscreen);

    // Sorted the other way, row 3 is the same item at its new place.
    table->clickHeader("id");
    EXPECT_EQ(iface->indexOfChild(row), 1 + 19996);
    EXPECT_EQ(t->cellAt(19996, 0)->text(QAccessible::Name), "3");

    // A record that leaves takes its row and cells with it.
    const QAccessible::Id id = QAccessible::uniqueId(row);
    // Removing record 3 and configuring again drops its row: the count falls to 19999, the
    // descending order starts at id 19999, and the old row's id no longer resolves.
    records.removeAt(3);
    table->configure(config());
    EXPECT_EQ(t->rowCount(), 19999);
    EXPECT_EQ(identifier(iface->child(1)), "row-19999");
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

TEST_F(AccessibleTableTest, theSelectionReadsAsTheTableShowsItAndToolsCanChangeIt)
{
    QAccessibleTableInterface* t = iface->tableInterface();
    EXPECT_TRUE(iface->state().multiSelectable);
    selection = VelmoraKeySet{"7", "2"};
    // Keys are given as "7", "2"; selected rows come back in row order as 2, 7.
    table->setSelection(selection);
    EXPECT_EQ(t->selectedRows(), (QList<int>{2, 7}));
    EXPECT_EQ(t->selectedRowCount(), 2);
    // Two selected rows across three columns give six selected cells.
    EXPECT_EQ(t->selectedCellCount(), 6);
    EXPECT_TRUE(t->isRowSelected(7));
    EXPECT_FALSE(t->isRowSelected(3));
    EXPECT_TRUE(iface->child(1 + 7)->state().selected);
    EXPECT_TRUE(t->cellAt(7, 1)->tableCellInterface()->isSelected());
    EXPECT_FALSE(iface->child(1 + 3)->state().selected);

    // selectRow goes through onSelectionChanged and, since the table is multi-select, adds to the
    // set.
    EXPECT_TRUE(t->selectRow(9));
    EXPECT_EQ(selection, (VelmoraKeySet{"7", "2", "9"})) << "beside the selection in a multi-select table";
    EXPECT_TRUE(t->unselectRow(7));
    EXPECT_EQ(selection, (VelmoraKeySet{"2", "9"}));

    // The row a tool chose last is the current row, which holds the focus
    // while the table does.
    table->setFocus();
    // The last row a tool chose was 7, through unselectRow, so Down moves to row 8 and selects it
    // alone.
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(selection, VelmoraKeySet{"8"});
    EXPECT_EQ(iface->focusChild(), iface->child(1 + 8));
    EXPECT_TRUE(iface->child(1 + 8)->state().focused);
}

class AccessibleRulerTest : public KitTest {};

// Builds a ruler block whose label is its id plus " label"; numbers lists the numbers it uses.
RangeRulerBlock block(QString id, qint64 start, qint64 end, QList<qint64> numbers = {})
{
    return {.id = id, .label = id + " label", .start = start, .end = end, .numbers = std::move(numbers)};
}

TEST_F(AccessibleRulerTest, blocksOverlapsAndTheInfoLineAreItemsWithTheirIdentifiers)
{
    KitWindow window({640, 200});
    QStringList jumps;
    // A spans 1–100 using 10, and B spans 50–150, overlapping A on 50–100. C starts at 900 with
    // end 0, which its description reads as open ended. 400 lies in no block.
    auto* ruler = new VelmoraRangeRuler({.blocks = {block("A", 1, 100, {10}), block("B", 50, 150), block("C", 900, 0)},
                                         .otherNumbers = {400},
                                         .onJump = [&](const QString& id) { jumps << id; }});
    auto* layout = new QVBoxLayout(window.home());
    layout->addWidget(ruler);
    layout->addStretch(1);
    window.show();

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(ruler);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), "Number plan");
    struct Item {
        const char* identifier;
        QAccessible::Role role;
        QString name;
        QRect rect;
    };
    const Item items[] = {
        {"ruler-block-A", QAccessible::ListItem, "A label", ruler->blockRect("A")},
        {"ruler-block-B", QAccessible::ListItem, "B label", ruler->blockRect("B")},
        {"ruler-block-C", QAccessible::ListItem, "C label", ruler->blockRect("C")},
        {"ruler-overlap-A-B", QAccessible::ListItem, "A label and B label overlap: 50\u2013100",
         ruler->overlapRect("A", "B")},
        {"ruler-info", QAccessible::StaticText, "1 number is in no range: 400", ruler->infoRect()},
    };
    // Children come in order: the blocks, then the overlap, then the information line.
    ASSERT_EQ(iface->childCount(), int(std::size(items)));
    for (int i = 0; i < int(std::size(items)); ++i) {
        const Item& item = items[i];
        SCOPED_TRACE(item.identifier);
        QAccessibleInterface* child = iface->child(i);
        ASSERT_TRUE(child);
        EXPECT_EQ(identifier(child), item.identifier);
        EXPECT_EQ(child->role(), item.role);
        EXPECT_EQ(child->text(QAccessible::Name), item.name);
        EXPECT_EQ(child->rect(), onScreen(ruler, item.rect));
        EXPECT_EQ(child->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(child), i);
    }
    // C's description shows its start followed by "+" for the open end, then its count of used
    // numbers.
    EXPECT_EQ(iface->child(2)->text(QAccessible::Description), "C label  900+  \u00B7  0 used (open ended)");
    EXPECT_EQ(iface->childAt(onScreen(ruler, ruler->overlapRect("A", "B")).center().x(),
                             onScreen(ruler, ruler->overlapRect("A", "B")).center().y()),
              iface->child(3));
    // Pressing B's item passes "B" to onJump.
    iface->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(jumps, QStringList{"B"}) << "the press action jumps as a click does";

    // A plan without B: its block and overlap go, the others stay.
    QAccessibleInterface* c = iface->child(2);
    // Without B, its block and the A-B overlap go, and C moves to index 1 with its interface kept.
    // The information line is then checked against the text the ruler's current layout holds.
    ruler->configure({.blocks = {block("A", 1, 100, {10}), block("C", 900, 0)}});
    ASSERT_EQ(iface->childCount(), 3);
    EXPECT_EQ(iface->child(1), c);
    EXPECT_EQ(iface->child(2)->text(QAccessible::Name), ruler->currentLayout().info);
}

} // namespace
} // namespace quillane::test
