#pragma once
// What assistive tools see of a column's painted cards: the card list is a
// list with one item per card, named as a person reads the card ("101,
// News 24", "no number, Ex", "250, Sport, out of range"), selected and
// focused as the board shows it, at the card's rectangle.
//
// The list offers its selection as a list view does in this Qt (6.4 has no
// selection interface of its own): as a table of one column whose selected
// rows are the selected cards, selected and unselected a card at a time as
// a Ctrl-click does. Each card has the actions of a click: press (as a
// plain click), toggle (as a Ctrl-click), set focus, and, where the card
// has its menu, show menu.

#include <QAccessible>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace quillane {

class BoardCardList;

namespace BoardCardAccessible {

// Registers the interface with Qt's accessibility (once per process).
void install();

// What a card list last told assistive tools.
struct Reported {
    QSet<QString> selected;
    QString focused;
};

// One thing to tell assistive tools about a card.
struct Notice {
    QString channelId;
    QAccessible::Event type; // SelectionAdd, SelectionRemove or Focus
    bool operator==(const Notice&) const = default;
};

// What changed from `before` to `now`: the cards selected, then those
// unselected that the column still shows (`shown`), each by id, then the
// card that took the focus.
QList<Notice> noticesBetween(const Reported& before, const Reported& now,
                             const std::function<bool(const QString&)>& shown);

// Tells assistive tools what changed among `list`'s cards since
// `reported`; then records the new state there.
void selectionChanged(BoardCardList* list, Reported& reported);

} // namespace BoardCardAccessible

} // namespace quillane
