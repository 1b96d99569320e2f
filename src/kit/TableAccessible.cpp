/*
 * Exposes the painted table to assistive tools as a tree: the table's child 0 is the header row,
 * and child n+1 is the row shown at position n, with one cell per column. Parts are found by
 * column id and record key, not by position. A part therefore keeps its identity through a
 * re-sort, looks up its position through the view's core each time it is asked, and turns invalid
 * once its key or column no longer shows. Every part watches the view's accessible life, and rows
 * and cells are made on first request and kept in VelmoraPaintedItems. The free functions at the
 * end register the interface and post reset, selection and focus events, but only while
 * accessibility is active.
 */
#include "kit/TableAccessible.h"

#include "kit/PaintedAccessible.h"
#include "kit/Table.h"

#include <QScrollBar>

#include <algorithm>

namespace quillane::VelmoraTableAccessible {

namespace {

// The one action name: header cells offer it in actionNames and compare against it in doAction.
const QString press = QAccessibleActionInterface::pressAction();

// What a cell reads: its text (a badge's too), then its marks.
QString spokenCell(const VelmoraCell& cell)
{
    // Empty text and empty marks are skipped, so no ", , " gaps appear: text "Paid" with marks "2"
    // and "late" reads "Paid, 2, late". A badge's tone is not spoken, only its text.
    QStringList parts;
    if (!cell.text.isEmpty())
        parts << cell.text;
    for (const VelmoraCellMark& mark : cell.marks) {
        if (!mark.text.isEmpty())
            parts << mark.text;
    }
    return parts.join(QStringLiteral(", "));
}

// A linear search of the current configuration; -1 once a configure dropped the column, which is
// how header cells and cells become invalid.
int columnOf(const VelmoraTableView* view, const QString& id)
{
    const QList<VelmoraTableView::ColumnSpec>& columns = view->viewConfig().columns;
    for (int i = 0; i < int(columns.size()); ++i) {
        if (columns[i].id == id)
            return i;
    }
    return -1;
}

int columnCount(const VelmoraTableView* view)
{
    return int(view->viewConfig().columns.size());
}

// Whether `local`, a rectangle of the view, lies outside the rows in view.
bool offscreen(const VelmoraTableView* view, const QRect& local)
{
    // Both rectangles are in the view's coordinates; an empty rectangle (an unknown key) never
    // intersects, so it counts as offscreen.
    return !view->viewport()->geometry().intersects(local);
}

// Declared ahead because the parts' parent() bodies, defined after the table class, reach the
// table through tableOf.
class TableInterface;
TableInterface* tableOf(VelmoraTableView* view);

// A part of the table: reads the view only while it lives.
class TablePart : public PaintedItemAccessible {
public:
    // The watch is taken at construction, so a part can tell when the view ended its life, which
    // the typed table does first in its destructor.
    explicit TablePart(VelmoraTableView* view) : PaintedItemAccessible(view, view->accessibleLife().watch()), m_view(view)
    {
    }

protected:
    VelmoraTableView* view() const { return m_view; }

private:
    VelmoraTableView* m_view;
};

// The header of a column, by the column's id. A sortable one sorts by the
// press action, as a click does.
class HeaderCell : public TablePart, public QAccessibleActionInterface {
public:
    // Kept by column id, so the same object answers even after a configure moves the column.
    HeaderCell(VelmoraTableView* view, QString column) : TablePart(view), m_column(std::move(column)) {}

    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessibleInterface* parent() const override;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // Only a sortable column that still exists offers the press action.
    QStringList actionNames() const override { return isValid() && columnConfig().sortable ? QStringList{press} : QStringList{}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void doAction(const QString& name) override
    {
        // Goes through clickHeader, the pointer's path, so the sort state and the typed table's
        // re-sort follow exactly as for a click; other action names do nothing.
        if (name == press && isValid())
            view()->clickHeader(m_column);
    }

protected:
    // Valid while the configuration still has a column with this id.
    bool itemValid() const override { return columnOf(view(), m_column) >= 0; }
    QRect itemRect() const override { return onScreen(view()->headerRect(m_column)); }
    QAccessible::State itemState() const override { return {}; }

    QString itemText(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return columnConfig().label;
        if (t == velmoraIdentifierText)
            return QStringLiteral("col-") + m_column;
        // Only the column the view sorts by describes its direction; the others have no
        // description.
        if (t == QAccessible::Description && view()->sortState().column == m_column)
            return view()->sortState().ascending ? QStringLiteral("sorted ascending")
                                                 : QStringLiteral("sorted descending");
        return {};
    }

private:
    const VelmoraTableView::ColumnSpec& columnConfig() const
    {
        // Looks the id up afresh each time, so reordered columns still resolve to this column's
        // spec.
        return view()->viewConfig().columns.at(columnOf(view(), m_column));
    }

    QString m_column;
};

// A row of the table: a child per column, kept by the column's id.
template <class Part>
class ColumnsRow : public Part {
public:
    using Part::Part;

    QAccessible::Role role() const override { return QAccessible::Row; }
    // An invalid row reports no children, so tools see it as empty.
    int childCount() const override { return this->isValid() ? columnCount(this->view()) : 0; }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Children are indexed by column position but cached by id, so after columns are reordered
        // the same cell object comes back at its new index.
        const QString id = this->view()->viewConfig().columns.at(index).id;
        return m_cells.get(id, [&] { return makeCell(id); });
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Maps a cached child back to its id and then to the column's current index; -1 for an
        // unknown child, a dropped column or an invalid row.
        const std::optional<QString> id = this->isValid() ? m_cells.keyOf(child) : std::nullopt;
        return id ? columnOf(this->view(), *id) : -1;
    }

protected:
    // Called only the first time a column id is asked for; the cache keeps the result.
    virtual QAccessibleInterface* makeCell(const QString& column) const = 0;

private:
    // Mutable because child(), which fills it, is const.
    mutable VelmoraPaintedItems<QString> m_cells;
};

// The row of column headers.
class HeaderRow : public ColumnsRow<TablePart> {
public:
    using ColumnsRow::ColumnsRow;

    QAccessibleInterface* parent() const override;

protected:
    QAccessibleInterface* makeCell(const QString& column) const override { return new HeaderCell(view(), column); }
    // The header row has no key that can leave, so it stays valid whatever the columns are.
    bool itemValid() const override { return true; }
    QString itemText(QAccessible::Text) const override { return {}; }
    QAccessible::State itemState() const override { return {}; }

    QRect itemRect() const override
    {
        const QList<VelmoraTableView::ColumnSpec>& columns = view()->viewConfig().columns;
        // The union of every header cell. Unknown ids give empty rectangles, which the union
        // ignores, and a table with no columns gives an empty rectangle.
        QRect all;
        for (const VelmoraTableView::ColumnSpec& column : columns)
            all |= view()->headerRect(column.id);
        return onScreen(all);
    }
};

// A part of a row: by the row's record key, valid while it shows.
class RowPart : public TablePart {
public:
    // Kept by record key, so a row keeps its identity through sorting; its position is looked up
    // on each use.
    RowPart(VelmoraTableView* view, QString key) : TablePart(view), m_key(std::move(key)) {}

protected:
    // Turns invalid when the key no longer shows, because position() then gives -1.
    bool itemValid() const override { return position() >= 0; }
    int position() const { return view()->core().position(m_key); }
    const QString& key() const { return m_key; }

    // Shared by rows and cells: selection comes from the core by key, and the part counts as
    // offscreen when its rectangle misses the viewport.
    QAccessible::State rowState(const QRect& local) const
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = view()->core().isSelected(m_key);
        s.offscreen = offscreen(view(), local);
        return s;
    }

private:
    QString m_key;
};

// A cell, by its row's key and its column's id.
class Cell : public RowPart, public QAccessibleTableCellInterface {
public:
    Cell(VelmoraTableView* view, QString key, QString column) : RowPart(view, std::move(key)), m_column(std::move(column))
    {
    }

    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessibleInterface* parent() const override;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    // Cells follow their row's selection; there is no selection per cell.
    bool isSelected() const override { return isValid() && view()->core().isSelected(key()); }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Both indexes are computed at each call, so after a sort rowIndex gives the row's new shown
    // position.
    int columnIndex() const override { return isValid() ? column() : -1; }
    int rowIndex() const override { return isValid() ? position() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override
    {
        return readable() ? QAccessible::queryAccessibleInterface(view()) : nullptr;
    }

protected:
    // Both the row's key and the column's id must still exist.
    bool itemValid() const override { return RowPart::itemValid() && column() >= 0; }
    QRect itemRect() const override { return onScreen(local()); }
    QAccessible::State itemState() const override { return rowState(local()); }

    QString itemText(QAccessible::Text t) const override
    {
        // Only the name is spoken. It asks the view for the cell at this moment, so the text
        // follows the record as it is now.
        return t == QAccessible::Name ? spokenCell(view()->cell(position(), column())) : QString();
    }

private:
    int column() const { return columnOf(view(), m_column); }
    QRect local() const { return view()->cellRect(position(), column()); }

    QString m_column;
};

// A shown record: its cells, named together.
class Row : public ColumnsRow<RowPart> {
public:
    using ColumnsRow::ColumnsRow;

    QAccessibleInterface* parent() const override;

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The global point is mapped into the view's coordinates and tested against each cell of
        // this row; an invalid row has no children, so the loop does not run.
        const QPoint local = isValid() ? view()->mapFromGlobal(QPoint(x, y)) : QPoint();
        for (int c = 0; c < childCount(); ++c) {
            if (view()->cellRect(position(), c).contains(local))
                return child(c);
        }
        return nullptr;
    }

protected:
    QAccessibleInterface* makeCell(const QString& column) const override { return new Cell(view(), key(), column); }
    QRect itemRect() const override { return onScreen(view()->rowRect(key())); }

    QString itemText(QAccessible::Text t) const override
    {
        // The "row-" identifier matches the one rowRect's documentation uses.
        if (t == velmoraIdentifierText)
            return QStringLiteral("row-") + key();
        if (t != QAccessible::Name)
            return {};
        // Joins the non-empty cells: cells "Ada", "" and "Paid, late" read "Ada, Paid, late".
        QStringList cells;
        for (int c = 0; c < columnCount(view()); ++c) {
            const QString text = spokenCell(view()->cell(position(), c));
            if (!text.isEmpty())
                cells << text;
        }
        return cells.join(QStringLiteral(", "));
    }

    QAccessible::State itemState() const override
    {
        QAccessible::State s = rowState(view()->rowRect(key()));
        // A table with Qt::NoFocus reports its rows as not focusable; a row counts as focused only
        // while the view has the focus and its cursor is on this row.
        s.focusable = view()->focusPolicy() != Qt::NoFocus;
        s.focused = view()->hasFocus() && view()->core().current() == position();
        return s;
    }
};

// The table: the header row, then the shown rows. Rows whose record no
// longer shows are dropped the next time a tool asks anything.
class TableInterface : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TableInterface(VelmoraTableView* view)
        : QAccessibleWidget(view, QAccessible::Table), m_life(view->accessibleLife().watch())
    {
    }

    // Invalid once the view has ended its life, even while the widget still exists.
    bool isValid() const override { return m_life.alive() && QAccessibleWidget::isValid(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Extended selection follows multi-select, so a multi-select table also offers selection
        // by range.
        s.multiSelectable = isValid() && view()->viewConfig().multiSelect;
        s.extSelectable = s.multiSelectable;
        return s;
    }

    // One more than the shown rows, for the header row at index 0.
    int childCount() const override { return isValid() ? rowCount() + 1 : 0; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0 && isValid())
            return headerRow();
        // Child index 0 of an invalid table gives row(-1), which is null.
        return row(index - 1);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!isValid() || !child)
            return -1;
        // find, unlike get, compares with the header row without creating it.
        if (child == m_header.find(0))
            return 0;
        const std::optional<QString> key = m_rows.keyOf(child);
        const int at = key ? view()->core().position(*key) : -1;
        // A row's index is its current position plus one; a row whose record left gives -1.
        return at < 0 ? -1 : at + 1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!isValid())
            return nullptr;
        const QPoint local = view()->mapFromGlobal(QPoint(x, y));
        const QRect rows = view()->viewport()->geometry();
        // The header band lies above the viewport's top, within its horizontal extent;
        // QRect::right() is inclusive, hence <=.
        if (local.y() >= 0 && local.y() < rows.top() && rows.left() <= local.x() && local.x() <= rows.right())
            return headerRow();
        if (!rows.contains(local))
            return nullptr;
        // With rowHeight 28, scroll value 100 and y 50 below the viewport's top, (50 + 100) / 28
        // gives position 5. Positions past the last row give null through row(), and max(1) keeps
        // a zero height from dividing by zero.
        const int rowHeight = std::max(1, view()->viewConfig().rowHeight);
        return row((local.y() - rows.top() + view()->verticalScrollBar()->value()) / rowHeight);
    }

    QAccessibleInterface* focusChild() const override
    {
        // A cursor of -1 gives null through row().
        return isValid() && view()->hasFocus() ? row(view()->core().current()) : nullptr;
    }

    // The row shown at `position` and the one of `key`.
    QAccessibleInterface* row(int position) const
    {
        // Goes through the shown key, so the same Row object serves whichever position its record
        // moves to.
        return position >= 0 && position < rowCount() ? rowOf(view()->shownKeys().at(position)) : nullptr;
    }

    QAccessibleInterface* rowOf(const QString& key) const
    {
        // Checks that the key shows before creating anything, then prunes stale rows before using
        // the cache.
        if (!isValid() || view()->core().position(key) < 0)
            return nullptr;
        sync();
        return m_rows.get(key, [&] { return new Row(view(), key); });
    }

    QAccessibleInterface* headerRow() const
    {
        // Made once and kept under key 0.
        return isValid() ? m_header.get(0, [&] { return new HeaderRow(view()); }) : nullptr;
    }

    // --- QAccessibleTableInterface ---
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }

    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // `row` is a shown position, not a child index; the cell comes from the row's own
        // children, so both paths return the same object.
        QAccessibleInterface* shown = this->row(row);
        return shown ? shown->child(column) : nullptr;
    }

    QString columnDescription(int column) const override
    {
        return isValid() && column >= 0 && column < columnCount() ? view()->viewConfig().columns.at(column).label
                                                                   : QString();
    }

    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return isValid() ? VelmoraTableAccessible::columnCount(view()) : 0; }
    int rowCount() const override { return isValid() ? int(view()->shownKeys().size()) : 0; }

    // Every column of a selected row counts as selected: 3 selected rows with 4 columns give 12
    // cells.
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    // Selection is by row only, so column selection always reports nothing and is refused.
    int selectedColumnCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const int at : selectedRows()) {
            for (int c = 0; c < columnCount(); ++c)
                cells << cellAt(at, c);
        }
        return cells;
    }

    // In shown order.
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (!isValid())
            return rows;
        // Selected keys that no longer show are skipped. The result is sorted into shown order:
        // selection {b, a} with shown keys [a, c, b] gives [0, 2].
        for (const QString& key : view()->core().selection().keys()) {
            if (const int at = view()->core().position(key); at >= 0)
                rows << at;
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    bool isRowSelected(int row) const override
    {
        // Asks the core by position, not by key.
        return isValid() && view()->core().isSelected(row);
    }

    bool selectRow(int row) override { return chooseRow(row, true); }
    bool unselectRow(int row) override { return chooseRow(row, false); }
    // Qt passes a model change event here, which prunes the rows whose record left.
    void modelChange(QAccessibleTableModelChangeEvent*) override { sync(); }

private:
    VelmoraTableView* view() const { return static_cast<VelmoraTableView*>(widget()); }

    bool chooseRow(int row, bool select)
    {
        // Refuses positions out of range and tables that take no focus; selectRowFor decides
        // between adding to the selection and selecting the row alone.
        if (!isValid() || row < 0 || row >= rowCount() || view()->focusPolicy() == Qt::NoFocus)
            return false;
        view()->selectRowFor(row, select);
        return true;
    }

    // Drops the rows whose record left, once per change of the shown rows.
    void sync() const
    {
        // Prunes only when the view's count of shown-key changes has moved, so repeated lookups in
        // between cost nothing.
        if (m_revision == view()->shownRevision())
            return;
        m_revision = view()->shownRevision();
        // Keeps only the keys that still show.
        m_rows.prune([this](const QString& key) { return view()->core().position(key) >= 0; });
    }

    VelmoraPaintedLife::Watch m_life;
    mutable quint64 m_revision = 0;
    mutable VelmoraPaintedItems<int> m_header;
    mutable VelmoraPaintedItems<QString> m_rows;
};

TableInterface* tableOf(VelmoraTableView* view)
{
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    // Assumes the interface installed for the view is a TableInterface, as install registers; null
    // when there is none.
    return table ? static_cast<TableInterface*>(table->tableInterface()) : nullptr;
}

QAccessibleInterface* HeaderCell::parent() const
{
    // Returns the table's cached header row, so the parent and the header row's children agree.
    TableInterface* table = readable() ? tableOf(view()) : nullptr;
    return table ? table->headerRow() : nullptr;
}

QAccessibleInterface* HeaderRow::parent() const
{
    return readable() ? QAccessible::queryAccessibleInterface(view()) : nullptr;
}

QAccessibleInterface* Cell::parent() const
{
    // Returns the cached Row of the key, which matches that row's children; null once the record
    // left.
    TableInterface* table = isValid() ? tableOf(view()) : nullptr;
    return table ? table->rowOf(key()) : nullptr;
}

QList<QAccessibleInterface*> Cell::columnHeaderCells() const
{
    TableInterface* table = isValid() ? tableOf(view()) : nullptr;
    // The header cell at the same column index, which is the same HeaderCell object the header row
    // holds.
    QAccessibleInterface* header = table ? table->headerRow()->child(column()) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

QAccessibleInterface* Row::parent() const
{
    return readable() ? QAccessible::queryAccessibleInterface(view()) : nullptr;
}

} // namespace

void install()
{
    // Registers TableInterface as the accessible interface made for every VelmoraTableView.
    installPaintedAccessible<VelmoraTableView, TableInterface>();
}

void rowsChanged(VelmoraTableView* view)
{
    // Does nothing while no tool listens, so no interfaces are made for nothing.
    if (!QAccessible::isActive())
        return;
    // A reset tells tools that the whole table changed.
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void selectionChanged(VelmoraTableView* view)
{
    if (!QAccessible::isActive())
        return;
    // Posted on the table itself; tools read the rows again to learn which are selected.
    QAccessibleEvent event(view, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&event);
}

void currentMoved(VelmoraTableView* view, int position)
{
    // A position of -1 (no current row) posts nothing.
    if (position < 0 || !QAccessible::isActive())
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    // The child is position + 1 because child 0 is the header row.
    event.setChild(position + 1);
    QAccessible::updateAccessibility(&event);
}

} // namespace quillane::VelmoraTableAccessible
