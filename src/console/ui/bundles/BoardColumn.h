#pragma once
// One column of the bundles board and the cards in it. The board
// configures a column again on every change; every action is a callback of
// the board, the column never talks to a store.
//
//   column 270 wide (+ 12 margin), group colour, radius 10, border 1
//   separator (2 accent while an accepted drag hovers)
//   header: title / subtitle (2 lines)      [count] [menu-<id>] [edit-<id>]
//   ─ range row ─
//   cards (6 padding): [lcn 36] name ........ [!]
//
// Cards are painted by the column's card list, not made of widgets: a
// bundle of hundreds of channels costs what the part scrolled into view
// costs. The list hit-tests clicks, drags and context menus itself and
// tells where each card lies (cardRect); the column is the one drop target
// and plays each card's drop slot: a single card of the column over another
// one shows the insertion line on that card's edge, anything else falls
// through to the column.

#include "console/ui/bundles/BoardCard.h"
#include "console/ui/bundles/BoardCardList.h"
#include "kit/Tokens.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;
class QStackedWidget;
class QVBoxLayout;

namespace quillane {

class ClampedLabel;
class VelmoraBadge;
class VelmoraButton;
class VelmoraLabel;
class VelmoraScrollArea;

class BoardCardList;
class BoardColumnHeader;

class BoardColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 270;
    static constexpr int margin = tokens::space::large;

    struct Config {
        std::optional<cv1::Bundle> bundle{};
        QString title{};
        QString subtitle{};
        std::optional<qint64> count{};
        QList<BoardCard> cards{};
        QSet<QString> selected{}; // the board's selection (a shared copy)
        bool canEdit = false;
        std::function<void(const QString& id, Qt::KeyboardModifiers modifiers)> onTap{};
        std::function<void(const QStringList& ids)> onDrop{};
        std::function<void()> onEdit{};
        std::function<void(const QString& moved, const QString& target, bool after)> onReorder{};
        std::function<void(const QString& channelId)> onChangeNumber{};
        std::function<void()> onRenumber{};
        QWidget* rangeRow = nullptr;
        std::function<QStringList(const QString& id)> payload{}; // what a drag of a card carries
        std::function<void(bool dragging)> onDragging{};          // a drag of a card starts or ends
    };

    // The insertion line while one shows: the card it marks, whether it sits
    // on that card's bottom edge, and where it lies in the column.
    struct Insertion {
        QString cardId;
        bool after = false;
        QRect line;
    };

    explicit BoardColumn(QWidget* parent = nullptr);
    ~BoardColumn() override;
    void configure(Config config);
    const Config& config() const { return m_config; }

    bool dragHover() const { return m_hover; }
    int borderWidth() const { return m_hover ? 2 : 1; }
    // Whether the column shows a card for `channelId`.
    bool hasCard(const QString& channelId) const { return m_index.contains(channelId); }
    // The ids of the cards, top to bottom.
    QStringList cardIds() const;
    // Where the card of `channelId` lies, in the column's coordinates (in a
    // long column it may lie outside the part scrolled into view); empty
    // when the column has no such card.
    QRect cardRect(const QString& channelId) const;
    // Scrolls the card list so that the card of `channelId` shows.
    void revealCard(const QString& channelId);
    // Gives the card of `channelId` the keyboard focus (its list's current
    // card); false when the column has no such card.
    bool focusCard(const QString& channelId, Qt::FocusReason reason);
    BoardCardList* cardList() const { return m_list; }
    std::optional<Insertion> insertion() const;
    // The board's selection changed.
    void setSelection(QSet<QString> selected);
    // The card being dragged (drawn at 40 % opacity), or empty.
    QString draggedCard() const;
    VelmoraLabel* emptyLabel() const { return m_empty; }
    VelmoraScrollArea* cardScroll() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class BoardCardList;
    struct Target {
        qsizetype card = -1; // the card whose slot takes the drag, else -1
        bool after = false;
        bool column = false; // the column takes it
    };
    Target targetAt(QPointF position, const QMimeData* mime) const;
    bool takes() const;
    bool hasSlots() const;
    void setHover(bool hover);
    QRegion borderRegion() const;

    Config m_config;
    QHash<QString, qsizetype> m_index;
    bool m_hover = false;
    BoardColumnHeader* m_header;
    VelmoraLabel* m_title;
    ClampedLabel* m_subtitle;
    VelmoraBadge* m_badge;
    VelmoraButton* m_menu;
    VelmoraButton* m_edit;
    QWidget* m_rangeBox;
    QVBoxLayout* m_rangeLayout;
    QPointer<QWidget> m_rangeRow;
    QStackedWidget* m_stack;
    VelmoraScrollArea* m_scroll;
    BoardCardList* m_list;
    VelmoraLabel* m_empty;
};

} // namespace quillane
