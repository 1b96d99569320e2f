#include "console/ui/bundles/BoardCardList.h"

#include "console/ui/bundles/BoardColumn.h"
#include "kit/DropSlot.h"
#include "kit/Menu.h"
#include "kit/Paint.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

#include <utility>

namespace quillane {

namespace {

constexpr int numberSlot = 36;
constexpr int triangleSize = 13;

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
    m_line = new VelmoraInsertionLine(this);
    m_line->hide();
}

BoardCardList::~BoardCardList()
{
    m_life.end();
}

QSize BoardCardList::sizeHint() const
{
    const qsizetype count = m_column->m_config.cards.size();
    return {BoardColumn::width - 4, int(2 * BoardCard::padding + count * BoardCard::height)};
}

void BoardCardList::cardsChanged()
{
    const QSize hint = sizeHint();
    if (height() != hint.height())
        resize(width(), hint.height());
    if (m_lineCard >= m_column->m_config.cards.size())
        setInsertion(-1, false);
    update();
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
    for (const QString& id : m_column->m_config.selected) {
        if (m_column->hasCard(id))
            mine.insert(id);
    }
    return mine;
}

QString BoardCardList::focusedCard() const
{
    // The board is the column's parent; it steps the only selected card.
    const QSet<QString>& selected = m_column->m_config.selected;
    if (selected.size() != 1 || QApplication::focusWidget() != m_column->parentWidget())
        return {};
    const QString& id = *selected.cbegin();
    return m_column->hasCard(id) ? id : QString();
}

qsizetype BoardCardList::cardAt(QPoint point) const
{
    if (point.x() < BoardCard::padding || point.x() >= width() - BoardCard::padding || point.y() < BoardCard::padding)
        return -1;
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
    const qsizetype first = std::max<qsizetype>(0, (area.top() - BoardCard::padding) / BoardCard::height);
    const qsizetype last =
        std::min<qsizetype>(cards.size() - 1, (area.bottom() - BoardCard::padding) / BoardCard::height);
    for (qsizetype i = first; i <= last; ++i) {
        const BoardCard& card = cards[i];
        painter.setOpacity(card.id == m_dragged ? 0.4 : 1.0);
        paintCard(painter, card, cardRect(i));
    }
}

void BoardCardList::paintCard(QPainter& painter, const BoardCard& card, const QRect& rect) const
{
    const VelmoraPalette& palette = VelmoraTheme::of(this);
    const bool out = outOfRange(card);
    const bool selected = isSelected(card.id);
    const QRectF box = QRectF(rect).adjusted(0.5, 2.5, -0.5, -2.5);
    const QColor border = selected ? palette.accent : out ? palette.warning : palette.separator;
    painter.setPen(QPen(border, 1));
    painter.setBrush(selected ? palette.selection : palette.content);
    painter.drawRoundedRect(box, 6, 6);

    QFont numberFont = font();
    numberFont.setWeight(QFont::DemiBold);
    painter.setFont(numberFont);
    painter.setPen(out ? palette.warning : palette.textSecondary);
    const QRect numberRect(rect.x() + 6, rect.y(), numberSlot, rect.height());
    painter.drawText(numberRect, Qt::AlignVCenter | Qt::AlignLeft,
                     card.lcn > 0 ? QString::number(card.lcn) : QStringLiteral("-"));

    const int right = out ? rect.right() + 1 - 8 - triangleSize - 6 : rect.right() + 1 - 8;
    const QRect nameRect(numberRect.right() + 4, rect.y(), qMax(0, right - numberRect.right() - 4), rect.height());
    painter.setFont(font());
    painter.setPen(palette.text);
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(card.name, Qt::ElideRight, nameRect.width()));
    if (out) {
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
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = m_column->m_config.cards[index].id;
    m_pressAt = event->position().toPoint();
}

void BoardCardList::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed.isEmpty() || !(event->buttons() & Qt::LeftButton) || !m_column->m_config.canEdit)
        return;
    if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    const qsizetype index = m_column->m_index.value(m_pressed, -1);
    m_pressed.clear();
    if (index >= 0)
        startDrag(index);
}

void BoardCardList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed.isEmpty())
        return;
    const QString id = std::exchange(m_pressed, QString());
    const auto tap = m_column->m_config.onTap;
    if (tap && m_column->hasCard(id))
        tap(id, event->modifiers());
}

void BoardCardList::contextMenuEvent(QContextMenuEvent* event)
{
    const BoardColumn::Config& config = m_column->m_config;
    const qsizetype index = cardAt(event->pos());
    if (index < 0 || !m_column->hasSlots()) {
        event->ignore();
        return;
    }
    event->accept();
    const QString id = config.cards[index].id;
    if (!config.selected.contains(id) && config.onTap) {
        const auto tap = config.onTap;
        tap(id, event->modifiers());
    }
    const auto change = m_column->m_config.onChangeNumber;
    QList<VelmoraMenuItem> items{{.label = QStringLiteral("Change number…"), .onSelected = [change, id] {
                                      if (change)
                                          change(id);
                                  }}};
    showVelmoraMenu(this, items, velmoraMenuPosition(this, event->pos()), 180, {});
}

bool BoardCardList::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qsizetype index = cardAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), m_column->m_config.cards[index].name, this, cardRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void BoardCardList::startDrag(qsizetype index)
{
    const BoardColumn::Config& config = m_column->m_config;
    const BoardCard card = config.cards[index];
    const QStringList payload = config.payload ? config.payload(card.id) : QStringList{card.id};
    QPointer<BoardCardList> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(VelmoraDragCodec<QStringList>::encode(payload));
    drag->setPixmap(pillPixmap(this, pillText(payload, card.name)));
    drag->setHotSpot(QPoint(0, 0));
    m_dragged = card.id;
    update(cardRect(index));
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
