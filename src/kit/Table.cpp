/*
 * Draws and drives a scrolling table whose rows are the core's shown keys and whose cells, menus
 * and reports come from the owner's `Source` callbacks. `configureView` installs columns, rows and
 * selection and drops the measured column widths. `columnWidths` splits the viewport width among
 * the columns from their specs and from the widest text found in the first rows; the header, the
 * rows and every hit test walk those widths from the horizontal scroll offset. Clicks, keys and
 * menu requests go to the core, and `apply` carries out the returned effect. Because an owner
 * callback may reconfigure or delete the table, `apply` and the menu path copy what they need and
 * check a `QPointer` before going on.
 */
#include "kit/Table.h"

#include "kit/TableAccessible.h"
#include "kit/Badge.h"
#include "kit/FocusRing.h"
#include "kit/Icon.h"
#include "kit/Paint.h"
#include "kit/ScrollBar.h"
#include "kit/Text.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quillane {

namespace {

// The header strip is these 26 px of labels plus the 1 px separator below them; the viewport's top
// margin is their sum, 27 px.
constexpr int headerHeight = 26;
constexpr int headerLine = 1;
constexpr int cellPadding = tokens::padding::tableCell;
constexpr int chevronSize = tokens::size::tableChevron;
// How close to a column's edges a sorted header's label and chevron may
// reach, into the cell's padding, so that the chevron does not cut the label.
constexpr int sortedEdge = 2;

// Either Control or Meta sets `command`, so the core treats the two keys alike.
VelmoraTableCore::Modifiers modifiersOf(Qt::KeyboardModifiers m)
{
    return {.shift = m.testFlag(Qt::ShiftModifier),
            .command = m.testFlag(Qt::ControlModifier) || m.testFlag(Qt::MetaModifier)};
}

// Left edge of a group `width` wide placed in `space` by `align`.
int alignedLeft(const QRect& space, int width, VelmoraAlign align)
{
    // Example: space left 10, width 100, group 40: center gives 10 + 30 = 40, end gives 109 + 1 -
    // 40 = 70. A group wider than the space starts left of it for center and end, so callers clip
    // to the space.
    switch (align) {
    case VelmoraAlign::center: return space.left() + (space.width() - width) / 2;
    case VelmoraAlign::end: return space.right() + 1 - width;
    case VelmoraAlign::start: break;
    }
    return space.left();
}

int textWidth(const QFont& font, const QString& text)
{
    // The fractional advance is rounded up, so a rect of this width never cuts the text's last
    // pixel.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// A cell's text keeps at least its first printed letter and "…" ahead of
// its marks (a name may start with an invisible direction mark): what
// `width` measures, plus one.
int leastTextWidth(const QString& text, const auto& width)
{
    const auto first = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint() && !c.isSpace(); });
    // A text with no printable, non-space letter needs no least width and may shrink to nothing.
    if (first == text.cend())
        return 0;
    return width(QString(*first) + QChar(0x2026)) + 1;
}

// The most texts whose widths a table keeps: many screens of rows.
constexpr qsizetype keptWidths = 4096;

} // namespace

// The header row: labels, the sort chevron, the pointing hand over
// sortable columns, and clicks that sort. It never takes the focus.
class VelmoraTableView::Header : public QWidget {
public:
    explicit Header(VelmoraTableView* table) : QWidget(table), m_table(table)
    {
        // Tracking sends moves without a button held, so the cursor can change over sortable
        // columns.
        setMouseTracking(true);
    }

    // Returns the column under header x, walking the widths from the horizontal scroll offset; -1
    // left of the first column or past the last one. The header sits over the viewport at the same
    // x, so header and viewport x agree.
    int columnAt(int x) const
    {
        int left = -m_table->horizontalScrollBar()->value();
        const QList<int> widths = m_table->columnWidths();
        for (int i = 0; i < int(widths.size()); ++i) {
            if (x >= left && x < left + widths[i])
                return i;
            left += widths[i];
        }
        return -1;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const VelmoraPalette& p = VelmoraTheme::of(this);
        painter.fillRect(QRect(0, 0, width(), headerHeight), p.bar);
        painter.fillRect(QRect(0, headerHeight, width(), headerLine), p.separator);
        // The same caption demibold font `contentWidths` measures labels in, so a content-sized
        // column fits its own label.
        const VelmoraTextStyle style = VelmoraTextRecipe{VelmoraTextRole::caption, {}, QFont::DemiBold}.resolve(this);
        painter.setFont(style.font);
        const QList<int> widths = m_table->columnWidths();
        int left = -m_table->horizontalScrollBar()->value();
        for (int i = 0; i < int(widths.size()); ++i) {
            paintLabel(painter, style, i, QRect(left, 0, widths[i], headerHeight));
            left += widths[i];
        }
    }

    // The label of column `index` in `cell`, cut with an ellipsis; on the
    // sort column the chevron follows it.
    void paintLabel(QPainter& painter, const VelmoraTextStyle& style, int index, const QRect& cell)
    {
        const ColumnSpec& column = m_table->m_config.columns.at(index);
        // The label's room is the cell minus the cell padding on each side.
        QRect space = cell.adjusted(cellPadding, 0, -cellPadding, 0);
        const bool sorted = column.id == m_table->m_sort.column;
        const int chevron = sorted ? tokens::gap::tableChevron + chevronSize : 0;
        const int natural = textWidth(style.font, column.label);
        if (sorted && natural + chevron > space.width())
            space = cell.adjusted(sortedEdge, 0, -sortedEdge, 0);
        // A column too narrow even for the widened space gets no label at all.
        if (space.width() <= 0)
            return;
        // The label is cut only when label and chevron overflow together, and then to the room
        // left after the chevron, never below 0.
        const QString label = natural + chevron <= space.width()
                                  ? column.label
                                  : QFontMetrics(style.font).elidedText(column.label, Qt::ElideRight,
                                                                        std::max(0, space.width() - chevron));
        const int labelWidth = textWidth(style.font, label);
        // Label and chevron are aligned as one group, so a centred sorted column centres both.
        const int x = alignedLeft(space, labelWidth + chevron, column.align);
        painter.save();
        // The clip keeps an elided or over-wide group inside its own column.
        painter.setClipRect(space);
        painter.setPen(style.color);
        painter.drawText(QRect(x, 0, labelWidth + 1, headerHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
        if (sorted) {
            // The chevron follows the label after the chevron gap, centred vertically in the 26 px
            // header.
            const QRectF glyph(x + labelWidth + tokens::gap::tableChevron, (headerHeight - chevronSize) / 2.0,
                               chevronSize, chevronSize);
            VelmoraIcon::paint(painter, m_table->m_sort.ascending ? VelmoraGlyph::chevronUp : VelmoraGlyph::chevronDown,
                               glyph, VelmoraTheme::of(this).textSecondary);
        }
        painter.restore();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int at = columnAt(event->position().toPoint().x());
        const bool sortable = at >= 0 && m_table->m_config.columns.at(at).sortable;
        setCursor(sortable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Every press is accepted, even a right click or one past the last column, so none reaches
        // the table beneath.
        event->accept();
        const int at = columnAt(event->position().toPoint().x());
        // Only a left press on a column sorts; `clickHeader` decides what a non-sortable column
        // does.
        if (event->button() == Qt::LeftButton && at >= 0)
            m_table->clickHeader(m_table->m_config.columns.at(at).id);
    }

private:
    VelmoraTableView* m_table;
};

VelmoraTableView::VelmoraTableView(QWidget* parent) : QAbstractScrollArea(parent), m_header(new Header(this))
{
    setObjectName(QStringLiteral("VelmoraTable"));
    setFrameShape(QFrame::NoFrame);
    // Sideways only when the columns' widths and minimums do not fit.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VelmoraScrollBars::apply(this);
    // The top margin leaves room for the header, which is a child of the table rather than of the
    // viewport and is placed there in `resizeEvent`.
    setViewportMargins(0, headerHeight + headerLine, 0, 0);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // No focus until `configureView` sees a `report` callback.
    setFocusPolicy(Qt::NoFocus);
    // Header and viewport paint separately, so a theme change repaints both.
    VelmoraTheme::follow(this, [this] {
        viewport()->update();
        m_header->update();
    });
    // The table fills its pane edge to edge: its ring lies just inside it.
    VelmoraFocusRing::attach(this, [this] {
        const qreal inset = VelmoraFocusRing::reach;
        // The ring is inset by its own reach on all sides, with square corners.
        return VelmoraFocusRing::Shape{QRectF(rect()).adjusted(inset, inset, -inset, -inset), 0};
    });
    VelmoraTableAccessible::install();
}

VelmoraTableView::~VelmoraTableView()
{
    m_life.end();
}

const VelmoraSortState& VelmoraTableView::takeSortState(const ViewConfig& config)
{
    // The config's initial sort is taken on the first configuration only; later configurations
    // keep the sort the user clicked to.
    if (!m_sortSet) {
        m_sort = {config.initialSortColumn, config.initialAscending};
        m_sortSet = true;
    }
    return m_sort;
}

void VelmoraTableView::configureView(ViewConfig config, Source source, const QStringList& shown,
                                     const VelmoraKeySet& selection)
{
    takeSortState(config);
    m_contentWidths.reset(); // the cells may say something else now
    m_config = std::move(config);
    m_source = std::move(source);
    // The row lists are compared before the core takes the new one, so accessibility hears of new
    // rows only when they differ.
    const bool newRows = shown != m_core.shown();
    if (newRows) {
        m_core.setShown(shown);
        ++m_shownRevision;
    }
    // Compared before `setSelection` replaces the core's selection.
    const bool newSelection = !(selection == m_core.selection());
    m_core.setSelection(selection);
    m_core.setMultiSelect(m_config.multiSelect);
    // Reachable by Tab while there is a selection to change; never taken by itself.
    setFocusPolicy(m_source.report ? Qt::TabFocus : Qt::NoFocus);
    // A hovered position past the new row count is dropped, so no fill or repaint refers to a row
    // that is gone.
    if (m_hovered >= int(shown.size()))
        m_hovered = -1;
    // Both ranges depend on the row count and on the column widths, either of which may have
    // changed.
    updateScrollRange();
    m_header->update();
    viewport()->update();
    // A changed row list is announced alone; a selection change is announced only when the rows
    // stayed the same.
    if (newRows)
        VelmoraTableAccessible::rowsChanged(this);
    else if (newSelection)
        VelmoraTableAccessible::selectionChanged(this);
}

void VelmoraTableView::showSelection(const VelmoraKeySet& selection)
{
    // A selection set by the owner: shown and announced, but not reported back as `apply` would.
    const bool changed = !(selection == m_core.selection());
    m_core.setSelection(selection);
    viewport()->update();
    if (changed)
        VelmoraTableAccessible::selectionChanged(this);
}

VelmoraCell VelmoraTableView::cell(int position, int column) const
{
    // Out of range on either axis, or with no cell callback, gives an empty cell.
    if (!m_source.cell || position < 0 || position >= int(m_core.shown().size()) || column < 0
        || column >= int(m_config.columns.size()))
        return {};
    return m_source.cell(position, column);
}

QRect VelmoraTableView::cellRect(int position, int column) const
{
    // An unknown position gives a null key, so `rowRect` is empty and so is the result.
    const QRect row = rowRect(m_core.shown().value(position));
    const QList<int> widths = columnWidths();
    if (row.isEmpty() || column < 0 || column >= int(widths.size()))
        return {};
    // In table coordinates: the row starts at the viewport's left edge, shifted by the horizontal
    // scroll.
    int left = row.left() - horizontalScrollBar()->value();
    for (int c = 0; c < column; ++c)
        left += widths[c];
    return {left, row.top(), widths[column], row.height()};
}

void VelmoraTableView::selectRowFor(int position, bool select)
{
    const QString key = m_core.shown().value(position);
    // Nothing happens for a read-only table, a position without a key, or a row already in the
    // wanted state.
    if (!m_source.report || key.isNull() || m_core.selection().contains(key) == select)
        return;
    // A single-select table starts from an empty selection, so selecting one row replaces the
    // other.
    VelmoraKeySet next = m_config.multiSelect ? m_core.selection() : VelmoraKeySet();
    if (select)
        next.insert(key);
    else
        next.remove(key);
    // Anchor and cursor move to the row, as a click would move them, and the change goes through
    // `apply`, so the owner hears it.
    m_core.anchor = key;
    m_core.cursor = key;
    VelmoraTableCore::Effect effect;
    effect.report = next;
    apply(effect);
}

QList<VelmoraColumnSize> VelmoraTableView::columnSizes() const
{
    const QList<int>& content = contentWidths();
    QList<VelmoraColumnSize> sizes;
    sizes.reserve(m_config.columns.size());
    for (qsizetype i = 0; i < m_config.columns.size(); ++i) {
        const ColumnSpec& c = m_config.columns.at(i);
        // A column past the measured list gets content width 0, as a fixed-width one does.
        sizes.append({c.width, c.flex, c.minWidth, content.value(i)});
    }
    return sizes;
}

int VelmoraTableView::cellWidth(const VelmoraCell& cell) const
{
    // As a row draws it: the text (or its badge), then each mark 8 px on.
    // A text longer than any column shows is measured by its start.
    constexpr qsizetype measuredLength = 256;
    const QFont body = VelmoraText::body(this).font;
    // A badge counts at its whole width; a text's width comes from the per-font cache.
    int width = cell.badge ? VelmoraBadge::sizeFor(this, {cell.text, *cell.badge}).width()
                           : keptText(body, cell.text.left(measuredLength)).width;
    const QFont secondary = VelmoraText::secondary(this).font;
    for (const VelmoraCellMark& mark : cell.marks)
        width += tokens::gap::tableMark + (mark.badge ? VelmoraBadge::sizeFor(this, {mark.text, *mark.badge}).width()
                                                      : textWidth(secondary, mark.text.left(measuredLength)));
    return width;
}

const QList<int>& VelmoraTableView::contentWidths() const
{
    const QFont body = VelmoraText::body(this).font;
    // The measurements hold until the body font changes or `configureView` drops them.
    if (m_contentWidths && body == m_contentFont)
        return *m_contentWidths;
    m_contentFont = body;
    const QFont label = VelmoraTextRecipe{VelmoraTextRole::caption, {}, QFont::DemiBold}.resolve(this).font;
    // Only the first rows in shown order are measured, at most `measuredRows` of them.
    const int rows = std::min<int>(int(m_core.shown().size()), measuredRows);
    QList<int> widths;
    widths.reserve(m_config.columns.size());
    for (int c = 0; c < int(m_config.columns.size()); ++c) {
        const ColumnSpec& column = m_config.columns.at(c);
        // A column with its own width is not measured; its entry is 0 so the list stays aligned
        // with the columns.
        if (column.width) {
            widths.append(0);
            continue;
        }
        const bool sorted = column.id == m_sort.column;
        // The label counts with the chevron when its column is sorted, as the header draws it.
        int widest = textWidth(label, column.label) + (sorted ? tokens::gap::tableChevron + chevronSize : 0);
        for (int at = 0; at < rows && m_source.cell; ++at)
            widest = std::max(widest, cellWidth(m_source.cell(at, c)));
        // The cell padding on both sides is added, matching the room `paintRow` takes from each
        // cell.
        widths.append(widest + 2 * cellPadding);
    }
    m_contentWidths = std::move(widths);
    return *m_contentWidths;
}

QList<int> VelmoraTableView::columnWidths() const
{
    // Widths depend on the viewport's current width, so they are worked out again on each call.
    return velmoraColumnWidths(columnSizes(), viewport()->width());
}

int VelmoraTableView::columnsMinimumWidth() const
{
    // The vertical bar's room too: a long table shows it.
    return velmoraColumnsMinimumWidth(columnSizes()) + verticalScrollBar()->sizeHint().width();
}

int VelmoraTableView::columnsFittingWidth() const
{
    // The widths at which every column shows its content, plus the vertical bar's room as above.
    return velmoraColumnsFittingWidth(columnSizes()) + verticalScrollBar()->sizeHint().width();
}

QRect VelmoraTableView::headerRect(const QString& id) const
{
    const QList<int> widths = columnWidths();
    // In table coordinates, from the viewport's x and the horizontal scroll; an unknown id gives
    // an empty rect.
    int left = viewport()->x() - horizontalScrollBar()->value();
    for (int i = 0; i < int(widths.size()); ++i) {
        if (m_config.columns.at(i).id == id)
            return {left, 0, widths[i], headerHeight};
        left += widths[i];
    }
    return {};
}

QRect VelmoraTableView::rowRect(const QString& key) const
{
    const int at = m_core.position(key);
    if (at < 0)
        return {};
    const QRect vp = viewport()->geometry();
    // Example: rows 24 high, position 3, scroll 30, viewport top 27: the top is 27 + 72 - 30 = 69.
    return {vp.left(), vp.top() + at * m_config.rowHeight - verticalScrollBar()->value(), vp.width(),
            m_config.rowHeight};
}

QColor VelmoraTableView::rowFill(int position) const
{
    const VelmoraPalette& p = VelmoraTheme::of(this);
    // Precedence is selection, then hover, then the stripe on odd positions; an invalid colour
    // means `paintRow` fills nothing.
    if (position < 0 || position >= int(m_core.shown().size()))
        return {};
    // The selection colour follows the focus, which is why focus changes repaint the viewport.
    if (m_core.isSelected(position))
        return hasFocus() ? p.selection : p.selectionInactive;
    if (position == m_hovered)
        return p.hover;
    if (position % 2 == 1)
        return kitpaint::withAlpha(p.hover, tokens::alpha::tableStripe);
    return {};
}

void VelmoraTableView::updateScrollRange()
{
    const int rh = std::max(1, m_config.rowHeight);
    // Worked in 64 bits and clamped into `int`, so a long list cannot overflow. Example: 100 rows
    // of 24 px in a 600 px viewport give a range of 0 to 1800.
    const qint64 total = qint64(m_core.shown().size()) * rh;
    const int visible = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, int(std::clamp<qint64>(total - visible, 0, std::numeric_limits<int>::max())));
    bar->setPageStep(visible);
    bar->setSingleStep(rh);
    QScrollBar* across = horizontalScrollBar();
    const int room = viewport()->width();
    int content = 0;
    for (int w : columnWidths())
        content += w;
    // Sideways range is what the summed column widths exceed the viewport by, 0 when they fit.
    across->setRange(0, std::max(0, content - room));
    across->setPageStep(room);
    across->setSingleStep(rh);
}

void VelmoraTableView::reveal(int position)
{
    // A hidden table has no viewport height to scroll against, so it is left alone.
    if (!isVisible() || position < 0)
        return;
    const int rh = m_config.rowHeight;
    const int top = position * rh;
    QScrollBar* bar = verticalScrollBar();
    const int offset = bar->value();
    const int visible = viewport()->height();
    // Scrolls as little as needed. Example: rows of 24, position 30, offset 0, 600 px visible: top
    // 720, bottom 744 exceeds 600, so the value becomes 144, putting the row at the bottom.
    if (top < offset)
        bar->setValue(top);
    else if (top + rh > offset + visible)
        bar->setValue(top + rh - visible);
}

void VelmoraTableView::clickHeader(const QString& id)
{
    for (const ColumnSpec& column : std::as_const(m_config.columns)) {
        if (column.id != id)
            continue;
        // `velmoraSortBy` gives the next sort state; an unchanged state means the click does
        // nothing.
        const VelmoraSortState next = velmoraSortBy(m_sort, id, column.sortable);
        if (next == m_sort)
            return;
        // Set before `sortChanged` runs, so a reconfiguration from inside it keeps this sort,
        // since `takeSortState` reads a config's initial sort only once.
        m_sort = next;
        // A copy: sorting configures this view again.
        if (const auto changed = m_source.sortChanged)
            changed();
        m_header->update();
        return;
    }
}

int VelmoraTableView::positionAt(QPoint viewportPoint) const
{
    // A point above the rows, or a row height of 0, is on no row.
    if (viewportPoint.y() < 0 || m_config.rowHeight <= 0)
        return -1;
    // Example: y 50, scroll 30, rows of 24: (50 + 30) / 24 = row 3; past the last row gives -1.
    const int at = (viewportPoint.y() + verticalScrollBar()->value()) / m_config.rowHeight;
    return at < int(m_core.shown().size()) ? at : -1;
}

void VelmoraTableView::setHovered(int position)
{
    if (position == m_hovered)
        return;
    const int before = m_hovered;
    m_hovered = position;
    // Only the old and the new hovered rows' strips are repainted.
    for (int at : {before, position}) {
        if (at >= 0)
            viewport()->update(QRect(0, at * m_config.rowHeight - verticalScrollBar()->value(), viewport()->width(),
                                     m_config.rowHeight));
    }
}

void VelmoraTableView::apply(const VelmoraTableCore::Effect& effect)
{
    // Copies: the owner may configure this table again from a callback, or
    // take it down (then nothing more happens here).
    const Source source = m_source;
    const QPointer<VelmoraTableView> self(this);
    // The row to open, by key: the owner may give other rows meanwhile.
    const QString openKey = effect.open >= 0 ? m_core.shown().value(effect.open) : QString();
    if (effect.report && source.report)
        source.report(*effect.report);
    // The owner deleted the table from its report callback.
    if (!self)
        return;
    if (effect.reveal >= 0)
        reveal(effect.reveal);
    // Accessibility hears the current row move only while the table has the focus.
    if (hasFocus() && (effect.reveal >= 0 || effect.report))
        VelmoraTableAccessible::currentMoved(this, m_core.current());
    viewport()->update();
    const int open = openKey.isNull() ? -1 : m_core.position(openKey);
    // `m_source` is read again here, so the open callback is that of the latest configuration.
    if (const auto openRow = m_source.open; open >= 0 && openRow)
        openRow(open);
}

void VelmoraTableView::press(QMouseEvent* event)
{
    // Read-only tables and other buttons ignore presses; so do presses below the last row.
    if (event->button() != Qt::LeftButton || !m_source.report)
        return;
    const int at = positionAt(event->position().toPoint());
    if (at < 0)
        return;
    // Focus is taken before the click is applied, so the new selection paints in the focused
    // colour.
    setFocus(Qt::MouseFocusReason);
    // A clock set on the table overrides the event's timestamp as the time the core judges double
    // clicks by.
    const qint64 time = m_clock ? m_clock() : qint64(event->timestamp());
    apply(m_core.click(at, modifiersOf(event->modifiers()), time));
}

void VelmoraTableView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    press(event);
}

void VelmoraTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this in place of the second press; the table keeps its own
    // double-click time, so it is a press like any other.
    event->accept();
    press(event);
}

void VelmoraTableView::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(positionAt(event->position().toPoint()));
}

void VelmoraTableView::leaveEvent(QEvent* event)
{
    setHovered(-1);
    QAbstractScrollArea::leaveEvent(event);
}

void VelmoraTableView::keyPressEvent(QKeyEvent* event)
{
    // A read-only table lets every key go on to its parents.
    if (!m_source.report) {
        event->ignore();
        return;
    }
    const VelmoraTableCore::Effect effect = m_core.key(event->key(), modifiersOf(event->modifiers()));
    if (!effect.handled) {
        event->ignore(); // on to the views around the table
        return;
    }
    event->accept();
    apply(effect);
}

void VelmoraTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // Only rows have menus; the header's requests go on to the parents.
    event->ignore();
}

bool VelmoraTableView::viewportEvent(QEvent* event)
{
    // Events that reach the viewport, where rows are drawn, as opposed to the header area.
    switch (event->type()) {
    case QEvent::Leave:
        setHovered(-1);
        break;
    case QEvent::ContextMenu: {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        const int at = positionAt(menuEvent->pos());
        // Only a mouse request on a row with a menu callback opens a menu; keyboard requests and
        // empty space go on to the parents.
        if (menuEvent->reason() != QContextMenuEvent::Mouse || at < 0 || !m_source.menu) {
            menuEvent->ignore();
            return false;
        }
        menuEvent->accept();
        const VelmoraTableCore::Effect effect = m_core.secondaryClick(at);
        // The entries first: reporting may configure the table with other rows.
        const QList<VelmoraMenuItem> items = m_source.menu(at, *effect.menuKeys);
        // Placed before `apply`, which may reconfigure or delete the table.
        const QPoint position = velmoraMenuPosition(viewport(), menuEvent->pos());
        VelmoraTableCore::Effect report;
        report.report = effect.report;
        const QPointer<VelmoraTableView> self(this);
        apply(report);
        // The menu is shown only if the report did not delete the table.
        if (self)
            showVelmoraMenu(viewport(), items, position, 180, {});
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void VelmoraTableView::focusInEvent(QFocusEvent* event)
{
    // Selected rows change colour with the focus.
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void VelmoraTableView::focusOutEvent(QFocusEvent* event)
{
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void VelmoraTableView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QRect vp = viewport()->geometry();
    // The header spans the viewport's width and sits over the margin left above it.
    m_header->setGeometry(vp.left(), 0, vp.width(), headerHeight + headerLine);
    // A new viewport size changes the page steps, the ranges and the column widths.
    updateScrollRange();
}

void VelmoraTableView::scrollContentsBy(int dx, int)
{
    // No pixels are moved: the whole viewport repaints at the new offset, and the hover is dropped
    // since other rows now lie under the pointer.
    setHovered(-1);
    viewport()->update();
    // The header follows only a sideways scroll.
    if (dx != 0)
        m_header->update();
}

QSize VelmoraTableView::sizeHint() const
{
    // Room for the header and ten rows; with rows of 24 that is 27 + 240 = 267 px.
    return {480, headerHeight + headerLine + 10 * m_config.rowHeight};
}

QSize VelmoraTableView::minimumSizeHint() const
{
    return {120, headerHeight + headerLine + m_config.rowHeight};
}

VelmoraTableView::KeptText& VelmoraTableView::keptText(const QFont& font, const QString& text) const
{
    // The whole cache is dropped when the font changes or it holds 4096 texts; a returned
    // reference is for use before the next call, which may clear or grow it.
    if (font != m_keptFont || m_keptTexts.size() >= keptWidths) {
        m_keptTexts.clear();
        m_keptFont = font;
    }
    auto kept = m_keptTexts.find(text);
    if (kept == m_keptTexts.end())
        kept = m_keptTexts.insert(text, {.width = textWidth(font, text)});
    return *kept;
}

const QString& VelmoraTableView::keptCut(const QFont& font, const QString& text, int width)
{
    KeptText& kept = keptText(font, text);
    // The cut text is kept with the width it was cut for and made again only for another width.
    if (kept.cutTo != width) {
        kept.cut = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
        kept.cutTo = width;
    }
    return kept.cut;
}

//   │8│ [text or badge, …] 8 [mark] 8 [mark] │8│   aligned by the column
QList<VelmoraMarkPlace> velmoraPlaceMarks(const QList<VelmoraCellMark>& marks, const QList<int>& widths, int x,
                                          int right, const QFontMetrics& metrics)
{
    QList<VelmoraMarkPlace> places;
    // Marks are placed left to right, each after an 8 px gap, and keep their width while it fits
    // the room left before `right`.
    for (int m = 0; m < int(marks.size()); ++m) {
        x += tokens::gap::tableMark;
        const int room = right - x;
        const VelmoraCellMark& mark = marks.at(m);
        if (widths.at(m) <= room) {
            places.append({m, x, widths.at(m), mark.text, bool(mark.badge)});
            x += widths.at(m);
            continue;
        }
        // The first mark that does not fit is cut to the room: a badge becomes a plain ellipsis, a
        // text is elided. It is placed only if the cut still fits, and every later mark is
        // dropped. Example: right 200, x 150: room 42 holds a 30 px mark, then at x 196 room 4
        // takes nothing.
        const QString shown = mark.badge ? QString(QChar(0x2026)) : metrics.elidedText(mark.text, Qt::ElideRight, room);
        if (!shown.isEmpty() && metrics.horizontalAdvance(shown) <= room)
            places.append({m, x, room, shown, false});
        break;
    }
    return places;
}

void VelmoraTableView::paintMarks(QPainter& painter, const QList<VelmoraCellMark>& marks,
                                  const QList<VelmoraMarkPlace>& places, const QRect& row) const
{
    const VelmoraTextStyle secondary = VelmoraText::secondary(this);
    for (const VelmoraMarkPlace& place : places) {
        const VelmoraCellMark& mark = marks.at(place.mark);
        if (place.badge) {
            // A badge keeps its own size, centred vertically in the row.
            const QSize size = VelmoraBadge::sizeFor(this, {mark.text, *mark.badge});
            VelmoraBadge::paint(painter, QRect(QPoint(place.x, row.top() + (row.height() - size.height()) / 2), size),
                                this, {mark.text, *mark.badge});
            continue;
        }
        painter.setFont(secondary.font);
        painter.setPen(secondary.color);
        // One extra pixel of rect width keeps a text of exactly its measured width from being cut.
        painter.drawText(QRect(place.x, row.top(), place.width + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         place.text);
    }
}

void VelmoraTableView::paintRow(QPainter& painter, int position, const QRect& rect, const QList<int>& widths)
{
    const QColor fill = rowFill(position);
    if (fill.isValid())
        painter.fillRect(rect, fill);
    const VelmoraTextStyle body = VelmoraText::body(this);
    const VelmoraTextStyle secondary = VelmoraText::secondary(this);
    const QFontMetrics markMetrics(secondary.font);
    int left = rect.left();
    for (int c = 0; c < int(widths.size()); ++c) {
        // A cell's room is its column minus the padding on each side; a column too narrow for any
        // room is skipped.
        const QRect space(left + cellPadding, rect.top(), std::max(0, widths[c] - 2 * cellPadding), rect.height());
        left += widths[c];
        if (space.width() <= 0 || !m_source.cell)
            continue;
        const VelmoraCell cell = m_source.cell(position, c);
        // The marks keep their width while they fit; the text takes what is left.
        QList<int> markWidths;
        int marks = 0;
        for (const VelmoraCellMark& mark : cell.marks) {
            const int w = mark.badge ? VelmoraBadge::sizeFor(this, {mark.text, *mark.badge}).width()
                                     : textWidth(secondary.font, mark.text);
            markWidths.append(w);
            marks += tokens::gap::tableMark + w;
        }
        const QSize badge = cell.badge ? VelmoraBadge::sizeFor(this, {cell.text, *cell.badge}) : QSize();
        const auto measured = [&](const QString& text) { return keptText(body.font, text).width; };
        const int natural = cell.badge ? badge.width() : measured(cell.text);
        // Plain text may shrink to its least width, but no further than its natural one, so the
        // clamp below has a valid range.
        const int least = cell.badge ? 0 : std::min(natural, leastTextWidth(cell.text, measured));
        // Example: room 100, one 32 px mark (40 with its gap), text 90 wide: the text gets 60 and
        // is elided. When even the least width overflows, the text keeps it and the marks are cut
        // instead.
        const int textW = std::clamp(space.width() - marks, least, natural);
        // Text and marks are aligned as one group by the column's alignment.
        int x = alignedLeft(space, textW + marks, m_config.columns.at(c).align);
        painter.save();
        // The clip keeps a text held at its least width, and any marks, inside the cell.
        painter.setClipRect(space);
        if (cell.badge) {
            VelmoraBadge::paint(painter, QRect(x, rect.top() + (rect.height() - badge.height()) / 2, textW, badge.height()),
                                this, {cell.text, *cell.badge});
        } else if (!cell.text.isEmpty()) {
            painter.setFont(body.font);
            painter.setPen(body.color);
            // Only text wider than its room is cut, once for its width.
            painter.drawText(QRect(x, rect.top(), textW, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             textW < natural ? keptCut(body.font, cell.text, textW) : cell.text);
        }
        paintMarks(painter, cell.marks,
                   velmoraPlaceMarks(cell.marks, markWidths, x + textW, space.right() + 1, markMetrics), rect);
        painter.restore();
    }
}

void VelmoraTableView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int count = int(m_core.shown().size());
    // Counts the rows this paint drew.
    m_lastPainted = 0;
    if (count == 0) {
        const VelmoraTextStyle style = VelmoraText::secondary(this);
        painter.setFont(style.font);
        painter.setPen(style.color);
        // An empty table shows the config's empty text, centred in the viewport.
        painter.drawText(viewport()->rect(), Qt::AlignCenter, m_config.emptyText);
        return;
    }
    const int rh = std::max(1, m_config.rowHeight);
    const int offset = verticalScrollBar()->value();
    const QRect dirty = event->rect();
    // Only rows touching the dirty rect are painted. Example: scroll 100, dirty rows 0 to 299,
    // rows of 24: rows 4 through 16.
    const int first = std::max(0, (offset + dirty.top()) / rh);
    const int last = std::min(count - 1, (offset + dirty.bottom()) / rh);
    const QList<int> widths = columnWidths();
    int content = 0;
    for (int w : widths)
        content += w;
    const int left = -horizontalScrollBar()->value();
    // Each row spans at least the viewport, so fills reach its right edge even when the columns
    // are narrower.
    const int across = std::max(content, viewport()->width());
    for (int at = first; at <= last; ++at) {
        paintRow(painter, at, QRect(left, at * rh - offset, across, rh), widths);
        ++m_lastPainted;
    }
}

} // namespace quillane
