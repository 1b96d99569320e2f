/*
 * Builds one board column: a header with title, two-line subtitle, count badge, and menu and edit
 * buttons; an optional range row; and a stack showing either the card list or an empty caption.
 * configure copies a whole Config in, updates the header and buttons, swaps the range row when it
 * is a different widget, and rebuilds m_index and calls the list's cardsChanged only when the
 * cards or the range changed. The card list reads m_config and m_index directly, so both must be
 * in step before that call. As a drop target, targetAt picks either a slot before or after a card
 * (when hasSlots) or the whole column (when takes). The drag events draw the line or the hover
 * border for that target, and dropEvent hands the ids to onReorder or onDrop.
 */
#include "console/ui/bundles/BoardColumn.h"

#include "console/ui/bundles/BoardRules.h"
#include "console/ui/widgets/CatalogText.h"
#include "console/ui/widgets/ClampedLabel.h"
#include "console/ui/widgets/Format.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/DropSlot.h"
#include "kit/Icon.h"
#include "kit/Menu.h"
#include "kit/ScrollArea.h"
#include "kit/Text.h"
#include "kit/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace quillane {

namespace {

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

// The range a column's cards are judged against (out of range or not).
std::optional<std::pair<qint64, qint64>> rangeOf(const BoardColumn::Config& config)
{
    // With no bundle there is no range, so two unbundled configs compare equal here.
    if (!config.bundle)
        return std::nullopt;
    return std::pair<qint64, qint64>(config.bundle->lcn_start(), config.bundle->lcn_end());
}

} // namespace

// Double clicks go to onDoubleClick, which configure sets to the column's onEdit; without a
// handler they go to QWidget.
class BoardColumnHeader : public QWidget {
public:
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (onDoubleClick) {
            // A copy, so the handler survives if configure replaces onDoubleClick while it runs.
            const auto action = onDoubleClick;
            action();
        } else {
            QWidget::mouseDoubleClickEvent(event);
        }
    }
};

// --- column ---

BoardColumn::BoardColumn(QWidget* parent) : QWidget(parent)
{
    VelmoraTheme::follow(this);
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(tokens::space::hairline, tokens::space::hairline, tokens::space::hairline,
                               tokens::space::hairline);
    // No spacing: the Rule widgets are the only separators between header, range row and cards.
    column->setSpacing(0);

    m_header = new BoardColumnHeader;
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(tokens::space::medium, tokens::space::regular, tokens::space::regular,
                             tokens::space::regular);
    head->setSpacing(tokens::space::small);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(tokens::space::hairline);
    m_title = new VelmoraLabel(QString(), {VelmoraTextRole::headline});
    m_title->setElided(true);
    m_subtitle = new ClampedLabel(2, {VelmoraTextRole::caption});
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
    // Stretch 1 gives the stack all the height the header and range row leave.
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
    // A column that stops taking drops also loses any hover or line left by a drag under way.
    if (!acceptDrops()) {
        setHover(false);
        m_list->setInsertion(-1, false);
    }

    m_title->setText(m_config.title);
    m_title->setToolTip(m_config.title);
    m_subtitle->setToolTip(m_config.subtitle);
    m_subtitle->setText(m_config.subtitle);
    // Without an explicit count, the badge shows the number of cards.
    m_badge->configure({.text = formatCount(m_config.count.value_or(qint64(m_config.cards.size()))),
                        .tone = VelmoraTone::accent});

    m_menu->setObjectName(QStringLiteral("menu-") + bundleId);
    // Icon-only buttons, named for assistive tools.
    // Qt announces a new name each time one is set, unchanged or not.
    if (const QString name = QStringLiteral("More for ") + m_config.title; m_menu->accessibleName() != name)
        m_menu->setAccessibleName(name);
    m_menu->setVisible(bool(m_config.onRenumber));
    if (m_config.onRenumber) {
        const auto renumber = m_config.onRenumber;
        // Captures this configure's onRenumber, so the menu calls that callback.
        m_menu->setOnPressed([this, renumber] {
            QList<VelmoraMenuItem> items{{.label = QStringLiteral("Renumber in order"), .onSelected = renumber}};
            showVelmoraMenu(m_menu, items, velmoraMenuPosition(m_menu, QPoint(0, m_menu->height())), 180, {});
        });
    }
    // The cards are a Tab stop of their own: named for the column.
    if (const QString name = m_config.title + QStringLiteral(" channels"); m_list->accessibleName() != name)
        m_list->setAccessibleName(name);
    m_edit->setObjectName(QStringLiteral("edit-") + bundleId);
    if (const QString name = QStringLiteral("Edit ") + m_config.title; m_edit->accessibleName() != name)
        m_edit->setAccessibleName(name);
    m_edit->setVisible(bool(m_config.onEdit));
    m_edit->setOnPressed(m_config.onEdit);
    m_header->onDoubleClick = m_config.onEdit;

    // Only a different widget swaps the row. deleteLater defers the old row's deletion to the
    // event loop.
    if (m_config.rangeRow != m_rangeRow) {
        if (m_rangeRow)
            m_rangeRow->deleteLater();
        m_rangeRow = m_config.rangeRow;
        // Emptying the layout deletes the old Rule, and the old row unless it is the new one.
        // Deleting the item frees only the layout item.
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
    // With no cards the caption shows, and targetAt then offers no card slots.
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
    // The list's rectangle, moved into the column's coordinates.
    return QRect(m_list->mapTo(this, rect.topLeft()), rect.size());
}

void BoardColumn::revealCard(const QString& channelId)
{
    const qsizetype index = m_index.value(channelId, -1);
    if (index < 0)
        return;
    const QRect rect = m_list->cardRect(index);
    // Aims at the card's centre with a vertical margin of half its height, so the whole card comes
    // into view.
    m_scroll->ensureVisible(rect.center().x(), rect.center().y(), 0, rect.height() / 2);
}

bool BoardColumn::focusCard(const QString& channelId, Qt::FocusReason reason)
{
    if (!hasCard(channelId))
        return false;
    // The card is made current before the focus arrives, so focusInEvent keeps it instead of
    // choosing one itself.
    m_list->setCurrentCard(channelId);
    m_list->setFocus(reason);
    return true;
}

std::optional<BoardColumn::Insertion> BoardColumn::insertion() const
{
    const qsizetype index = m_list->insertionCard();
    // The line's index is checked against the cards before being read.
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
    // The whole set is replaced; the list repaints and reports the change.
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
    // The stroke is inset by half its width, so the border stays inside the widget.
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
    // Slots on cards need a bundle and onReorder as well as editing.
    return m_config.canEdit && m_config.bundle && m_config.onReorder;
}

BoardColumn::Target BoardColumn::targetAt(QPointF position, const QMimeData* mime) const
{
    const std::optional<QStringList> payload = VelmoraDragCodec<QStringList>::decode(mime);
    // A payload that does not decode gives the default Target.
    if (!payload)
        return {};
    // Slots exist only while the list is shown, not the empty caption.
    if (hasSlots() && m_stack->currentWidget() == m_scroll) {
        // Only the part of the list in view has slots under the pointer.
        const QPoint inViewport = m_scroll->viewport()->mapFrom(this, position.toPoint());
        if (m_scroll->viewport()->rect().contains(inViewport)) {
            // The position is moved into list coordinates. Its offset within the card, against the
            // card's height, picks before or after.
            const QPointF inList = position - QPointF(m_list->mapTo(this, QPoint()));
            const qsizetype index = m_list->cardAt(inList.toPoint());
            const auto inColumn = [this](const QString& id) { return hasCard(id); };
            // slotAccepts decides from the payload, the card and membership in this column.
            if (index >= 0 && slotAccepts(*payload, m_config.cards[index].id, inColumn)) {
                const QRect card = m_list->cardRect(index);
                const bool after = VelmoraDropSlotBase::markFor(inList.y() - card.y(), card.height())
                                   == VelmoraDropSlotBase::Mark::after;
                return {.card = index, .after = after};
            }
        }
    }
    // Otherwise the whole column is the target, but only if it takes drops.
    return {.column = takes()};
}

QRegion BoardColumn::borderRegion() const
{
    // The 2 px ring and the rounded corners inside it.
    constexpr int ring = 2;
    constexpr int corner = 12;
    // The 2-unit ring plus four 12-unit corner squares, covering the rounded corners that curve
    // inward past the ring.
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
    // Only the border changes colour, so only its region repaints.
    update(borderRegion());
}

void BoardColumn::dragEnterEvent(QDragEnterEvent* event)
{
    // Refused when the column takes no drops or the payload does not decode.
    if (!takes() || !VelmoraDragCodec<QStringList>::decode(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Runs the move logic at once, so the line or hover shows on entry.
    dragMoveEvent(event);
}

void BoardColumn::dragMoveEvent(QDragMoveEvent* event)
{
    const Target target = targetAt(event->position(), event->mimeData());
    // A target card of -1 hides the line.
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
    // A card target implies hasSlots, so onReorder is set. A column target implies takes, so
    // onDrop is set.
    if (target.card >= 0) {
        // Copies: the owner may configure this column again from the callback.
        const auto reorder = m_config.onReorder;
        const QString card = m_config.cards[target.card].id;
        // Only the first id reaches onReorder, and an empty payload reorders nothing.
        if (!ids->isEmpty())
            reorder(ids->front(), card, target.after);
        return;
    }
    const auto drop = m_config.onDrop;
    drop(*ids);
}

} // namespace quillane
