#include "kit/Menu.h"

#include "kit/Children.h"
#include "kit/Navigator.h"
#include "kit/Paint.h"
#include "kit/Text.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace quillane {

namespace {

constexpr int maxMenuWidth = 360;
constexpr int windowMargin = 4;
constexpr int panelPadding = 4;
constexpr qreal panelRadius = 8;
const QMargins entryPadding(8, 4, 8, 4);
constexpr qreal entryRadius = 4;
constexpr int entryGlyph = 13;
constexpr int entryGlyphGap = 6;
constexpr int separatorInset = 6;
constexpr int separatorGap = 4;
const QColor lightPanel = QColor::fromRgba(0xFFF7F7F7);
const QColor darkPanel = QColor::fromRgba(0xFF3A3A3C);

const QMargins selectPadding(8, 5, 8, 5);
constexpr qreal selectRadius = 6;
constexpr int selectChevron = 11;
constexpr int selectChevronGap = 6;
constexpr int selectMenuGap = 2;

// A menu's page: a transparent barrier that a click closes, and the panel
// at its point. The panel keeps its full size: one taller (or wider) than
// the window is cut at the bottom (or right) by the page's edge.
class MenuRoute : public VelmoraRoute {
public:
    MenuRoute(Options options, QPoint position, QWidget* parent)
        : VelmoraRoute(std::move(options), parent), m_position(position)
    {
        setAccessibleName(QStringLiteral("Close menu"));
        setObjectName(QStringLiteral("velmora-menu-barrier"));
    }

protected:
    QRect placeView(const QSize& area, const QSize&) const override
    {
        const QSize panel = view() ? view()->sizeHint() : QSize();
        return {velmoraMenuOrigin(area, panel, m_position), panel};
    }

private:
    QPoint m_position;
};

VelmoraRoute::Options menuOptions()
{
    VelmoraRoute::Options o;
    o.barrier = QColor(0, 0, 0, 0);
    o.barrierDismissible = true;
    o.escapeCloses = true;
    o.transitionMs = 0;
    o.verticalMargin = 0;
    o.shadowColor = QColor::fromRgba(0x40000000);
    o.shadowOffset = {0, 6};
    o.shadowBlur = 16;
    o.shadowRadius = panelRadius;
    return o;
}

} // namespace

int velmoraMenuWidth(int contentWidth, int minWidth)
{
    return std::max(minWidth, std::min(contentWidth, maxMenuWidth));
}

QPoint velmoraMenuOrigin(QSize area, QSize panel, QPoint position)
{
    const int maxX = std::max(windowMargin, area.width() - panel.width() - windowMargin);
    const int maxY = std::max(windowMargin, area.height() - panel.height() - windowMargin);
    return {std::clamp(position.x(), windowMargin, maxX), std::clamp(position.y(), windowMargin, maxY)};
}

QPoint velmoraMenuPosition(const QWidget* widget, QPoint local)
{
    VelmoraNavigator* navigator = VelmoraNavigator::of(widget);
    if (!widget || !navigator)
        return local;
    return navigator->mapFromGlobal(widget->mapToGlobal(local));
}

void showVelmoraMenu(QWidget* context, const QList<VelmoraMenuItem>& items, QPoint position, int minWidth,
                     std::function<void()> done)
{
    VelmoraNavigator* navigator = items.isEmpty() ? nullptr : VelmoraNavigator::of(context);
    if (!navigator) {
        if (done)
            done();
        return;
    }
    // The chosen entry's action, run once the page is gone.
    auto chosen = std::make_shared<std::function<void()>>();
    auto* route = new MenuRoute(menuOptions(), position, navigator);
    route->setOnRemoved([chosen, done = std::move(done)] {
        if (const std::function<void()> action = std::move(*chosen))
            action();
        if (done)
            done();
    });
    QPointer<VelmoraRoute> page(route);
    auto* panel = new VelmoraMenuPanel(items, minWidth, [page, chosen, items](int index) {
        if (!page || page->isClosing())
            return;
        *chosen = items.at(index).onSelected;
        page->close();
    });
    route->setView(panel);
    navigator->push(route);
}

QCoro::Task<> showVelmoraMenu(QWidget* context, QList<VelmoraMenuItem> items, QPoint position, int minWidth)
{
    auto pending = std::make_shared<kitdetail::Pending<bool>>();
    showVelmoraMenu(context, items, position, minWidth, [pending] { pending->complete(true); });
    co_await kitdetail::PendingAwaiter<bool>(pending);
}

// --- panel ---

VelmoraMenuPanel::VelmoraMenuPanel(QList<VelmoraMenuItem> items, int minWidth,
                                   std::function<void(int)> onChosen, QWidget* parent)
    : QWidget(parent), m_items(std::move(items)), m_minWidth(minWidth), m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("velmora-menu"));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    VelmoraTheme::follow(this);
}

int VelmoraMenuPanel::itemHeight(int index) const
{
    if (m_items.at(index).separator)
        return separatorGap + 1 + separatorGap;
    return entryPadding.top() + VelmoraText::body(this).lineHeightPx() + entryPadding.bottom();
}

QSize VelmoraMenuPanel::sizeHint() const
{
    const QFontMetricsF metrics(VelmoraText::body(this).font);
    int content = 0;
    int height = 2 * panelPadding;
    for (int i = 0; i < m_items.size(); ++i) {
        height += itemHeight(i);
        const VelmoraMenuItem& item = m_items.at(i);
        if (item.separator)
            continue;
        const int glyph = item.icon == VelmoraGlyph::none ? 0 : entryGlyph + entryGlyphGap;
        const int text = int(std::ceil(metrics.horizontalAdvance(item.label)));
        content = std::max(content, entryPadding.left() + glyph + text + entryPadding.right());
    }
    return {velmoraMenuWidth(content + 2 * panelPadding, m_minWidth), height};
}

QRect VelmoraMenuPanel::itemRect(int index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    int y = panelPadding;
    for (int i = 0; i < index; ++i)
        y += itemHeight(i);
    return {panelPadding, y, width() - 2 * panelPadding, itemHeight(index)};
}

int VelmoraMenuPanel::itemAt(QPoint point) const
{
    int y = panelPadding;
    if (point.x() < panelPadding || point.x() >= width() - panelPadding)
        return -1;
    for (int i = 0; i < m_items.size(); ++i) {
        const int h = itemHeight(i);
        if (point.y() >= y && point.y() < y + h)
            return i;
        y += h;
    }
    return -1;
}

std::pair<QColor, QColor> VelmoraMenuPanel::itemColors(int index) const
{
    const VelmoraPalette& p = VelmoraTheme::of(this);
    const VelmoraMenuItem& item = m_items.at(index);
    if (!item.enabled)
        return {QColor(), p.textTertiary};
    if (index == m_highlighted)
        return {p.accent, p.onAccent};
    return {QColor(), item.destructive ? p.danger : p.text};
}

void VelmoraMenuPanel::setHighlighted(int index)
{
    if (index >= 0 && (m_items.at(index).separator || !m_items.at(index).enabled))
        index = -1;
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    update();
}

void VelmoraMenuPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    kitpaint::box(painter, QRectF(rect()), panelRadius, p.isDark() ? darkPanel : lightPanel, p.separator);
    const VelmoraTextStyle text = VelmoraText::body(this);
    painter.setFont(text.font);
    const QFontMetrics metrics(text.font);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = itemRect(i);
        const VelmoraMenuItem& item = m_items.at(i);
        if (item.separator) {
            painter.fillRect(QRect(r.left() + separatorInset, r.top() + separatorGap, r.width() - 2 * separatorInset, 1),
                             p.separator);
            continue;
        }
        const auto [fill, content] = itemColors(i);
        if (fill.isValid())
            kitpaint::box(painter, QRectF(r), entryRadius, fill);
        QRect inner = r.marginsRemoved(entryPadding);
        if (item.icon != VelmoraGlyph::none) {
            VelmoraIcon::paint(painter, item.icon,
                               QRectF(inner.left(), inner.center().y() + 0.5 - entryGlyph / 2.0, entryGlyph, entryGlyph),
                               content);
            inner.setLeft(inner.left() + entryGlyph + entryGlyphGap);
        }
        painter.setPen(content);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(item.label, Qt::ElideRight, inner.width()));
    }
}

void VelmoraMenuPanel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_pressed = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : -1;
}

void VelmoraMenuPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const int index = itemAt(event->position().toPoint());
    const bool clicked = event->button() == Qt::LeftButton && index >= 0 && index == m_pressed;
    m_pressed = -1;
    if (!clicked)
        return;
    const VelmoraMenuItem& item = m_items.at(index);
    if (item.separator || !item.enabled)
        return;
    // A copy: choosing closes the page, which deletes this panel later.
    const std::function<void(int)> chosen = m_onChosen;
    if (chosen)
        chosen(index);
}

void VelmoraMenuPanel::mouseMoveEvent(QMouseEvent* event)
{
    setHighlighted(itemAt(event->position().toPoint()));
}

void VelmoraMenuPanel::leaveEvent(QEvent* event)
{
    setHighlighted(-1);
    QWidget::leaveEvent(event);
}

// --- context menu region ---

VelmoraContextMenuRegion::VelmoraContextMenuRegion(QWidget* parent) : VelmoraContextMenuRegion(Config{}, parent)
{
}

VelmoraContextMenuRegion::VelmoraContextMenuRegion(Config config, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    configure(std::move(config));
}

void VelmoraContextMenuRegion::configure(Config config)
{
    m_config = std::move(config);
}

void VelmoraContextMenuRegion::setChild(QWidget* child)
{
    kitchildren::replaceOne<QWidget>(m_child, child, layout(), [this](QWidget* w) { layout()->addWidget(w); });
}

void VelmoraContextMenuRegion::contextMenuEvent(QContextMenuEvent* event)
{
    // Qt sends this after the secondary press has gone to the widget under
    // the pointer (and only then up to its parents), so the child's own
    // press handling has already run.
    if (event->reason() != QContextMenuEvent::Mouse || !m_config.items) {
        event->ignore();
        return;
    }
    event->accept();
    // Copies: `onOpen` may reconfigure this region.
    const Config config = m_config;
    if (config.onOpen)
        config.onOpen();
    const QList<VelmoraMenuItem> items = config.items();
    showVelmoraMenu(this, items, velmoraMenuPosition(this, event->pos()), 180, {});
}

// --- select ---

VelmoraSelectControl::VelmoraSelectControl(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VelmoraTheme::follow(this, [this] { updateGeometry(); });
    configureIndices({});
}

void VelmoraSelectControl::configureIndices(Config config)
{
    m_config = std::move(config);
    if (m_config.selected >= m_config.options.size())
        m_config.selected = -1;
    setFixedWidth(std::max(0, m_config.width));
    setFixedHeight(sizeHint().height());
    setEnabled(isSelectEnabled());
    setAccessibleName(shownText());
    update();
}

QString VelmoraSelectControl::shownText() const
{
    return m_config.selected >= 0 ? m_config.options.at(m_config.selected) : m_config.placeholder;
}

QColor VelmoraSelectControl::textColor() const
{
    const VelmoraPalette& p = VelmoraTheme::of(this);
    return isSelectEnabled() && m_config.selected >= 0 ? p.text : p.textTertiary;
}

QRect VelmoraSelectControl::chevronRect() const
{
    return {width() - selectPadding.right() - selectChevron, (height() - selectChevron) / 2, selectChevron,
            selectChevron};
}

QSize VelmoraSelectControl::sizeHint() const
{
    return {std::max(0, m_config.width),
            selectPadding.top() + VelmoraText::body(this).lineHeightPx() + selectPadding.bottom()};
}

void VelmoraSelectControl::openMenu()
{
    if (!isSelectEnabled())
        return;
    QList<VelmoraMenuItem> items;
    for (int i = 0; i < m_config.options.size(); ++i) {
        items.append({.label = m_config.options.at(i),
                      .onSelected = [chosen = m_config.onChosen, i] { chosen(i); },
                      .icon = i == m_config.selected ? VelmoraGlyph::check : VelmoraGlyph::none});
    }
    showVelmoraMenu(this, items, velmoraMenuPosition(this, QPoint(0, height() + selectMenuGap)), width(), {});
}

void VelmoraSelectControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    kitpaint::box(painter, QRectF(rect()), selectRadius, isSelectEnabled() ? p.control : p.group, p.separator);
    const QRect chevron = chevronRect();
    VelmoraIcon::paint(painter, VelmoraGlyph::chevronDown, chevron, p.textSecondary);
    const VelmoraTextStyle text = VelmoraText::body(this);
    QRect textRect = rect().marginsRemoved(selectPadding);
    textRect.setRight(chevron.left() - selectChevronGap - 1);
    painter.setFont(text.font);
    painter.setPen(textColor());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(text.font).elidedText(shownText(), Qt::ElideRight, textRect.width()));
}

void VelmoraSelectControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isSelectEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    openMenu();
}

} // namespace quillane
