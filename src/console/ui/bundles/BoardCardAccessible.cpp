/*
 * Exposes a BoardCardList to assistive technology as a one-column table whose cells are the cards.
 * ListInterface answers table and selection queries by reading the list's cards and selection. It
 * makes a CardInterface per card keyed by channel id, so a cell keeps pointing at its card while
 * the list is configured again. A cell's actions call back into the list as a tap, a Ctrl-tap, a
 * focus change or a menu. selectionChanged compares what was last reported with the list's current
 * selection and focus, and sends an event for each difference that noticesBetween finds.
 */
#include "console/ui/bundles/BoardCardAccessible.h"

#include "console/ui/bundles/BoardColumn.h"
#include "kit/PaintedAccessible.h"

namespace quillane::BoardCardAccessible {

namespace {

// A card numbered 12 named "News" and out of range reads "12, News, out of range". A card numbered
// 0 reads "no number, News".
QString spokenName(const BoardCard& card, bool outOfRange)
{
    const QString number = card.lcn > 0 ? QString::number(card.lcn) : QStringLiteral("no number");
    QString name = number + QStringLiteral(", ") + card.name;
    if (outOfRange)
        name += QStringLiteral(", out of range");
    return name;
}

// The standard action names that actionNames, doAction and keyBindingsForAction compare against.
const QString press = QAccessibleActionInterface::pressAction();
const QString toggle = QAccessibleActionInterface::toggleAction();
const QString focus = QAccessibleActionInterface::setFocusAction();
const QString menu = QAccessibleActionInterface::showMenuAction();

QAccessibleInterface* listOf(BoardCardList* list)
{
    return QAccessible::queryAccessibleInterface(list);
}

// One card, by its channel id: it stays the same card while the column is
// configured again, and is invalid once the card has left the column. A
// cell of the list's one column.
class CardInterface : public PaintedItemAccessible,
                      public QAccessibleActionInterface,
                      public QAccessibleTableCellInterface {
public:
    CardInterface(BoardCardList* list, QString channelId)
        : PaintedItemAccessible(list, list->accessibleLife().watch()), m_list(list), m_id(std::move(channelId))
    {
    }

    // Only the action and table-cell casts are answered; every other type gives null.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // --- actions ---
    QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        // The menu action is offered only while the list has a menu.
        QStringList names{press, toggle, focus};
        if (m_list->hasMenu())
            names << menu;
        return names;
    }

    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        // Copies: an action may configure the column again.
        BoardCardList* list = m_list;
        const QString id = m_id;
        // Press is a plain tap and toggle is a Ctrl-tap, matching a click and a Ctrl-click on the
        // card.
        if (name == press)
            list->tapCard(id, {});
        else if (name == toggle)
            list->tapCard(id, Qt::ControlModifier);
        else if (name == focus)
            focusCard(list, id);
        else if (name == menu)
            list->showMenu(id, list->cardRect(list->indexOf(id)).bottomLeft());
    }

    // The focus action has no key binding, so it returns an empty list.
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == press)
            return {QStringLiteral("Space")};
        if (name == toggle)
            return {QStringLiteral("Ctrl+Space")};
        if (name == menu)
            return {QStringLiteral("Menu"), QStringLiteral("Shift+F10")};
        return {};
    }

    // --- cell of the list's one column ---
    bool isSelected() const override { return isValid() && m_list->isSelected(m_id); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return isValid() ? 0 : -1; }
    // The current position of the card in the list, or -1 once it has left.
    int rowIndex() const override { return isValid() ? int(index()) : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return readable() ? listOf(m_list) : nullptr; }

protected:
    // The item stays valid while its channel id is still among the list's cards.
    bool itemValid() const override { return index() >= 0; }

    QString itemText(QAccessible::Text t) const override
    {
        // The identifier text is "card-" plus the channel id, so it stays the same when the card
        // is renumbered or moved.
        if (t == velmoraIdentifierText)
            return QStringLiteral("card-") + m_id;
        if (t != QAccessible::Name)
            return {};
        const BoardCard& card = m_list->cards()[index()];
        return spokenName(card, m_list->outOfRange(card));
    }

    QRect itemRect() const override { return onScreen(m_list->cardRect(index())); }

    QAccessible::State itemState() const override
    {
        QAccessible::State s;
        s.selectable = true;
        // Focusable follows the list's focus policy. Focused compares the list's focused card id
        // with this card's id.
        s.focusable = m_list->focusPolicy() != Qt::NoFocus;
        s.selected = m_list->isSelected(m_id);
        s.focused = m_list->focusedCard() == m_id;
        return s;
    }

private:
    // Makes the card current, then gives the list keyboard focus.
    static void focusCard(BoardCardList* list, const QString& id)
    {
        list->setCurrentCard(id);
        list->setFocus(Qt::OtherFocusReason);
    }

    qsizetype index() const { return m_list->indexOf(m_id); }

    // Read only while the list lives (see PaintedItemAccessible).
    BoardCardList* m_list;
    QString m_id;
};

// The cards are the only children; the insertion line is no item.
class ListInterface : public PaintedListAccessible<QString>, public QAccessibleTableInterface {
public:
    explicit ListInterface(BoardCardList* list) : PaintedListAccessible(list, list->accessibleLife().watch()) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The table interface is offered only while the list is valid; otherwise the base class
        // answers.
        if (type == QAccessible::TableInterface && isValid())
            return static_cast<QAccessibleTableInterface*>(this);
        return PaintedListAccessible::interface_cast(type);
    }

    // --- the cards as a table of one column ---
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Only column 0 exists, so a row maps straight to the child at that index.
    QAccessibleInterface* cellAt(int row, int column) const override { return column == 0 ? child(row) : nullptr; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return isValid() ? 1 : 0; }
    int rowCount() const override { return childCount(); }
    int selectedCellCount() const override { return selectedRowCount(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedColumns() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const int row : selectedRows())
            cells << child(row);
        return cells;
    }

    // Top to bottom.
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (!isValid())
            return rows;
        const QList<BoardCard>& cards = list()->cards();
        // Walks the cards in order, so selected rows come out top to bottom.
        for (int i = 0; i < int(cards.size()); ++i) {
            if (list()->isSelected(cards[i].id))
                rows << i;
        }
        return rows;
    }

    bool isRowSelected(int row) const override
    {
        // Bounds are checked before keyAt, which indexes the cards directly.
        return isValid() && row >= 0 && row < itemCount() && list()->isSelected(keyAt(row));
    }

    bool selectRow(int row) override { return choose(row, true); }
    bool unselectRow(int row) override { return choose(row, false); }

protected:
    int itemCount() const override { return int(list()->cards().size()); }
    QString keyAt(int index) const override { return list()->cards()[index].id; }
    int indexOfKey(const QString& id) const override { return int(list()->indexOf(id)); }
    QAccessibleInterface* makeItem(const QString& id) const override { return new CardInterface(list(), id); }
    int itemAt(QPoint pos) const override { return int(list()->cardAt(pos)); }
    int focusedIndex() const override { return int(list()->indexOf(list()->focusedCard())); }
    void addState(QAccessible::State& s) const override { s.multiSelectable = true; }

private:
    BoardCardList* list() const { return static_cast<BoardCardList*>(widget()); }

    // Adds the card to the selection or takes it out, as a Ctrl-click does.
    bool choose(int row, bool select)
    {
        if (!isValid() || row < 0 || row >= itemCount())
            return false;
        const QString id = keyAt(row);
        if (list()->isSelected(id) != select)
            list()->tapCard(id, Qt::ControlModifier);
        return list()->indexOf(id) < 0 || list()->isSelected(id) == select;
    }
};

} // namespace

void install()
{
    installPaintedAccessible<BoardCardList, ListInterface>();
}

// An id counts as added when it is selected now but was not before. An id counts as removed only
// while `shown` still finds it, so a card that has left the list raises no removal. Additions come
// first, then removals, each sorted by id, then one focus notice if focus moved to a non-empty
// card. With before {a, b} focused on a and now {b, c} focused on c, where a is still shown, the
// notices are: add c, remove a, focus c.
QList<Notice> noticesBetween(const Reported& before, const Reported& now,
                             const std::function<bool(const QString&)>& shown)
{
    QStringList added;
    for (const QString& id : now.selected) {
        if (!before.selected.contains(id))
            added.append(id);
    }
    QStringList removed;
    for (const QString& id : before.selected) {
        if (!now.selected.contains(id) && shown(id))
            removed.append(id);
    }
    added.sort();
    removed.sort();
    QList<Notice> notices;
    for (const QString& id : std::as_const(added))
        notices.append({id, QAccessible::SelectionAdd});
    for (const QString& id : std::as_const(removed))
        notices.append({id, QAccessible::SelectionRemove});
    if (!now.focused.isEmpty() && now.focused != before.focused)
        notices.append({now.focused, QAccessible::Focus});
    return notices;
}

void selectionChanged(BoardCardList* list, Reported& reported)
{
    // The snapshot is stored even when no screen reader listens, so later events report only later
    // changes.
    Reported now{.selected = list->selectedCards(), .focused = list->focusedCard()};
    // Qt passes events on only while a screen reader listens.
    if (QAccessible::isActive()) {
        const auto shown = [list](const QString& id) { return list->indexOf(id) >= 0; };
        for (const Notice& notice : noticesBetween(reported, now, shown)) {
            QAccessibleEvent event(list, notice.type);
            // The child is the card's current index, found from its channel id.
            event.setChild(int(list->indexOf(notice.channelId)));
            QAccessible::updateAccessibility(&event);
        }
    }
    reported = std::move(now);
}

} // namespace quillane::BoardCardAccessible
