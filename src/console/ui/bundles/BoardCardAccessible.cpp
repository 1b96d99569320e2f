#include "console/ui/bundles/BoardCardAccessible.h"

#include "console/ui/bundles/BoardColumn.h"
#include "kit/PaintedAccessible.h"

namespace quillane::BoardCardAccessible {

namespace {

QString spokenName(const BoardCard& card, bool outOfRange)
{
    const QString number = card.lcn > 0 ? QString::number(card.lcn) : QStringLiteral("no number");
    QString name = number + QStringLiteral(", ") + card.name;
    if (outOfRange)
        name += QStringLiteral(", out of range");
    return name;
}

// One card, by its channel id: it stays the same card while the column is
// configured again, and is invalid once the card has left the column.
class CardInterface : public PaintedItemAccessible {
public:
    CardInterface(BoardCardList* list, QString channelId)
        : PaintedItemAccessible(list, list->accessibleLife().watch()), m_list(list), m_id(std::move(channelId))
    {
    }

protected:
    bool itemValid() const override { return index() >= 0; }

    QString itemText(QAccessible::Text t) const override
    {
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
        s.focusable = true;
        s.selected = m_list->isSelected(m_id);
        s.focused = m_list->focusedCard() == m_id;
        return s;
    }

private:
    qsizetype index() const { return m_list->indexOf(m_id); }

    // Read only while the list lives (see PaintedItemAccessible).
    BoardCardList* m_list;
    QString m_id;
};

// The cards are the only children; the insertion line is no item.
class ListInterface : public PaintedListAccessible<QString> {
public:
    explicit ListInterface(BoardCardList* list) : PaintedListAccessible(list, list->accessibleLife().watch()) {}

protected:
    int itemCount() const override { return int(list()->cards().size()); }
    QString keyAt(int index) const override { return list()->cards()[index].id; }
    int indexOfKey(const QString& id) const override { return int(list()->indexOf(id)); }
    QAccessibleInterface* makeItem(const QString& id) const override { return new CardInterface(list(), id); }
    int itemAt(QPoint pos) const override { return int(list()->cardAt(pos)); }
    int focusedIndex() const override { return int(list()->indexOf(list()->focusedCard())); }

private:
    BoardCardList* list() const { return static_cast<BoardCardList*>(widget()); }
};

} // namespace

void install()
{
    installPaintedAccessible<BoardCardList, ListInterface>();
}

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
    Reported now{.selected = list->selectedCards(), .focused = list->focusedCard()};
    // Qt passes events on only while a screen reader listens.
    if (QAccessible::isActive()) {
        const auto shown = [list](const QString& id) { return list->indexOf(id) >= 0; };
        for (const Notice& notice : noticesBetween(reported, now, shown)) {
            QAccessibleEvent event(list, notice.type);
            event.setChild(int(list->indexOf(notice.channelId)));
            QAccessible::updateAccessibility(&event);
        }
    }
    reported = std::move(now);
}

} // namespace quillane::BoardCardAccessible
