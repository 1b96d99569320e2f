#pragma once
// One column of the bundles board and the cards in it. Both are views that
// the board configures again on every change; every action is a callback
// of the board, neither talks to a store.
//
//   column 270 wide (+ 12 margin), group colour, radius 10, border 1
//   separator (2 accent while an accepted drag hovers)
//   header: title / subtitle (2 lines)      [count] [menu-<id>] [edit-<id>]
//   ─ range row ─
//   cards (6 padding): [lcn 36] name ........ [!]

#include "kit/Children.h"
#include "kit/DropSlot.h"
#include "wire/Wire.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QStackedWidget;

namespace quillane {

class VelmoraBadge;
class VelmoraButton;
class VelmoraLabel;
class VelmoraScrollArea;

// --- plain functions of the board ---

// Whether the card's number lies outside `bundle`'s range (never without a
// bundle or a number).
bool isOutOfRange(const cv1::Channel& channel, const std::optional<cv1::Bundle>& bundle);
// The display name, or the id when it is empty.
QString cardName(const cv1::Channel& channel);
// What a card drags: the selection in selection order when it is selected,
// else its own id alone.
QStringList dragPayload(const QString& cardId, const QStringList& selection);
// The pill under the pointer: the name for one id, else "n channels".
QString pillText(const QStringList& payload, const QString& name);
// Whether a card's slot takes `payload`: exactly one id of its own column
// other than its own.
bool slotAccepts(const QStringList& payload, const QString& cardId, const std::function<bool(const QString&)>& inColumn);
// The selection after a click on `id` with `modifiers`.
QStringList tapSelection(const QStringList& selection, const QString& id, Qt::KeyboardModifiers modifiers);
// "Base  ·  LCN 100-199  ·  ₱129.00 / sub / month"
QString bundleSubtitle(const cv1::Bundle& bundle);
// "12 channels"
QString unbundledSubtitle(qsizetype count);
// The order of a bundle's cards: numbered by number, then unnumbered, ties
// by id (the renumber plan's order).
bool planOrderLess(const cv1::Channel* a, const cv1::Channel* b);

class BoardCardFace;

class BoardCard : public VelmoraDropSlot<QStringList> {
    Q_OBJECT
public:
    struct Config {
        cv1::Channel channel{};
        std::optional<cv1::Bundle> bundle{};
        bool selected = false;
        bool canEdit = false;
        std::function<void(const QString& id, Qt::KeyboardModifiers modifiers)> onTap{};
        std::function<void(const QString& moved, const QString& target, bool after)> onReorder{}; // none: no slot
        std::function<void(const cv1::Channel&)> onChangeNumber{};
        std::function<bool(const QString& id)> inColumn{};
        std::function<QStringList(const QString& id)> payload{}; // what a drag of this card carries
        std::function<void(bool dragging)> onDragging{};          // a drag of this card starts or ends
    };

    explicit BoardCard(QWidget* parent = nullptr);
    void configureCard(Config config);
    const Config& cardConfig() const { return m_config; }

    bool outOfRange() const { return isOutOfRange(m_config.channel, m_config.bundle); }
    bool hasSlot() const { return m_config.canEdit && m_config.bundle && m_config.onReorder; }
    BoardCardFace* face() const { return m_face; }

private:
    friend class BoardCardFace;
    Config m_config;
    BoardCardFace* m_face;
};

// The painted card inside the slot: number, name, warning.
class BoardCardFace : public QWidget {
    Q_OBJECT
public:
    explicit BoardCardFace(BoardCard* card);
    QSize sizeHint() const override { return {240, 34}; }
    bool isDragging() const { return m_dragging; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void startDrag();

    BoardCard* m_card;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

class BoardColumnHeader;

class BoardColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 270;
    static constexpr int margin = 12;

    struct Config {
        std::optional<cv1::Bundle> bundle{};
        QString title{};
        QString subtitle{};
        std::optional<qint64> count{};
        std::vector<const cv1::Channel*> channels{};
        const QSet<QString>* selected = nullptr;
        bool canEdit = false;
        std::function<void(const QString& id, Qt::KeyboardModifiers modifiers)> onTap{};
        std::function<void(const QStringList& ids)> onDrop{};
        std::function<void()> onEdit{};
        std::function<void(const QString& moved, const QString& target, bool after)> onReorder{};
        std::function<void(const cv1::Channel&)> onChangeNumber{};
        std::function<void()> onRenumber{};
        QWidget* rangeRow = nullptr;
        std::function<QStringList(const QString& id)> payload{};
        std::function<void(bool dragging)> onDragging{};
    };

    explicit BoardColumn(QWidget* parent = nullptr);
    void configure(Config config);

    // The insertion line while one shows: the card it marks, whether it sits
    // on that card's bottom edge, and where it lies in the column.
    struct Insertion {
        QString cardId;
        bool after = false;
        QRect line;
    };

    bool dragHover() const { return m_hover; }
    int borderWidth() const { return m_hover ? 2 : 1; }
    // Whether the column shows a card for `channelId`.
    bool hasCard(const QString& channelId) const { return m_ids.contains(channelId); }
    // The ids of the cards, top to bottom.
    QStringList cardIds() const;
    // Where the card of `channelId` lies, in the column's coordinates (in a
    // long column it may lie outside the part scrolled into view); empty
    // when the column has no such card.
    QRect cardRect(const QString& channelId) const;
    std::optional<Insertion> insertion() const;
    BoardCard* card(const QString& id) const { return m_cards.find(id); }
    VelmoraLabel* emptyLabel() const { return m_empty; }
    VelmoraScrollArea* cardScroll() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool takes(const QMimeData* mime) const;
    void setHover(bool hover);

    Config m_config;
    bool m_hover = false;
    QSet<QString> m_ids;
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
    QVBoxLayout* m_cardLayout;
    QList<QPointer<QWidget>> m_heldCards;
    VelmoraKeyedWidgets<BoardCard> m_cards;
    VelmoraLabel* m_empty;
};

} // namespace quillane
