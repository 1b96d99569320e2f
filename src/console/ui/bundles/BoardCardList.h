#pragma once
// The painted cards of a board column: one widget paints every card of the
// column, hit-tests clicks, drags and context menus itself and shows the
// insertion line on a card's edge while the column plays that card's drop
// slot. It reads the column's state (cards, selection, callbacks).
//
// The list is one Tab stop: its current card holds the keyboard focus (the
// focus ring goes round it), the arrows, Home and End make another card
// current, and keys act on the current card as clicks do (see
// cardKeyAction).

#include "console/ui/bundles/BoardCard.h"
#include "console/ui/bundles/BoardCardAccessible.h"
#include "kit/PaintedAccessible.h"

#include <QSet>
#include <QWidget>

namespace quillane {

class BoardColumn;
class VelmoraInsertionLine;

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
    // The card that holds the keyboard focus: the current card while the
    // list has the focus, else empty.
    QString focusedCard() const;
    // The card the keys act on once the list has the focus (empty: none).
    const QString& currentCard() const { return m_current; }
    // Makes the card of `channelId` current, scrolled into view.
    void setCurrentCard(QString channelId);
    // What a click on the card of `channelId` does to the selection.
    void tapCard(QString channelId, Qt::KeyboardModifiers modifiers);
    // Whether the cards have a menu ("Change number…"), and opens it for
    // the card of `channelId` at `local` (selecting the card first when it
    // is not selected, as a secondary click does).
    bool hasMenu() const;
    void showMenu(QString channelId, QPoint local);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    void startDrag(qsizetype index);
    void paintCard(QPainter& painter, const BoardCard& card, const QRect& rect) const;
    // The current card's outline, for the focus ring.
    QRectF currentBox() const;
    // Tells the focus ring and assistive tools where the focus is now.
    void focusMoved();

    BoardColumn* m_column;
    QString m_pressed; // the card a left press went down on
    QPoint m_pressAt;
    QString m_dragged;
    QString m_current;
    qsizetype m_currentIndex = -1; // its place, for when it leaves the column
    VelmoraInsertionLine* m_line;
    qsizetype m_lineCard = -1;
    bool m_lineAfter = false;
    BoardCardAccessible::Reported m_reported;
    VelmoraPaintedLife m_life;
};

} // namespace quillane
