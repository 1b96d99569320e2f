#pragma once
// The table of records: one row per record under a header of columns,
// sorted by a clicked column, with single or multiple selection by mouse
// and keyboard, the current row kept in view and a menu per row.
//
// The owner holds the records and the selected keys and configures the
// table again whenever either changes (or, when only the selection did,
// sets it alone, which costs no pass over the rows); the table owns its sort order,
// anchor, cursor, scroll position and focus, which survive a configure.
// Rows are painted, never widgets: cells are data (`VelmoraCell`) asked
// for only for the rows in view. The rules live in `VelmoraTableCore`.
//
//   header 26 (bar): │8│ label (caption 600, …) 4 chevron 9 │8│ per column
//                    (a sorted label and its chevron may reach into the
//                    padding, 2 from the edges, before the label is cut)
//   line 1 (separator)
//   rows rowHeight:  │8│ text (body, …) 8 mark 8 mark │8│ per column
//   fill: selection (focused) / selectionInactive, hover, stripes hover × 0.4
//
// The table takes the focus from Tab and from a click on a row, never by
// itself and not from a header click. Keys it does not use go on to the
// views around it. Assistive tools see an accessible table (see
// TableAccessible) whose rows and cells are made only when asked for.

#include "kit/Menu.h"
#include "kit/PaintedAccessible.h"
#include "kit/TableCore.h"
#include "kit/Theme.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>

#include <functional>
#include <optional>
#include <vector>

namespace quillane {

enum class VelmoraAlign { start, center, end };

// A mark after a cell's text: a toned badge, or text in the secondary style.
struct VelmoraCellMark {
    QString text{};
    std::optional<VelmoraTone> badge{}; // none: secondary text
};

// What a cell shows: its text on one line, cut with an ellipsis, drawn as a
// badge of `badge`'s tone when given; then its marks, 8 px apart.
struct VelmoraCell {
    VelmoraCell() = default;
    VelmoraCell(QString text) : text(std::move(text)) {}
    VelmoraCell(QString text, std::optional<VelmoraTone> badge, QList<VelmoraCellMark> marks = {})
        : text(std::move(text)), badge(badge), marks(std::move(marks))
    {
    }

    QString text{};
    std::optional<VelmoraTone> badge{};
    QList<VelmoraCellMark> marks{};
};

// Where a cell draws one of its marks. Marks follow the text 8 px apart,
// each whole while it fits the cell's room; the first that does not ends
// in "…" (a badge becomes a bare "…", when even that fits), and no mark
// follows it.
struct VelmoraMarkPlace {
    int mark = 0; // its index in the cell's marks
    int x = 0;
    int width = 0;
    QString text{};    // as drawn
    bool badge = false; // drawn as the mark's badge (never when cut)
};

// `widths`: each mark's whole width; `x`: the end of the cell's text;
// `right`: the first x past the cell's room; `metrics`: the marks' font.
QList<VelmoraMarkPlace> velmoraPlaceMarks(const QList<VelmoraCellMark>& marks, const QList<int>& widths, int x,
                                          int right, const QFontMetrics& metrics);

template <typename T>
struct VelmoraColumn {
    QString id{};
    QString label{};
    std::function<VelmoraCell(const T&)> cell{};
    std::function<VelmoraSortKey(const T&)> sortKey{}; // none: not sortable
    std::optional<int> width{};                        // none: a share of the rest by `flex`
    int flex = 1;
    int minWidth = 0; // a flexible column's least width; below it the table scrolls sideways
    VelmoraAlign align = VelmoraAlign::start;
};

// The non-template table: header, painted rows, scrolling and input.
// `VelmoraTable<T>` feeds it shown keys and cells.
class VelmoraTableView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct ColumnSpec {
        QString id{};
        QString label{};
        bool sortable = false;
        std::optional<int> width{};
        int flex = 1;
        VelmoraAlign align = VelmoraAlign::start;
        int minWidth = 0;
    };

    struct ViewConfig {
        QList<ColumnSpec> columns{};
        QString initialSortColumn{};
        bool initialAscending = true;
        int rowHeight = 28;
        QString emptyText{};
        bool multiSelect = false;
        bool hasMenu = false;
    };

    // What the typed table supplies.
    struct Source {
        std::function<VelmoraCell(int position, int column)> cell{};
        std::function<void(const VelmoraKeySet&)> report{}; // none: selection is off
        std::function<void(int position)> open{};
        std::function<QList<VelmoraMenuItem>(int position, const VelmoraKeySet& keys)> menu{};
        std::function<void()> sortChanged{};
    };

    explicit VelmoraTableView(QWidget* parent = nullptr);
    ~VelmoraTableView() override;

    // `shown`: row keys in shown order; `selection`: as the owner has it.
    void configureView(ViewConfig config, Source source, const QStringList& shown, const VelmoraKeySet& selection);

    const ViewConfig& viewConfig() const { return m_config; }
    const VelmoraSortState& sortState() const { return m_sort; }
    // The sort state, taken from `config`'s initial column and direction
    // the first time and afterwards changed only by header clicks.
    const VelmoraSortState& takeSortState(const ViewConfig& config);
    const VelmoraTableCore& core() const { return m_core; }
    const QStringList& shownKeys() const { return m_core.shown(); }

    // The owner's selection alone changed: rows, order, cursor and scroll
    // stay as they are, and the rows are painted again.
    void showSelection(const VelmoraKeySet& selection);

    // The header cell of column `id` and the row of `key`, in this widget's
    // coordinates (the "col-" and "row-" identifiers); empty when unknown.
    QRect headerRect(const QString& id) const;
    QRect rowRect(const QString& key) const;
    // Cell `column` of the row at `position`, as the view paints it, and
    // where it lies in this widget's coordinates.
    VelmoraCell cell(int position, int column) const;
    QRect cellRect(int position, int column) const;
    // Selects the row at `position`, or unselects it, as assistive tools ask:
    // beside the selection in a multi-select table, alone otherwise.
    void selectRowFor(int position, bool select);
    // Counts the changes of the shown keys.
    quint64 shownRevision() const { return m_shownRevision; }
    // Assistive tools read the table only while it lives.
    const VelmoraPaintedLife& accessibleLife() const { return m_life; }
    // The fill a row is painted with now (invalid: none).
    QColor rowFill(int position) const;
    // Rows painted by the last paint, for tests of painting only what shows.
    int lastPaintedRows() const { return m_lastPainted; }
    int hoveredPosition() const { return m_hovered; }

    // Scrolls row `position` into view at once (nothing while hidden).
    void reveal(int position);
    // A click on the header of column `id`, as the pointer does it.
    void clickHeader(const QString& id);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width under which a column gets less than its width or minimum
    // (the table then scrolls sideways); a split pane's detail gives way
    // before the table goes below it.
    int columnsMinimumWidth() const;
    // The width under which some column's content is cut: the header labels
    // and the cells of the first `measuredRows` shown rows, measured once
    // for each configuration. Flexible columns share the width so that none
    // is cut while another has room to spare.
    int columnsFittingWidth() const;
    static constexpr int measuredRows = 500;
    // The columns' widths as laid out now; wider in all than the view
    // while the table scrolls sideways.
    QList<int> columnWidths() const;

    // Time source of clicks, in milliseconds (tests replace it).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

protected:
    // The typed table's records go before this view: it ends the tools'
    // reading first thing.
    void endAccessibleLife() { m_life.end(); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class Header;
    friend class Header;

    void press(QMouseEvent* event);
    void apply(const VelmoraTableCore::Effect& effect);
    void updateScrollRange();
    int positionAt(QPoint viewportPoint) const;
    QList<VelmoraColumnSize> columnSizes() const;
    // Per column, the width that shows its label and measured cells whole
    // (0 for a fixed column), worked out once per configuration and font.
    const QList<int>& contentWidths() const;
    int cellWidth(const VelmoraCell& cell) const;
    void setHovered(int position);
    // A text the rows show, measured in the body font: its whole width and
    // the last cut of it ("…" ending) asked for, with the width it fits.
    struct KeptText {
        int width = 0;
        int cutTo = -1;
        QString cut{};
    };
    // `text` in `font` as measured once and kept while the font stays:
    // painting the rows again (a new selection, a hover) measures and cuts
    // none of their texts again.
    KeptText& keptText(const QFont& font, const QString& text) const;
    const QString& keptCut(const QFont& font, const QString& text, int width);
    void paintRow(QPainter& painter, int position, const QRect& rect, const QList<int>& widths);
    void paintMarks(QPainter& painter, const QList<VelmoraCellMark>& marks, const QList<VelmoraMarkPlace>& places,
                    const QRect& row) const;

    ViewConfig m_config;
    Source m_source;
    VelmoraTableCore m_core;
    VelmoraSortState m_sort;
    bool m_sortSet = false;
    Header* m_header;
    int m_hovered = -1;
    int m_lastPainted = 0;
    std::function<qint64()> m_clock;
    quint64 m_shownRevision = 0;
    mutable QFont m_keptFont;
    mutable QHash<QString, KeptText> m_keptTexts;
    mutable std::optional<QList<int>> m_contentWidths;
    mutable QFont m_contentFont;
    VelmoraPaintedLife m_life;
};

template <typename T>
class VelmoraTable : public VelmoraTableView {
public:
    struct Config {
        QList<VelmoraColumn<T>> columns{};
        QList<T> rows{};
        std::function<QString(const T&)> rowKey{};
        VelmoraKeySet selection{};
        std::function<void(const VelmoraKeySet&)> onSelectionChanged{};
        std::function<void(const T&)> onOpen{};
        std::function<QList<VelmoraMenuItem>(const T&, const VelmoraKeySet&)> rowMenu{};
        // The shown order of `rows` sorted by column `column`, for an owner
        // that keeps each row's sort key with the row: a new set of rows is
        // then not sorted again. It must give what the column's sortKey
        // gives. None: the table sorts.
        std::function<QList<int>(const QList<T>& rows, int column, bool ascending)> order{};
        QString initialSortColumn{};
        bool initialAscending = true;
        int rowHeight = 28;
        QString emptyText{};
        bool multiSelect = false;
    };

    explicit VelmoraTable(QWidget* parent = nullptr) : VelmoraTableView(parent) {}
    explicit VelmoraTable(Config config, QWidget* parent = nullptr) : VelmoraTableView(parent)
    {
        configure(std::move(config));
    }
    ~VelmoraTable() override { endAccessibleLife(); }

    void configure(Config config)
    {
        m_typed = std::move(config);
        ViewConfig view;
        for (const VelmoraColumn<T>& c : m_typed.columns)
            view.columns.append({c.id, c.label, bool(c.sortKey), c.width, c.flex, c.align, c.minWidth});
        view.initialSortColumn = m_typed.initialSortColumn;
        view.initialAscending = m_typed.initialAscending;
        view.rowHeight = m_typed.rowHeight;
        view.emptyText = m_typed.emptyText;
        view.multiSelect = m_typed.multiSelect;
        view.hasMenu = bool(m_typed.rowMenu);
        m_view = std::move(view);
        refresh();
    }

    const Config& config() const { return m_typed; }
    // As configure with the same configuration and another selection.
    void setSelection(VelmoraKeySet selection)
    {
        m_typed.selection = std::move(selection);
        showSelection(m_typed.selection);
    }
    // The record shown at `position`.
    const T& shownRow(int position) const { return m_typed.rows.at(m_order.at(position)); }

private:
    // Sorts and hands the shown keys to the view; runs on every configure
    // and after a header click.
    void refresh()
    {
        const VelmoraSortState sort = takeSortState(m_view);
        int by = -1;
        for (int i = 0; i < int(m_typed.columns.size()) && by < 0; ++i) {
            if (m_typed.columns[i].id == sort.column && m_typed.columns[i].sortKey)
                by = i;
        }
        if (by < 0) {
            m_order.resize(m_typed.rows.size());
            for (int i = 0; i < int(m_order.size()); ++i)
                m_order[i] = i;
        } else if (m_typed.order) {
            m_order = m_typed.order(m_typed.rows, by, sort.ascending);
        } else {
            std::vector<VelmoraSortKey> keys;
            keys.reserve(size_t(m_typed.rows.size()));
            const auto& sortKey = m_typed.columns.at(by).sortKey;
            for (const T& row : m_typed.rows)
                keys.push_back(sortKey(row));
            m_order = m_sorted.order(std::move(keys), sort.ascending);
        }
        QStringList shown;
        shown.reserve(m_order.size());
        for (int index : std::as_const(m_order))
            shown.append(m_typed.rowKey ? m_typed.rowKey(m_typed.rows.at(index)) : QString::number(index));
        configureView(m_view, source(), shown, m_typed.selection);
    }

    Source source()
    {
        Source s;
        s.cell = [this](int position, int column) {
            const auto& cell = m_typed.columns.at(column).cell;
            return cell ? cell(shownRow(position)) : VelmoraCell();
        };
        s.report = m_typed.onSelectionChanged;
        if (m_typed.onOpen) {
            s.open = [this](int position) {
                // Copies: the action may configure this table again.
                const auto open = m_typed.onOpen;
                const T row = shownRow(position);
                open(row);
            };
        }
        if (m_typed.rowMenu) {
            s.menu = [this](int position, const VelmoraKeySet& keys) {
                return m_typed.rowMenu(shownRow(position), keys);
            };
        }
        s.sortChanged = [this] { refresh(); };
        return s;
    }

    Config m_typed;
    ViewConfig m_view;
    QList<int> m_order;
    VelmoraSortedOrderCache m_sorted;
};

} // namespace quillane
