#include "console/ui/bundles/BoardColumn.h"

#include "console/ui/bundles/BoardCardAccessible.h"
#include "console/ui/bundles/BoardRules.h"
#include "console/ui/bundles/BundleSupport.h"
#include "console/ui/widgets/CatalogText.h"
#include "console/ui/widgets/Format.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/DropSlot.h"
#include "kit/Icon.h"
#include "kit/Menu.h"
#include "kit/Paint.h"
#include "kit/ScrollArea.h"
#include "kit/Text.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace quillane {

namespace {

constexpr int numberSlot = 36;
constexpr int triangleSize = 13;

// A 1 px line in `separator`.
class Rule : public QWidget {
public:
    Rule()
    {
        setFixedHeight(1);
        VelmoraTheme::follow(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VelmoraTheme::of(this).separator);
    }
};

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

// The range a column's cards are judged against (out of range or not).
std::optional<std::pair<qint64, qint64>> rangeOf(const BoardColumn::Config& config)
{
    if (!config.bundle)
        return std::nullopt;
    return std::pair<qint64, qint64>(config.bundle->lcn_start(), config.bundle->lcn_end());
}

} // namespace

class BoardColumnHeader : public QWidget {
public:
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (onDoubleClick) {
            const auto action = onDoubleClick;
            action();
        } else {
            QWidget::mouseDoubleClickEvent(event);
        }
    }
};

// --- plain functions ---

bool isOutOfRange(qint64 lcn, const std::optional<cv1::Bundle>& bundle)
{
    if (!bundle || lcn <= 0)
        return false;
    return lcn < bundle->lcn_start() || (bundle->lcn_end() != 0 && lcn > bundle->lcn_end());
}

bool isOutOfRange(const cv1::Channel& channel, const std::optional<cv1::Bundle>& bundle)
{
    return isOutOfRange(channel.lcn(), bundle);
}

QString cardName(const cv1::Channel& channel)
{
    const QString name = qs(channel.profile().display_name());
    return name.isEmpty() ? qs(channel.id()) : name;
}

QString pillText(const QStringList& payload, const QString& name)
{
    return payload.size() == 1 ? name : QString::number(payload.size()) + QStringLiteral(" channels");
}

QString bundleSubtitle(const cv1::Bundle& bundle)
{
    const QString dot = QStringLiteral("  ·  ");
    const QString end = bundle.lcn_end() == 0 ? QStringLiteral("open") : QString::number(bundle.lcn_end());
    const QString price = bundle.price_centavos() != 0
                              ? formatPhp(bundle.price_centavos()) + QStringLiteral(" / sub / month")
                              : QStringLiteral("no price");
    return bundleKindText(bundle.kind()) + dot + QStringLiteral("LCN ") + QString::number(bundle.lcn_start())
           + QLatin1Char('-') + end + dot + price;
}

QString unbundledSubtitle(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" channels");
}

bool planOrderLess(const cv1::Channel* a, const cv1::Channel* b)
{
    const bool aNumbered = a->lcn() > 0;
    const bool bNumbered = b->lcn() > 0;
    if (aNumbered != bNumbered)
        return aNumbered;
    if (aNumbered && a->lcn() != b->lcn())
        return a->lcn() < b->lcn();
    return a->id() < b->id();
}

// --- card ---

BoardCard BoardCard::of(const cv1::Channel& channel)
{
    return {.id = qs(channel.id()), .lcn = channel.lcn(), .name = cardName(channel)};
}

// --- card list ---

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

// --- column ---

BoardColumn::BoardColumn(QWidget* parent) : QWidget(parent)
{
    VelmoraTheme::follow(this);
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(tokens::space::hairline, tokens::space::hairline, tokens::space::hairline,
                               tokens::space::hairline);
    column->setSpacing(0);

    m_header = new BoardColumnHeader;
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(tokens::space::medium, tokens::space::regular, tokens::space::regular,
                             tokens::space::regular);
    head->setSpacing(tokens::space::small);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(tokens::space::hairline);
    m_title = new VelmoraLabel(QString(), {VelmoraTextRole::headline});
    m_subtitle = new VelmoraLabel(QString(), {VelmoraTextRole::caption});
    m_subtitle->setWordWrap(true);
    m_subtitle->setMaximumHeight(m_subtitle->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    head->addLayout(texts, 1);
    m_badge = new VelmoraBadge({.tone = VelmoraTone::accent});
    head->addWidget(m_badge, 0, Qt::AlignTop);
    m_menu = new VelmoraButton({.icon = VelmoraGlyph::ellipsis, .kind = VelmoraButtonKind::plain, .compact = true});
    m_edit = new VelmoraButton({.icon = VelmoraGlyph::info, .kind = VelmoraButtonKind::plain, .compact = true});
    head->addWidget(m_menu, 0, Qt::AlignTop);
    head->addWidget(m_edit, 0, Qt::AlignTop);
    column->addWidget(m_header);
    column->addWidget(new Rule);

    m_rangeBox = new QWidget;
    m_rangeLayout = new QVBoxLayout(m_rangeBox);
    m_rangeLayout->setContentsMargins(0, 0, 0, 0);
    m_rangeLayout->setSpacing(0);
    column->addWidget(m_rangeBox);

    m_stack = new QStackedWidget;
    m_scroll = new VelmoraScrollArea;
    m_list = new BoardCardList(this);
    m_scroll->setContent(m_list);
    m_stack->addWidget(m_scroll);
    m_empty = new VelmoraLabel(QString(), {VelmoraTextRole::caption});
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);
}

BoardColumn::~BoardColumn()
{
    // The card list outlives this column's state, which its cards read.
    m_list->endAccessibleLife();
}

void BoardColumn::configure(Config config)
{
    // The board configures its columns in view on every change of the
    // catalogue; cards that look as before are not drawn again.
    const bool cardsChanged = config.cards != m_config.cards || rangeOf(config) != rangeOf(m_config);
    m_config = std::move(config);
    const QString bundleId = m_config.bundle ? qs(m_config.bundle->id()) : QString();
    setObjectName(m_config.bundle ? QStringLiteral("col-") + bundleId : QStringLiteral("col-unbundled"));
    setAcceptDrops(takes());
    if (!acceptDrops()) {
        setHover(false);
        m_list->setInsertion(-1, false);
    }

    m_title->setText(m_config.title);
    m_title->setToolTip(m_config.title);
    m_subtitle->setText(m_config.subtitle);
    m_badge->configure({.text = QString::number(m_config.count.value_or(qint64(m_config.cards.size()))),
                        .tone = VelmoraTone::accent});

    m_menu->setObjectName(QStringLiteral("menu-") + bundleId);
    // Icon-only buttons, named for assistive tools.
    m_menu->setAccessibleName(QStringLiteral("More for ") + m_config.title);
    m_menu->setVisible(bool(m_config.onRenumber));
    if (m_config.onRenumber) {
        const auto renumber = m_config.onRenumber;
        m_menu->setOnPressed([this, renumber] {
            QList<VelmoraMenuItem> items{{.label = QStringLiteral("Renumber in order"), .onSelected = renumber}};
            showVelmoraMenu(m_menu, items, velmoraMenuPosition(m_menu, QPoint(0, m_menu->height())), 180, {});
        });
    }
    m_edit->setObjectName(QStringLiteral("edit-") + bundleId);
    m_edit->setAccessibleName(QStringLiteral("Edit ") + m_config.title);
    m_edit->setVisible(bool(m_config.onEdit));
    m_edit->setOnPressed(m_config.onEdit);
    m_header->onDoubleClick = m_config.onEdit;

    if (m_config.rangeRow != m_rangeRow) {
        if (m_rangeRow)
            m_rangeRow->deleteLater();
        m_rangeRow = m_config.rangeRow;
        while (QLayoutItem* item = m_rangeLayout->takeAt(0)) {
            if (item->widget() && item->widget() != m_rangeRow)
                item->widget()->deleteLater();
            delete item;
        }
        if (m_rangeRow) {
            m_rangeLayout->addWidget(m_rangeRow);
            m_rangeLayout->addWidget(new Rule);
        }
    }
    m_rangeBox->setVisible(bool(m_rangeRow));

    if (cardsChanged) {
        m_index.clear();
        m_index.reserve(m_config.cards.size());
        for (qsizetype i = 0; i < m_config.cards.size(); ++i)
            m_index.insert(m_config.cards[i].id, i);
        m_list->cardsChanged();
    }

    m_empty->setText(m_config.canEdit ? QStringLiteral("Drop channels here") : QStringLiteral("No channels"));
    m_stack->setCurrentWidget(m_config.cards.isEmpty() ? static_cast<QWidget*>(m_empty) : m_scroll);
}

QStringList BoardColumn::cardIds() const
{
    QStringList ids;
    ids.reserve(m_config.cards.size());
    for (const BoardCard& card : m_config.cards)
        ids.append(card.id);
    return ids;
}

QRect BoardColumn::cardRect(const QString& channelId) const
{
    const qsizetype index = m_index.value(channelId, -1);
    if (index < 0)
        return {};
    const QRect rect = m_list->cardRect(index);
    return QRect(m_list->mapTo(this, rect.topLeft()), rect.size());
}

void BoardColumn::revealCard(const QString& channelId)
{
    const qsizetype index = m_index.value(channelId, -1);
    if (index < 0)
        return;
    const QRect rect = m_list->cardRect(index);
    m_scroll->ensureVisible(rect.center().x(), rect.center().y(), 0, rect.height() / 2);
}

std::optional<BoardColumn::Insertion> BoardColumn::insertion() const
{
    const qsizetype index = m_list->insertionCard();
    if (index < 0 || index >= m_config.cards.size())
        return std::nullopt;
    const QRect line = m_list->line()->geometry();
    return Insertion{.cardId = m_config.cards[index].id,
                     .after = m_list->insertionAfter(),
                     .line = QRect(m_list->mapTo(this, line.topLeft()), line.size())};
}

void BoardColumn::setSelection(QSet<QString> selected)
{
    m_config.selected = std::move(selected);
    m_list->selectionChanged();
}

QString BoardColumn::draggedCard() const
{
    return m_list->dragged();
}

void BoardColumn::paintEvent(QPaintEvent*)
{
    const VelmoraPalette& palette = VelmoraTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int border = borderWidth();
    const qreal inset = border / 2.0;
    painter.setPen(QPen(m_hover ? palette.accent : palette.separator, border));
    painter.setBrush(palette.group);
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
}

bool BoardColumn::takes() const
{
    return m_config.canEdit && bool(m_config.onDrop);
}

bool BoardColumn::hasSlots() const
{
    return m_config.canEdit && m_config.bundle && m_config.onReorder;
}

BoardColumn::Target BoardColumn::targetAt(QPointF position, const QMimeData* mime) const
{
    const std::optional<QStringList> payload = VelmoraDragCodec<QStringList>::decode(mime);
    if (!payload)
        return {};
    if (hasSlots() && m_stack->currentWidget() == m_scroll) {
        // Only the part of the list in view has slots under the pointer.
        const QPoint inViewport = m_scroll->viewport()->mapFrom(this, position.toPoint());
        if (m_scroll->viewport()->rect().contains(inViewport)) {
            const QPointF inList = position - QPointF(m_list->mapTo(this, QPoint()));
            const qsizetype index = m_list->cardAt(inList.toPoint());
            const auto inColumn = [this](const QString& id) { return hasCard(id); };
            if (index >= 0 && slotAccepts(*payload, m_config.cards[index].id, inColumn)) {
                const QRect card = m_list->cardRect(index);
                const bool after = VelmoraDropSlotBase::markFor(inList.y() - card.y(), card.height())
                                   == VelmoraDropSlotBase::Mark::after;
                return {.card = index, .after = after};
            }
        }
    }
    return {.column = takes()};
}

QRegion BoardColumn::borderRegion() const
{
    // The 2 px ring and the rounded corners inside it.
    constexpr int ring = 2;
    constexpr int corner = 12;
    QRegion region = QRegion(rect()) - QRegion(rect().adjusted(ring, ring, -ring, -ring));
    const QRect r = rect();
    region += QRect(r.topLeft(), QSize(corner, corner));
    region += QRect(QPoint(r.right() - corner + 1, r.top()), QSize(corner, corner));
    region += QRect(QPoint(r.left(), r.bottom() - corner + 1), QSize(corner, corner));
    region += QRect(QPoint(r.right() - corner + 1, r.bottom() - corner + 1), QSize(corner, corner));
    return region;
}

void BoardColumn::setHover(bool hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    update(borderRegion());
}

void BoardColumn::dragEnterEvent(QDragEnterEvent* event)
{
    if (!takes() || !VelmoraDragCodec<QStringList>::decode(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dragMoveEvent(event);
}

void BoardColumn::dragMoveEvent(QDragMoveEvent* event)
{
    const Target target = targetAt(event->position(), event->mimeData());
    m_list->setInsertion(target.card, target.after);
    setHover(target.column);
    if (target.card >= 0 || target.column)
        event->acceptProposedAction();
    else
        event->ignore();
}

void BoardColumn::dragLeaveEvent(QDragLeaveEvent*)
{
    m_list->setInsertion(-1, false);
    setHover(false);
}

void BoardColumn::dropEvent(QDropEvent* event)
{
    const Target target = targetAt(event->position(), event->mimeData());
    m_list->setInsertion(-1, false);
    setHover(false);
    const std::optional<QStringList> ids = VelmoraDragCodec<QStringList>::decode(event->mimeData());
    if (!ids || (target.card < 0 && !target.column)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (target.card >= 0) {
        // Copies: the owner may configure this column again from the callback.
        const auto reorder = m_config.onReorder;
        const QString card = m_config.cards[target.card].id;
        if (!ids->isEmpty())
            reorder(ids->front(), card, target.after);
        return;
    }
    const auto drop = m_config.onDrop;
    drop(*ids);
}

} // namespace quillane
