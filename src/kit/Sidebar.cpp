/*
 * Draws one sidebar entry per row widget and keeps those rows in a scrolling column between an
 * optional header and footer. Each row takes its item, its selected flag and a tap action in
 * configure, and VelmoraPressable supplies its hover state and click handling.
 * VelmoraSidebar::configure syncs the keyed rows to the item ids and reconfigures every row. It
 * then replaces the shown rows in m_entries, so rows whose ids persist are reused. Selection only
 * changes when the owner calls configure again with a new selectedId.
 */
#include "kit/Sidebar.h"

#include "kit/Accessible.h"
#include "kit/Children.h"
#include "kit/FocusRing.h"
#include "kit/Paint.h"
#include "kit/Pressable.h"
#include "kit/Text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quillane {

namespace {

// Transparent space above and below each entry, so the fills of neighbouring selected or hovered
// entries never touch.
constexpr int rowMargin = 1;

} // namespace

// --- entry ---

VelmoraSidebarRow::VelmoraSidebarRow(QWidget* parent) : QWidget(parent), m_pointer(new VelmoraPressable(this))
{
    kitaccess::install();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    VelmoraTheme::follow(this);
    // The focus ring follows the painted entry, not the whole row with its margins.
    VelmoraFocusRing::attach(this, [this] { return VelmoraFocusRing::Shape{QRectF(entryRect()), tokens::radius::control}; });
}

void VelmoraSidebarRow::configure(const VelmoraSidebarItem& item, bool selected, std::function<void()> onTap)
{
    // The object name is rebuilt only when the id actually changes.
    if (item.id != m_item.id)
        setObjectName(QStringLiteral("sidebar-") + item.id);
    m_item = item;
    m_selected = selected;
    m_pointer->setAction(std::move(onTap));
    update();
}

QSize VelmoraSidebarRow::sizeHint() const
{
    const int line = std::max(tokens::size::sidebarGlyph, VelmoraText::body(this).lineHeightPx());
    // Width 0 leaves the width to the Expanding policy. The height adds both margins, the vertical
    // padding and the taller of glyph and body line; for example, 2 + 5 + 16 + 5 = 28.
    return {0, 2 * rowMargin + tokens::padding::sidebarEntry.top() + line + tokens::padding::sidebarEntry.bottom()};
}

QRect VelmoraSidebarRow::entryRect() const
{
    return rect().adjusted(0, rowMargin, 0, -rowMargin);
}

QColor VelmoraSidebarRow::fillColor() const
{
    const VelmoraPalette& p = VelmoraTheme::of(this);
    // Selection wins over hover, and an entry with neither is left unfilled.
    if (m_selected)
        return p.accent;
    if (m_pointer->isHovered())
        return p.hover;
    return Qt::transparent;
}

void VelmoraSidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    const QRect entry = entryRect();
    kitpaint::box(painter, QRectF(entry), tokens::radius::control, fillColor());

    const QRect inner = entry.marginsRemoved(tokens::padding::sidebarEntry);
    const QColor glyphColor = m_selected ? p.onAccent : p.accent;
    const QColor labelColor = m_selected ? p.onAccent : p.text;
    const QColor badgeColor = m_selected ? p.onAccent : p.textSecondary;
    const int glyph = tokens::size::sidebarGlyph;
    // QRect::center() rounds down, so adding 0.5 recentres the glyph. For example, an inner rect
    // from 6 to 21 gives centre 13; then 13.5 − 7.5 = 6, and a 15 px glyph fills 6 to 21.
    VelmoraIcon::paint(painter, m_item.icon,
                       QRectF(inner.left(), inner.center().y() + 0.5 - glyph / 2.0, glyph, glyph),
                       glyphColor);

    // QRect::right() is the last pixel column, so adding 1 gives the exclusive edge that the badge
    // ends at.
    int right = inner.right() + 1;
    if (!m_item.badge.isEmpty()) {
        const VelmoraTextStyle badge = VelmoraText::caption(this, VelmoraRole::textSecondary);
        const int w = int(std::ceil(QFontMetricsF(badge.font).horizontalAdvance(m_item.badge)));
        painter.setFont(badge.font);
        painter.setPen(badgeColor);
        painter.drawText(QRect(right - w, inner.top(), w, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
                         m_item.badge);
        // The label's right edge moves left past the badge and its gap. For example, edge 190 with
        // a 20 px badge leaves 170 minus the gap.
        right -= w + tokens::gap::sidebarBadge;
    }
    const VelmoraTextStyle label = VelmoraText::body(this);
    const int left = inner.left() + tokens::size::sidebarGlyph + tokens::gap::sidebarGlyph;
    // Clamped at 0, so a wide badge in a narrow row leaves an empty label box. The label is elided
    // to whatever width remains.
    const QRect labelRect(left, inner.top(), std::max(0, right - left), inner.height());
    painter.setFont(label.font);
    painter.setPen(labelColor);
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(label.font).elidedText(m_item.label, Qt::ElideRight, labelRect.width()));
}

bool VelmoraSidebarRow::isHovered() const
{
    return m_pointer->isHovered();
}

bool VelmoraSidebarRow::isActionable() const
{
    return m_pointer->hasAction();
}

void VelmoraSidebarRow::activate()
{
    m_pointer->trigger();
}

// --- sidebar ---

VelmoraSidebar::VelmoraSidebar(QWidget* parent) : VelmoraSidebar(Config{}, parent) {}

VelmoraSidebar::VelmoraSidebar(Config config, QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_entries(new QVBoxLayout), m_scroll(new VelmoraScrollArea(this))
{
    kitaccess::install();
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // m_entries is nested inside a padded list widget, so the list padding surrounds all entries
    // together rather than each one.
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(tokens::padding::sidebarList);
    listLayout->setSpacing(0);
    m_entries->setContentsMargins(0, 0, 0, 0);
    m_entries->setSpacing(0);
    listLayout->addLayout(m_entries);

    m_scroll->setContent(list);
    // Stretch 1 gives the scroll area all the height that the header and footer do not take.
    m_column->addWidget(m_scroll, 1);
    VelmoraTheme::follow(this);
    configure(std::move(config));
}

void VelmoraSidebar::configure(Config config)
{
    m_config = std::move(config);
    QStringList ids;
    for (const VelmoraSidebarItem& item : std::as_const(m_config.items))
        ids.append(item.id);
    // sync receives the ids in item order, and its result is indexed alongside m_config.items
    // below.
    const QList<VelmoraSidebarRow*> rows =
        m_rows.sync(ids, [](const QString&) { return new VelmoraSidebarRow; });
    for (int i = 0; i < rows.size(); ++i) {
        const VelmoraSidebarItem& item = m_config.items[i];
        std::function<void()> tap;
        if (m_config.onSelect) {
            // The id is captured by value. Copying onSelect into a local keeps the running
            // function alive if the owner calls configure from inside it, which replaces m_config.
            tap = [this, id = item.id] {
                const auto select = m_config.onSelect;
                if (select)
                    select(id);
            };
        }
        rows[i]->configure(item, item.id == m_config.selectedId, std::move(tap));
    }
    kitchildren::replace(m_entries, m_shownRows, asWidgets(rows));
}

void VelmoraSidebar::setHeader(QWidget* header)
{
    // Inserted at index 0, above the scroll area, while the footer is appended below it.
    kitchildren::replaceOne<QWidget>(m_header, header, m_column, [this](QWidget* w) { m_column->insertWidget(0, w); });
}

void VelmoraSidebar::setFooter(QWidget* footer)
{
    kitchildren::replaceOne<QWidget>(m_footer, footer, m_column, [this](QWidget* w) { m_column->addWidget(w); });
}

void VelmoraSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VelmoraTheme::of(this).sidebar);
}

} // namespace quillane
