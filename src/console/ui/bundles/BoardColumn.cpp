#include "console/ui/bundles/BoardColumn.h"

#include "console/ui/bundles/BundleSupport.h"
#include "console/ui/widgets/Format.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Icon.h"
#include "kit/Menu.h"
#include "kit/Paint.h"
#include "kit/ScrollArea.h"
#include "kit/Text.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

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

bool isOutOfRange(const cv1::Channel& channel, const std::optional<cv1::Bundle>& bundle)
{
    if (!bundle || channel.lcn() <= 0)
        return false;
    return channel.lcn() < bundle->lcn_start() || (bundle->lcn_end() != 0 && channel.lcn() > bundle->lcn_end());
}

QString cardName(const cv1::Channel& channel)
{
    const QString name = qs(channel.profile().display_name());
    return name.isEmpty() ? qs(channel.id()) : name;
}

QStringList dragPayload(const QString& cardId, const QStringList& selection)
{
    return selection.contains(cardId) ? selection : QStringList{cardId};
}

QString pillText(const QStringList& payload, const QString& name)
{
    return payload.size() == 1 ? name : QString::number(payload.size()) + QStringLiteral(" channels");
}

bool slotAccepts(const QStringList& payload, const QString& cardId, const std::function<bool(const QString&)>& inColumn)
{
    return payload.size() == 1 && payload.front() != cardId && inColumn && inColumn(payload.front());
}

QStringList tapSelection(const QStringList& selection, const QString& id, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier)) {
        QStringList next = selection;
        if (!next.removeOne(id))
            next.append(id);
        return next;
    }
    if (selection.size() == 1 && selection.front() == id)
        return {};
    return {id};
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

BoardCard::BoardCard(QWidget* parent) : VelmoraDropSlot<QStringList>(parent), m_face(new BoardCardFace(this))
{
    setChild(m_face);
    VelmoraTheme::follow(this);
}

void BoardCard::configureCard(Config config)
{
    const bool renamed = qs(config.channel.id()) != qs(m_config.channel.id());
    m_config = std::move(config);
    if (renamed)
        setObjectName(QStringLiteral("card-") + qs(m_config.channel.id()));
    VelmoraDropSlot<QStringList>::Config slot;
    if (hasSlot()) {
        const QString id = qs(m_config.channel.id());
        slot.willAccept = [this, id](const QStringList& payload) {
            return slotAccepts(payload, id, m_config.inColumn);
        };
        slot.onDrop = [this, id](const QStringList& payload, bool after) {
            const auto reorder = m_config.onReorder;
            if (reorder && !payload.isEmpty())
                reorder(payload.front(), id, after);
        };
    }
    configure(std::move(slot));
    m_face->setToolTip(cardName(m_config.channel));
    m_face->update();
}

BoardCardFace::BoardCardFace(BoardCard* card) : QWidget(card), m_card(card)
{
    setFixedHeight(34);
    setAttribute(Qt::WA_Hover);
    VelmoraTheme::follow(this);
}

void BoardCardFace::paintEvent(QPaintEvent*)
{
    const BoardCard::Config& config = m_card->cardConfig();
    const VelmoraPalette& palette = VelmoraTheme::of(this);
    const bool out = m_card->outOfRange();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
    const QColor border = config.selected ? palette.accent : out ? palette.warning : palette.separator;
    painter.setPen(QPen(border, 1));
    painter.setBrush(config.selected ? palette.selection : palette.content);
    painter.drawRoundedRect(box, 6, 6);

    QFont numberFont = font();
    numberFont.setWeight(QFont::DemiBold);
    painter.setFont(numberFont);
    painter.setPen(out ? palette.warning : palette.textSecondary);
    const qint64 lcn = config.channel.lcn();
    const QRect numberRect(6, 0, numberSlot, height());
    painter.drawText(numberRect, Qt::AlignVCenter | Qt::AlignLeft,
                     lcn > 0 ? QString::number(lcn) : QStringLiteral("-"));

    const int right = out ? width() - 8 - triangleSize - 6 : width() - 8;
    const QRect nameRect(numberRect.right() + 4, 0, qMax(0, right - numberRect.right() - 4), height());
    painter.setFont(font());
    painter.setPen(palette.text);
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(cardName(config.channel), Qt::ElideRight, nameRect.width()));
    if (out) {
        const QRectF tri(width() - 8 - triangleSize, (height() - triangleSize) / 2.0, triangleSize, triangleSize);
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

void BoardCardFace::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressAt = event->position().toPoint();
}

void BoardCardFace::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton) || !m_card->cardConfig().canEdit)
        return;
    if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    startDrag();
}

void BoardCardFace::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    const auto tap = m_card->cardConfig().onTap;
    if (tap)
        tap(qs(m_card->cardConfig().channel.id()), event->modifiers());
}

void BoardCardFace::contextMenuEvent(QContextMenuEvent* event)
{
    const BoardCard::Config& config = m_card->cardConfig();
    if (!m_card->hasSlot()) {
        event->ignore();
        return;
    }
    event->accept();
    const cv1::Channel channel = config.channel;
    if (!config.selected && config.onTap) {
        const auto tap = config.onTap;
        tap(qs(channel.id()), event->modifiers());
    }
    const auto change = m_card->cardConfig().onChangeNumber;
    QList<VelmoraMenuItem> items{{.label = QStringLiteral("Change number…"), .onSelected = [change, channel] {
                                      if (change)
                                          change(channel);
                                  }}};
    showVelmoraMenu(this, items, velmoraMenuPosition(this, event->pos()), 180, {});
}

void BoardCardFace::startDrag()
{
    const BoardCard::Config& config = m_card->cardConfig();
    const QString id = qs(config.channel.id());
    const QStringList payload = config.payload ? config.payload(id) : QStringList{id};
    QPointer<BoardCardFace> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(VelmoraDragCodec<QStringList>::encode(payload));
    drag->setPixmap(pillPixmap(this, pillText(payload, cardName(config.channel))));
    drag->setHotSpot(QPoint(0, 0));
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.4);
    setGraphicsEffect(effect);
    m_dragging = true;
    const auto dragging = config.onDragging;
    if (dragging)
        dragging(true);
    drag->exec(Qt::MoveAction);
    if (self) {
        m_dragging = false;
        setGraphicsEffect(nullptr);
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
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);

    m_header = new BoardColumnHeader;
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(10, 8, 8, 8);
    head->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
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
    auto* cards = new QWidget;
    m_cardLayout = new QVBoxLayout(cards);
    m_cardLayout->setContentsMargins(6, 6, 6, 6);
    m_cardLayout->setSpacing(0);
    m_cardLayout->addStretch(1);
    m_scroll->setContent(cards);
    m_stack->addWidget(m_scroll);
    m_empty = new VelmoraLabel(QString(), {VelmoraTextRole::caption});
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);
}

void BoardColumn::configure(Config config)
{
    m_config = std::move(config);
    const QString bundleId = m_config.bundle ? qs(m_config.bundle->id()) : QString();
    setObjectName(m_config.bundle ? QStringLiteral("col-") + bundleId : QStringLiteral("col-unbundled"));
    setAcceptDrops(m_config.canEdit && m_config.onDrop);
    if (!acceptDrops())
        setHover(false);

    m_title->setText(m_config.title);
    m_title->setToolTip(m_config.title);
    m_subtitle->setText(m_config.subtitle);
    m_badge->configure({.text = QString::number(m_config.count.value_or(qint64(m_config.channels.size()))),
                        .tone = VelmoraTone::accent});

    m_menu->setObjectName(QStringLiteral("menu-") + bundleId);
    m_menu->setVisible(bool(m_config.onRenumber));
    if (m_config.onRenumber) {
        const auto renumber = m_config.onRenumber;
        m_menu->setOnPressed([this, renumber] {
            QList<VelmoraMenuItem> items{{.label = QStringLiteral("Renumber in order"), .onSelected = renumber}};
            showVelmoraMenu(m_menu, items, velmoraMenuPosition(m_menu, QPoint(0, m_menu->height())), 180, {});
        });
    }
    m_edit->setObjectName(QStringLiteral("edit-") + bundleId);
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

    m_ids.clear();
    QStringList keys;
    keys.reserve(qsizetype(m_config.channels.size()));
    for (const cv1::Channel* channel : m_config.channels) {
        keys.append(qs(channel->id()));
        m_ids.insert(keys.back());
    }
    QHash<QString, const cv1::Channel*> byId;
    for (const cv1::Channel* channel : m_config.channels)
        byId.insert(qs(channel->id()), channel);
    const QList<BoardCard*> cards = m_cards.sync(keys, [](const QString&) { return new BoardCard; });
    const bool reorderable = m_config.bundle && m_config.onReorder;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const cv1::Channel* channel = byId.value(keys[i]);
        cards[i]->configureCard({.channel = *channel,
                                 .bundle = m_config.bundle,
                                 .selected = m_config.selected && m_config.selected->contains(keys[i]),
                                 .canEdit = m_config.canEdit,
                                 .onTap = m_config.onTap,
                                 .onReorder = reorderable ? m_config.onReorder : nullptr,
                                 .onChangeNumber = m_config.onChangeNumber,
                                 .inColumn = [this](const QString& id) { return m_ids.contains(id); },
                                 .payload = m_config.payload,
                                 .onDragging = m_config.onDragging});
    }
    // Only the order changes in place: the cards that stay keep their widgets.
    kitchildren::replace(m_cardLayout, m_heldCards, asWidgets(cards),
                         [](QBoxLayout* layout, QWidget* widget, int index) { layout->insertWidget(index, widget); });

    m_empty->setText(m_config.canEdit ? QStringLiteral("Drop channels here") : QStringLiteral("No channels"));
    m_stack->setCurrentWidget(m_config.channels.empty() ? static_cast<QWidget*>(m_empty) : m_scroll);
    update();
}

QStringList BoardColumn::cardIds() const
{
    QStringList ids;
    ids.reserve(qsizetype(m_config.channels.size()));
    for (const cv1::Channel* channel : m_config.channels)
        ids.append(qs(channel->id()));
    return ids;
}

QRect BoardColumn::cardRect(const QString& channelId) const
{
    const BoardCard* found = m_cards.find(channelId);
    return found ? QRect(found->mapTo(this, QPoint()), found->size()) : QRect();
}

std::optional<BoardColumn::Insertion> BoardColumn::insertion() const
{
    for (const QPointer<QWidget>& held : m_heldCards) {
        const auto* slot = qobject_cast<const BoardCard*>(held.data());
        if (!slot || !slot->line())
            continue;
        const VelmoraInsertionLine* line = slot->line();
        return Insertion{.cardId = qs(slot->cardConfig().channel.id()),
                         .after = slot->mark() == VelmoraDropSlotBase::Mark::after,
                         .line = QRect(line->mapTo(this, QPoint()), line->size())};
    }
    return std::nullopt;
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

bool BoardColumn::takes(const QMimeData* mime) const
{
    return m_config.canEdit && m_config.onDrop && VelmoraDragCodec<QStringList>::decode(mime).has_value();
}

void BoardColumn::setHover(bool hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    update();
}

void BoardColumn::dragEnterEvent(QDragEnterEvent* event)
{
    if (!takes(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setHover(true);
}

void BoardColumn::dragMoveEvent(QDragMoveEvent* event)
{
    if (!takes(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setHover(true);
}

void BoardColumn::dragLeaveEvent(QDragLeaveEvent*)
{
    setHover(false);
}

void BoardColumn::dropEvent(QDropEvent* event)
{
    setHover(false);
    const std::optional<QStringList> ids = VelmoraDragCodec<QStringList>::decode(event->mimeData());
    if (!ids || !takes(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const auto drop = m_config.onDrop;
    drop(*ids);
}

} // namespace quillane
