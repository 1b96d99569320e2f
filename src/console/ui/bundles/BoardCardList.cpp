/*
 * Paints every card of one board column in a single widget and turns pointer and key input on
 * those cards into the column's callbacks. Each card sits in a fixed-height row at padding + index
 * × height, so sizeHint, cardAt, cardRect and the repaint range in paintEvent all use the same
 * arithmetic. The cards, selection, id index and callbacks belong to the owning column (m_config,
 * m_index); the list keeps only its current card, press and drag state and the insertion line.
 * Each change of current card, focus or selection goes to the focus ring and to
 * BoardCardAccessible, which compares it with m_reported. A left press becomes a tap on release,
 * unless the pointer first moves past the drag distance, which starts a drag instead.
 */
#include "console/ui/bundles/BoardCardList.h"

#include "console/ui/bundles/BoardColumn.h"
#include "console/ui/bundles/BoardRules.h"
#include "kit/DropSlot.h"
#include "kit/FocusRing.h"
#include "kit/Menu.h"
#include "kit/Paint.h"
#include "kit/ScrollArea.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <utility>

namespace quillane {

namespace {

// numberSlot is the width kept for the number text, triangleSize is the side of the out-of-range
// triangle, and cardRadius is shared by the painted card and the focus ring's shape.
constexpr int numberSlot = 36;
constexpr int triangleSize = 13;
constexpr qreal cardRadius = 6;

// A card's box inside its slot: 2 units of margin above and below.
QRectF cardBox(const QRect& slot)
{
    // The half-unit insets put a 1 px antialiased pen on pixel centres. For example, a slot of (4,
    // 4, 200, 40) gives a box at (4.5, 6.5), 199 × 35.
    return QRectF(slot).adjusted(0.5, 2.5, -0.5, -2.5);
}

// Builds the drag image: an accent pill as wide as the text plus 20 and as tall as a line plus 10.
// It is sized in logical units and backed at the screen's pixel ratio. For example, text 80 wide
// and 16 high at ratio 2 gives a 100 × 26 pill over a 200 × 52 pixmap.
QPixmap pillPixmap(const QWidget* context, const QString& text)
{
    const VelmoraPalette& palette = VelmoraTheme::of(context);
    QFont font = context->font();
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(text) + 20, metrics.height() + 10);
    const qreal ratio = context->devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.accent);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 8, 8);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return pixmap;
}

} // namespace

BoardCardList::BoardCardList(BoardColumn* column) : QWidget(column), m_column(column)
{
    BoardCardAccessible::install();
    VelmoraTheme::follow(this);
    // The insertion line starts hidden and shows only while a drag plays a card's slot.
    m_line = new VelmoraInsertionLine(this);
    m_line->hide();
    // Tab focus only: a click on a card taps it without moving the keyboard focus into the list.
    setFocusPolicy(Qt::TabFocus);
    // The ring's shape is asked for each time it is needed, so it follows whichever card is
    // current.
    VelmoraFocusRing::attach(this, [this] { return VelmoraFocusRing::Shape{currentBox(), cardRadius}; });
}

BoardCardList::~BoardCardList()
{
    // After this, currentBox and the accessibility queries stop reading the column. The column's
    // destructor also ends this life, before its own state goes.
    m_life.end();
}

QSize BoardCardList::sizeHint() const
{
    const qsizetype count = m_column->m_config.cards.size();
    // For example, 3 cards give 2 × padding + 3 × height; with no cards only the two paddings
    // remain.
    return {BoardColumn::width - 4, int(2 * BoardCard::padding + count * BoardCard::height)};
}

void BoardCardList::cardsChanged()
{
    const QSize hint = sizeHint();
    // The height is changed only when it differs, so an unchanged count causes no relayout.
    if (height() != hint.height())
        resize(width(), hint.height());
    // A line left on an index past the new end is hidden.
    if (m_lineCard >= m_column->m_config.cards.size())
        setInsertion(-1, false);
    // The current card stays current wherever it went in the column; when
    // it has left, the card now at its place is.
    const QList<BoardCard>& cards = m_column->m_config.cards;
    if (!m_current.isEmpty() && indexOf(m_current) < 0) {
        // m_currentIndex still holds the old place, because indexOf already returns -1. For
        // example, if the card at index 5 of 6 leaves, min(5, 4) makes the new last card current.
        m_current = cards.isEmpty() ? QString() : cards[std::min(m_currentIndex, cards.size() - 1)].id;
        // Outside the focus no card counts as focused (see focusedCard), so there is nothing to
        // announce.
        if (hasFocus())
            BoardCardAccessible::selectionChanged(this, m_reported);
    }
    // Refreshed every time, since a card that stayed may have moved.
    m_currentIndex = indexOf(m_current);
    update();
    // The current card's rectangle may have moved with the others.
    VelmoraFocusRing::shapeChanged(this);
}

void BoardCardList::selectionChanged()
{
    update();
    BoardCardAccessible::selectionChanged(this, m_reported);
}

const QList<BoardCard>& BoardCardList::cards() const
{
    return m_column->m_config.cards;
}

qsizetype BoardCardList::indexOf(const QString& channelId) const
{
    return m_column->m_index.value(channelId, -1);
}

bool BoardCardList::outOfRange(const BoardCard& card) const
{
    return isOutOfRange(card.lcn, m_column->m_config.bundle);
}

bool BoardCardList::isSelected(const QString& channelId) const
{
    return m_column->m_config.selected.contains(channelId);
}

QSet<QString> BoardCardList::selectedCards() const
{
    QSet<QString> mine;
    // The selection set may hold ids this column does not show; only those hasCard knows are kept.
    for (const QString& id : m_column->m_config.selected) {
        if (m_column->hasCard(id))
            mine.insert(id);
    }
    return mine;
}

QString BoardCardList::focusedCard() const
{
    return hasFocus() ? m_current : QString();
}

void BoardCardList::setCurrentCard(QString channelId)
{
    const qsizetype index = indexOf(channelId);
    // Ids the column does not have are ignored, and the current card stays as it was.
    if (index < 0)
        return;
    const QString before = std::exchange(m_current, channelId);
    m_currentIndex = index;
    // The card is revealed even when it was already current. Focus is reported only on a real
    // change, so a repeat causes no second announcement.
    m_column->revealCard(channelId);
    if (before != channelId)
        focusMoved();
}

void BoardCardList::focusMoved()
{
    VelmoraFocusRing::shapeChanged(this);
    BoardCardAccessible::selectionChanged(this, m_reported);
}

QRectF BoardCardList::currentBox() const
{
    // The column's state goes before this list does.
    if (!m_life.watch().alive())
        return {};
    const qsizetype index = indexOf(m_current);
    return index < 0 ? QRectF() : cardBox(cardRect(index));
}

void BoardCardList::tapCard(QString channelId, Qt::KeyboardModifiers modifiers)
{
    // A copy: the board may configure this column again from the callback.
    const auto tap = m_column->m_config.onTap;
    // A tap on a card that has left the column meanwhile (for example, a release after a
    // reconfigure) is dropped.
    if (tap && m_column->hasCard(channelId))
        tap(channelId, modifiers);
}

bool BoardCardList::hasMenu() const
{
    return m_column->hasSlots();
}

void BoardCardList::showMenu(QString channelId, QPoint local)
{
    if (!hasMenu() || !m_column->hasCard(channelId))
        return;
    // An unselected card is selected first, as a plain click would.
    if (!isSelected(channelId))
        tapCard(channelId, {});
    // The callback is copied into the menu item, so choosing the item still calls it after the
    // column has been configured again.
    const auto change = m_column->m_config.onChangeNumber;
    QList<VelmoraMenuItem> items{{.label = QStringLiteral("Change number…"), .onSelected = [change, channelId] {
                                      if (change)
                                          change(channelId);
                                  }}};
    showVelmoraMenu(this, items, velmoraMenuPosition(this, local), 180, {});
}

qsizetype BoardCardList::cardAt(QPoint point) const
{
    // Points in the side paddings or above the first card hit nothing. Below the last card, the
    // index reaches the count and gives -1 as well.
    if (point.x() < BoardCard::padding || point.x() >= width() - BoardCard::padding || point.y() < BoardCard::padding)
        return -1;
    // For example, y = padding + 2.5 × height gives index 2.
    const qsizetype index = (point.y() - BoardCard::padding) / BoardCard::height;
    return index < m_column->m_config.cards.size() ? index : -1;
}

QRect BoardCardList::cardRect(qsizetype index) const
{
    return {BoardCard::padding, int(BoardCard::padding + index * BoardCard::height),
            width() - 2 * BoardCard::padding, BoardCard::height};
}

void BoardCardList::setInsertion(qsizetype index, bool after)
{
    // The same card and side, or a hide while already hidden, repaints nothing.
    if (index == m_lineCard && (index < 0 || after == m_lineAfter))
        return;
    m_lineCard = index;
    m_lineAfter = after;
    if (index < 0) {
        m_line->hide();
        return;
    }
    // Moving the line repaints only where it was and where it goes.
    const QRect card = cardRect(index);
    // "After" puts the line on the row boundary below the card (bottom() + 1 is the next row's
    // top); otherwise it goes on the card's top. Subtracting half the thickness centres the line
    // on that edge.
    const int edge = after ? card.bottom() + 1 : card.top();
    m_line->setGeometry(card.x(), edge - VelmoraInsertionLine::thickness / 2, card.width(),
                        VelmoraInsertionLine::thickness);
    m_line->show();
}

void BoardCardList::paintEvent(QPaintEvent* event)
{
    const QList<BoardCard>& cards = m_column->m_config.cards;
    if (cards.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the cards in the part to repaint.
    const QRect area = event->rect();
    // Turns the repaint rectangle into a row range, clamped to 0 and the last card. For example,
    // an area from padding + 1.2 × height to padding + 3.5 × height paints rows 1 to 3.
    const qsizetype first = std::max<qsizetype>(0, (area.top() - BoardCard::padding) / BoardCard::height);
    const qsizetype last =
        std::min<qsizetype>(cards.size() - 1, (area.bottom() - BoardCard::padding) / BoardCard::height);
    for (qsizetype i = first; i <= last; ++i) {
        const BoardCard& card = cards[i];
        // The card being dragged stays in place but faded.
        painter.setOpacity(card.id == m_dragged ? 0.4 : 1.0);
        paintCard(painter, card, cardRect(i));
    }
}

void BoardCardList::paintCard(QPainter& painter, const BoardCard& card, const QRect& rect) const
{
    const VelmoraPalette& palette = VelmoraTheme::of(this);
    const bool out = outOfRange(card);
    const bool selected = isSelected(card.id);
    const QRectF box = cardBox(rect);
    // Selected beats out of range: the border is accent, then warning, then separator.
    const QColor border = selected ? palette.accent : out ? palette.warning : palette.separator;
    painter.setPen(QPen(border, 1));
    painter.setBrush(selected ? palette.selection : palette.content);
    painter.drawRoundedRect(box, cardRadius, cardRadius);

    QFont numberFont = font();
    numberFont.setWeight(QFont::DemiBold);
    painter.setFont(numberFont);
    painter.setPen(out ? palette.warning : palette.textSecondary);
    const QRect numberRect(rect.x() + 6, rect.y(), numberSlot, rect.height());
    painter.drawText(numberRect, Qt::AlignVCenter | Qt::AlignLeft,
                     card.lcn > 0 ? QString::number(card.lcn) : QStringLiteral("-"));

    // The name stops 8 units before the card's right edge, and when the card is out of range it
    // also leaves room for the triangle and a 6-unit gap.
    const int right = out ? rect.right() + 1 - 8 - triangleSize - 6 : rect.right() + 1 - 8;
    // qMax keeps the name's width from going negative on a very narrow card.
    const QRect nameRect(numberRect.right() + 4, rect.y(), qMax(0, right - numberRect.right() - 4), rect.height());
    painter.setFont(font());
    painter.setPen(palette.text);
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(card.name, Qt::ElideRight, nameRect.width()));
    if (out) {
        // The triangle sits 8 units in from the right, centred vertically in the row.
        const QRectF tri(rect.right() + 1 - 8 - triangleSize, rect.y() + (rect.height() - triangleSize) / 2.0,
                         triangleSize, triangleSize);
        QPainterPath path;
        path.moveTo(tri.center().x(), tri.top());
        path.lineTo(tri.right(), tri.bottom());
        path.lineTo(tri.left(), tri.bottom());
        path.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.warning);
        painter.drawPath(path);
        painter.setPen(palette.content);
        painter.drawText(tri.adjusted(0, 2, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
    }
}

void BoardCardList::mousePressEvent(QMouseEvent* event)
{
    const qsizetype index = cardAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || index < 0) {
        // Other buttons, and presses between cards, go to QWidget and leave no pressed card.
        QWidget::mousePressEvent(event);
        return;
    }
    // Nothing is tapped yet: the release taps, unless a drag starts first.
    m_pressed = m_column->m_config.cards[index].id;
    m_pressAt = event->position().toPoint();
}

void BoardCardList::mouseMoveEvent(QMouseEvent* event)
{
    // Only an editable column drags. Without one, the press still taps on release.
    if (m_pressed.isEmpty() || !(event->buttons() & Qt::LeftButton) || !m_column->m_config.canEdit)
        return;
    if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // The index is looked up again because the cards may have changed since the press. Clearing
    // m_pressed first keeps the release after the drag from tapping.
    const qsizetype index = m_column->m_index.value(m_pressed, -1);
    m_pressed.clear();
    if (index >= 0)
        startDrag(index);
}

void BoardCardList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed.isEmpty())
        return;
    // std::exchange clears the pressed card, so one press taps at most once.
    tapCard(std::exchange(m_pressed, QString()), event->modifiers());
}

void BoardCardList::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard, the menu of the current card, under it.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    // A keyboard menu uses the current card; a pointer menu uses the card under the pointer.
    const qsizetype index = keyboard ? indexOf(m_current) : cardAt(event->pos());
    if (index < 0 || !hasMenu()) {
        // Ignored, so the parent widgets can handle the menu instead.
        event->ignore();
        return;
    }
    event->accept();
    const QString id = m_column->m_config.cards[index].id;
    // The click's modifiers go with the tap, so a Ctrl-secondary-click adds the card to the
    // selection.
    if (!isSelected(id))
        tapCard(id, event->modifiers());
    // A keyboard menu opens at the current card's bottom-left corner.
    showMenu(id, keyboard ? cardRect(index).bottomLeft() : event->pos());
}

void BoardCardList::keyPressEvent(QKeyEvent* event)
{
    // The key is judged against the current card's index and the card count.
    const CardKeyAction action =
        cardKeyAction(event->key(), event->modifiers(), indexOf(m_current), m_column->m_config.cards.size());
    switch (action.kind) {
    case CardKeyAction::Kind::pass:
        // Alt+arrows are the board's: sent there, past the card list's
        // scrolling view, which would take the arrows on their way up.
        if (QWidget* board = m_column->parentWidget(); board && (event->modifiers() & Qt::AltModifier)) {
            // The event is ignored before sending, so isAccepted afterwards tells whether the
            // board took it. If it did not, QWidget's default handling follows.
            event->ignore();
            QApplication::sendEvent(board, event);
            if (event->isAccepted())
                return;
        }
        QWidget::keyPressEvent(event);
        return;
    case CardKeyAction::Kind::move:
        // action.to is the index of the card to make current.
        setCurrentCard(m_column->m_config.cards[action.to].id);
        break;
    case CardKeyAction::Kind::tap:
        tapCard(m_current, action.tapModifiers);
        break;
    case CardKeyAction::Kind::menu:
        if (!hasMenu()) {
            QWidget::keyPressEvent(event);
            return;
        }
        showMenu(m_current, cardRect(indexOf(m_current)).bottomLeft());
        break;
    }
    // Move, tap and menu all consume the key.
    event->accept();
}

void BoardCardList::focusInEvent(QFocusEvent* event)
{
    // Into the list: the card last current, else the first selected one,
    // else the first.
    if (indexOf(m_current) < 0) {
        const QList<BoardCard>& cards = m_column->m_config.cards;
        const auto selected = std::find_if(cards.cbegin(), cards.cend(),
                                           [this](const BoardCard& card) { return isSelected(card.id); });
        m_current = selected != cards.cend() ? selected->id : cards.isEmpty() ? QString() : cards.front().id;
        m_currentIndex = indexOf(m_current);
    }
    QWidget::focusInEvent(event);
    // Tab shows the card it reaches; the focus given back (a sheet closed)
    // leaves the cards where they were.
    const bool byTab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (!m_current.isEmpty() && byTab)
        m_column->revealCard(m_current);
    VelmoraFocusRing::shapeChanged(this);
    // Qt tells tools of the list's own focus after this event: the card
    // that has it comes after that.
    QTimer::singleShot(0, this, [this] { BoardCardAccessible::selectionChanged(this, m_reported); });
}

bool BoardCardList::focusNextPrevChild(bool next)
{
    // The scrolling view round the cards would bring this whole list into
    // view as Tab leaves it (centred, when it is long): the cards stay
    // where they were.
    QScrollBar* bar = m_column->cardScroll()->verticalScrollBar();
    // The scroll position is saved and restored around the base call that moves focus.
    const int at = bar->value();
    const bool moved = QWidget::focusNextPrevChild(next);
    bar->setValue(at);
    return moved;
}

void BoardCardList::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // During destruction the column's state may already be gone, so nothing is reported then.
    if (m_life.watch().alive())
        BoardCardAccessible::selectionChanged(this, m_reported);
}

bool BoardCardList::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qsizetype index = cardAt(help->pos());
        // The full name shows, since the painted name may be elided. Passing the card's rectangle
        // hides the tip once the pointer leaves that card.
        if (index >= 0)
            QToolTip::showText(help->globalPos(), m_column->m_config.cards[index].name, this, cardRect(index));
        else
            QToolTip::hideText();
        // Tooltip events are always consumed here, so no widget-wide tooltip shows between cards.
        return true;
    }
    return QWidget::event(event);
}

void BoardCardList::startDrag(qsizetype index)
{
    const BoardColumn::Config& config = m_column->m_config;
    const BoardCard card = config.cards[index];
    // The payload callback chooses which ids the drag carries; without it, only this card is
    // carried.
    const QStringList payload = config.payload ? config.payload(card.id) : QStringList{card.id};
    // exec runs a nested event loop, and the list may be deleted before it returns.
    QPointer<BoardCardList> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(VelmoraDragCodec<QStringList>::encode(payload));
    drag->setPixmap(pillPixmap(this, pillText(payload, card.name)));
    drag->setHotSpot(QPoint(0, 0));
    m_dragged = card.id;
    // Only the dragged card's row repaints to fade it.
    update(cardRect(index));
    // A local copy, so dragging(false) can still be called after exec, whatever has happened to
    // the list or its column meanwhile.
    const auto dragging = config.onDragging;
    if (dragging)
        dragging(true);
    drag->exec(Qt::MoveAction);
    if (self) {
        m_dragged.clear();
        update();
    }
    if (dragging)
        dragging(false);
}

} // namespace quillane
