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

#include "console/ui/bundles/BoardCardAccessible.h"
#include "kit/PaintedAccessible.h"
#include "kit/Tokens.h"
#include "wire/Wire.h"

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

class VelmoraBadge;
class VelmoraButton;
class VelmoraInsertionLine;
class VelmoraLabel;
class VelmoraScrollArea;

// --- plain functions of the board ---

// Whether a number lies outside `bundle`'s range (never without a bundle or
// a number).
bool isOutOfRange(qint64 lcn, const std::optional<cv1::Bundle>& bundle);
bool isOutOfRange(const cv1::Channel& channel, const std::optional<cv1::Bundle>& bundle);
// The display name, or the id when it is empty.
QString cardName(const cv1::Channel& channel);
// The pill under the pointer: the name for one id, else "n channels".
QString pillText(const QStringList& payload, const QString& name);
// "Base  ·  LCN 100-199  ·  ₱129.00 / sub / month"
QString bundleSubtitle(const cv1::Bundle& bundle);
// "12 channels"
QString unbundledSubtitle(qsizetype count);
// The order of a bundle's cards: numbered by number, then unnumbered, ties
// by id (the renumber plan's order).
bool planOrderLess(const cv1::Channel* a, const cv1::Channel* b);

// One card: what it shows, copied out of the catalogue.
struct BoardCard {
    static constexpr int height = 34; // 2 margin above and below included
    static constexpr int padding = tokens::space::small; // around the list of cards

    QString id;
    qint64 lcn = 0;
    QString name; // the display name, or the id

    static BoardCard of(const cv1::Channel& channel);
    bool operator==(const BoardCard&) const = default;
};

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
    VelmoraLabel* m_subtitle;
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

// The painted cards of a column.
class BoardCardList : public QWidget {
    Q_OBJECT
public:
    explicit BoardCardList(BoardColumn* column);
    ~BoardCardList() override;

    QSize sizeHint() const override;
    // The card at `point` of the list, or -1.
    qsizetype cardAt(QPoint point) const;
    QRect cardRect(qsizetype index) const;
    // Shows the insertion line on the top or bottom edge of a card, or
    // hides it (index -1); only the line's old and new places repaint.
    void setInsertion(qsizetype index, bool after);
    qsizetype insertionCard() const { return m_lineCard; }
    bool insertionAfter() const { return m_lineAfter; }
    VelmoraInsertionLine* line() const { return m_line; }
    const QString& dragged() const { return m_dragged; }
    void cardsChanged();
    // The board's selection changed: repaints and tells assistive tools.
    void selectionChanged();
    // Assistive tools read the cards only while this and its column live.
    const VelmoraPaintedLife& accessibleLife() const { return m_life; }
    void endAccessibleLife() { m_life.end(); }

    // The cards as they are painted, top to bottom, and the index of one
    // (-1 when the column has none of that id).
    const QList<BoardCard>& cards() const;
    qsizetype indexOf(const QString& channelId) const;
    bool outOfRange(const BoardCard& card) const;
    bool isSelected(const QString& channelId) const;
    // The selected cards of this column.
    QSet<QString> selectedCards() const;
    // The card the board's keys act on while the board holds the focus
    // (the only selected card), or empty.
    QString focusedCard() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void startDrag(qsizetype index);
    void paintCard(QPainter& painter, const BoardCard& card, const QRect& rect) const;

    BoardColumn* m_column;
    QString m_pressed; // the card a left press went down on
    QPoint m_pressAt;
    QString m_dragged;
    VelmoraInsertionLine* m_line;
    qsizetype m_lineCard = -1;
    bool m_lineAfter = false;
    BoardCardAccessible::Reported m_reported;
    VelmoraPaintedLife m_life;
};

} // namespace quillane
