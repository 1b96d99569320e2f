#include "kit/Menu.h"

#include "kit/Accessible.h"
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

constexpr int selectChevron = 11;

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
    o.shadowColor = tokens::shadow::menu.color;
    o.shadowOffset = tokens::shadow::menu.offset;
    o.shadowBlur = tokens::shadow::menu.blur;
    o.shadowRadius = tokens::radius::menu;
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
    kitaccess::install();
    setObjectName(QStringLiteral("velmora-menu"));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    VelmoraTheme::follow(this);
}

int VelmoraMenuPanel::itemHeight(int index) const
{
    if (m_items.at(index).separator)
        return tokens::padding::menuSeparator + 1 + tokens::padding::menuSeparator;
    return tokens::padding::menuEntry.top() + VelmoraText::body(this).lineHeightPx() + tokens::padding::menuEntry.bottom();
}

QSize VelmoraMenuPanel::sizeHint() const
{
    const QFontMetricsF metrics(VelmoraText::body(this).font);
    int content = 0;
    int height = 2 * tokens::padding::menuPanel;
    for (int i = 0; i < m_items.size(); ++i) {
        height += itemHeight(i);
        const VelmoraMenuItem& item = m_items.at(i);
        if (item.separator)
            continue;
        const int glyph = item.icon == VelmoraGlyph::none ? 0 : tokens::size::menuGlyph + tokens::gap::menuGlyph;
        const int text = int(std::ceil(metrics.horizontalAdvance(item.label)));
        content = std::max(content, tokens::padding::menuEntry.left() + glyph + text + tokens::padding::menuEntry.right());
    }
    return {velmoraMenuWidth(content + 2 * tokens::padding::menuPanel, m_minWidth), height};
}

QRect VelmoraMenuPanel::itemRect(int index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    int y = tokens::padding::menuPanel;
    for (int i = 0; i < index; ++i)
        y += itemHeight(i);
    return {tokens::padding::menuPanel, y, width() - 2 * tokens::padding::menuPanel, itemHeight(index)};
}

int VelmoraMenuPanel::itemAt(QPoint point) const
{
    int y = tokens::padding::menuPanel;
    if (point.x() < tokens::padding::menuPanel || point.x() >= width() - tokens::padding::menuPanel)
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
    const QColor panel = p.isDark() ? tokens::colour::menuPanelDark : tokens::colour::menuPanelLight;
    kitpaint::box(painter, QRectF(rect()), tokens::radius::menu, panel, p.separator);
    const VelmoraTextStyle text = VelmoraText::body(this);
    painter.setFont(text.font);
    const QFontMetrics metrics(text.font);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = itemRect(i);
        const VelmoraMenuItem& item = m_items.at(i);
        if (item.separator) {
            const int inset = tokens::inset::menuSeparator;
            painter.fillRect(QRect(r.left() + inset, r.top() + tokens::padding::menuSeparator, r.width() - 2 * inset, 1),
                             p.separator);
            continue;
        }
        const auto [fill, content] = itemColors(i);
        if (fill.isValid())
            kitpaint::box(painter, QRectF(r), tokens::radius::menuEntry, fill);
        QRect inner = r.marginsRemoved(tokens::padding::menuEntry);
        if (item.icon != VelmoraGlyph::none) {
            const int glyph = tokens::size::menuGlyph;
            VelmoraIcon::paint(painter, item.icon,
                               QRectF(inner.left(), inner.center().y() + 0.5 - glyph / 2.0, glyph, glyph),
                               content);
            inner.setLeft(inner.left() + glyph + tokens::gap::menuGlyph);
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
    if (clicked)
        choose(index);
}

void VelmoraMenuPanel::choose(int index)
{
    if (index < 0 || index >= m_items.size())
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
    kitaccess::install();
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
    return {width() - tokens::padding::select.right() - selectChevron, (height() - selectChevron) / 2, selectChevron,
            selectChevron};
}

QSize VelmoraSelectControl::sizeHint() const
{
    return {std::max(0, m_config.width),
            tokens::padding::select.top() + VelmoraText::body(this).lineHeightPx() + tokens::padding::select.bottom()};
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
    showVelmoraMenu(this, items, velmoraMenuPosition(this, QPoint(0, height() + tokens::gap::selectMenu)), width(), {});
}

void VelmoraSelectControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    kitpaint::box(painter, QRectF(rect()), tokens::radius::control, isSelectEnabled() ? p.control : p.group, p.separator);
    const QRect chevron = chevronRect();
    VelmoraIcon::paint(painter, VelmoraGlyph::chevronDown, chevron, p.textSecondary);
    const VelmoraTextStyle text = VelmoraText::body(this);
    QRect textRect = rect().marginsRemoved(tokens::padding::select);
    textRect.setRight(chevron.left() - tokens::gap::selectChevron - 1);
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
