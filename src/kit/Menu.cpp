/*
 * Shows pop-up menus as pages pushed on a VelmoraNavigator, and builds the menu panel, a
 * right-click region and a drop-down select on that mechanism. showVelmoraMenu wraps a
 * VelmoraMenuPanel in a MenuRoute, a transparent barrier that a click dismisses. The panel reports
 * a chosen index, the route closes, and the entry's action runs only from the route's removal
 * callback. The panel measures entries into a cached table of tops and gets a height limit from
 * the route; past that limit it scrolls with its own scroll bar. It handles mouse, wheel, arrow,
 * page and type-ahead keys. The region and the select build an item list and call showVelmoraMenu.
 */
#include "kit/Menu.h"

#include "kit/Accessible.h"
#include "kit/Children.h"
#include "kit/Navigator.h"
#include "kit/Paint.h"
#include "kit/ScrollBar.h"
#include "kit/Text.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include <cmath>
#include <memory>

namespace quillane {

namespace {

// Cap on a menu's width unless its minimum width is larger.
constexpr int maxMenuWidth = 360;
// Space kept between the panel and the edges of the navigator area.
constexpr int windowMargin = 4;

constexpr int selectChevron = 11;

// A menu's page: a transparent barrier that a click closes, and the panel
// at its point. The panel is never taller than the window or the screen (a
// longer list scrolls inside it); one wider is cut at the right by the page.
class MenuRoute : public VelmoraRoute {
public:
    MenuRoute(Options options, QPoint position, QWidget* parent)
        : VelmoraRoute(std::move(options), parent), m_position(position)
    {
        setAccessibleName(QStringLiteral("Close menu"));
        setObjectName(QStringLiteral("velmora-menu-barrier"));
    }

protected:
    // The height limit is set before sizeHint is read, because sizeHint uses the limit to decide
    // whether the panel scrolls. With no screen the limit is passed as 0 and only the area counts.
    QRect placeView(const QSize& area, const QSize&) const override
    {
        if (auto* panel = qobject_cast<VelmoraMenuPanel*>(view())) {
            const QScreen* screen = this->screen();
            panel->setHeightLimit(velmoraMenuMaxHeight(area.height(), screen ? screen->availableGeometry().height() : 0));
        }
        const QSize panel = view() ? view()->sizeHint() : QSize();
        return {velmoraMenuOrigin(area, panel, m_position), panel};
    }

private:
    QPoint m_position;
};

// A label as typed: without the invisible marks (direction isolates and
// the like) that may lead it.
QStringView typedForm(const QString& label)
{
    qsizetype i = 0;
    while (i < label.size() && label.at(i).category() == QChar::Other_Format)
        ++i;
    return QStringView(label).mid(i);
}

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

// For example, content 500 with minimum 180 gives 360, content 100 gives 180, and a 400 minimum
// gives 400 whatever the content.
int velmoraMenuWidth(int contentWidth, int minWidth)
{
    return std::max(minWidth, std::min(contentWidth, maxMenuWidth));
}

// Clamps the requested point so the panel stays windowMargin inside the area. In an 800 × 600
// area, a 200 × 300 panel asked for at (700, 50) goes to (596, 50). When the panel is larger than
// the area, the upper bound falls back to windowMargin and the panel is pinned at 4.
QPoint velmoraMenuOrigin(QSize area, QSize panel, QPoint position)
{
    const int maxX = std::max(windowMargin, area.width() - panel.width() - windowMargin);
    const int maxY = std::max(windowMargin, area.height() - panel.height() - windowMargin);
    return {std::clamp(position.x(), windowMargin, maxX), std::clamp(position.y(), windowMargin, maxY)};
}

// The smaller of area and screen, minus both margins: area 600 and screen 1000 give 592. A screen
// height of 0 means area only, and the result never drops below 0.
int velmoraMenuMaxHeight(int areaHeight, int screenHeight)
{
    const int limit = screenHeight > 0 ? std::min(areaHeight, screenHeight) : areaHeight;
    return std::max(0, limit - 2 * windowMargin);
}

// Converts through global coordinates into the navigator's; without a navigator the point is
// returned as given.
QPoint velmoraMenuPosition(const QWidget* widget, QPoint local)
{
    VelmoraNavigator* navigator = VelmoraNavigator::of(widget);
    if (!widget || !navigator)
        return local;
    return navigator->mapFromGlobal(widget->mapToGlobal(local));
}

// With no items or no navigator nothing is shown and `done` runs at once. Otherwise `chosen` is
// shared by the panel and the removal callback. The panel stores the entry's action there, and it
// runs only after the page is removed, followed by `done`. Dismissing by barrier or Escape leaves
// it empty, so only `done` runs.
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
    // The guard ignores a second choice while the page is closing or after it is gone. `items` is
    // captured by copy, so an index always refers to the list the menu was built from.
    QPointer<VelmoraRoute> page(route);
    auto* panel = new VelmoraMenuPanel(items, minWidth, [page, chosen, items](int index) {
        if (!page || page->isClosing())
            return;
        *chosen = items.at(index).onSelected;
        page->close();
    });
    route->setView(panel);
    // Focus goes to the panel so its key handling works as soon as the page appears.
    route->setInitialFocus(panel);
    navigator->push(route);
}

QCoro::Task<> showVelmoraMenu(QWidget* context, QList<VelmoraMenuItem> items, QPoint position, int minWidth)
{
    // Completes through `done`, so awaiting it resumes after the page is removed and the chosen
    // action has run.
    auto pending = std::make_shared<kitdetail::Pending<bool>>();
    showVelmoraMenu(context, items, position, minWidth, [pending] { pending->complete(true); });
    co_await kitdetail::PendingAwaiter<bool>(pending);
}

// --- panel ---

VelmoraMenuPanel::VelmoraMenuPanel(QList<VelmoraMenuItem> items, int minWidth,
                                   std::function<void(int)> onChosen, QWidget* parent)
    : QWidget(parent), m_items(std::move(items)), m_minWidth(minWidth), m_onChosen(std::move(onChosen)),
      m_bar(new QScrollBar(Qt::Vertical, this)), m_typedTimer(new QTimer(this))
{
    kitaccess::install();
    setObjectName(QStringLiteral("velmora-menu"));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    m_bar->setObjectName(QStringLiteral("velmora-menu-scroll"));
    // The bar never takes focus, so keys keep going to the panel.
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->hide();
    VelmoraScrollBars::apply(m_bar);
    // The scroll offset is read while painting, so every value change repaints.
    connect(m_bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    // Letters typed within the platform's interval make one prefix.
    m_typedTimer->setSingleShot(true);
    m_typedTimer->setInterval(QApplication::keyboardInputInterval());
    connect(m_typedTimer, &QTimer::timeout, this, [this] { m_typed.clear(); });
    VelmoraTheme::follow(this);
}

// A separator is its line plus padding above and below; an entry is its padding around one body
// line.
int VelmoraMenuPanel::itemHeight(int index) const
{
    if (m_items.at(index).separator)
        return tokens::padding::menuSeparator + 1 + tokens::padding::menuSeparator;
    return tokens::padding::menuEntry.top() + VelmoraText::body(this).lineHeightPx() + tokens::padding::menuEntry.bottom();
}

// `m_tops` holds n + 1 values, the last being the total height: three 28 px entries give 0, 28,
// 56, 84. The index is clamped to 0…n, so itemTop(n) is the content height and out-of-range
// indexes read an end value.
int VelmoraMenuPanel::itemTop(int index) const
{
    // Every entry's top, measured once per font: a long list is measured on
    // every paint, move and key.
    if (m_tops.empty()) {
        m_tops.reserve(m_items.size() + 1);
        int y = 0;
        for (int i = 0; i < m_items.size(); ++i) {
            m_tops.push_back(y);
            y += itemHeight(i);
        }
        m_tops.push_back(y);
    }
    return m_tops.at(std::clamp(index, 0, int(m_items.size())));
}

int VelmoraMenuPanel::contentHeight() const
{
    return itemTop(int(m_items.size()));
}

bool VelmoraMenuPanel::event(QEvent* event)
{
    // A new font changes every entry's height, so the cache is dropped and the size and scroll
    // range are recomputed.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        m_tops.clear();
        updateGeometry();
        layoutScrollBar();
    }
    return QWidget::event(event);
}

int VelmoraMenuPanel::textIndent() const
{
    // One column for every label: a menu with any glyph keeps the glyph's
    // place in every entry.
    const bool glyphs = std::any_of(m_items.begin(), m_items.end(), [](const VelmoraMenuItem& item) {
        return !item.separator && item.icon != VelmoraGlyph::none;
    });
    return glyphs ? tokens::size::menuGlyph + tokens::gap::menuGlyph : 0;
}

// A limit of 0 means none, so the panel never scrolls; otherwise it scrolls when content plus both
// paddings exceeds the limit.
bool VelmoraMenuPanel::scrolls() const
{
    return m_heightLimit > 0 && contentHeight() + 2 * tokens::padding::menuPanel > m_heightLimit;
}

QSize VelmoraMenuPanel::sizeHint() const
{
    const QFontMetricsF metrics(VelmoraText::body(this).font);
    int content = 0;
    for (const VelmoraMenuItem& item : m_items) {
        if (item.separator)
            continue;
        // Width comes from the widest label; separators have none.
        const int text = int(std::ceil(metrics.horizontalAdvance(item.label)));
        content = std::max(content, text);
    }
    content += tokens::padding::menuEntry.left() + textIndent() + tokens::padding::menuEntry.right();
    int height = contentHeight() + 2 * tokens::padding::menuPanel;
    const bool bar = scrolls();
    // A scrolling panel is exactly the limit tall and widened by the scroll bar, then capped and
    // floored by velmoraMenuWidth.
    if (bar)
        height = m_heightLimit;
    return {velmoraMenuWidth(content + 2 * tokens::padding::menuPanel + (bar ? tokens::size::scrollBar : 0), m_minWidth),
            height};
}

void VelmoraMenuPanel::setHeightLimit(int height)
{
    // Returns early on the same limit, so placing the page again does not relayout the panel.
    if (height == m_heightLimit)
        return;
    m_heightLimit = height;
    updateGeometry();
    layoutScrollBar();
}

QRect VelmoraMenuPanel::viewport() const
{
    const int pad = tokens::padding::menuPanel;
    // The viewport stops at the scroll bar when it is shown, otherwise at the right padding.
    const int right = m_bar->isVisibleTo(this) ? m_bar->x() : width() - pad;
    return {pad, pad, std::max(0, right - pad), std::max(0, height() - 2 * pad)};
}

int VelmoraMenuPanel::scrollOffset() const
{
    return m_bar->value();
}

// Range 0…overflow, a page of one view height and a step of one entry's height. Content 400 in a
// 300 px panel with 6 px padding gives a 288 px view and a range of 0…112. The bar sits 1 px in
// from the right edge and shows only when something overflows.
void VelmoraMenuPanel::layoutScrollBar()
{
    const int pad = tokens::padding::menuPanel;
    const int view = std::max(0, height() - 2 * pad);
    const int overflow = std::max(0, contentHeight() - view);
    m_bar->setGeometry(width() - 1 - tokens::size::scrollBar, pad, tokens::size::scrollBar, view);
    m_bar->setRange(0, overflow);
    m_bar->setPageStep(view);
    m_bar->setSingleStep(m_items.isEmpty() ? 1 : itemHeight(0));
    m_bar->setVisible(overflow > 0);
}

void VelmoraMenuPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutScrollBar();
}

QRect VelmoraMenuPanel::itemRect(int index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    const QRect view = viewport();
    const int top = itemTop(index);
    // Content position shifted into the viewport and up by the scroll offset; scrolled entries may
    // lie partly outside the viewport.
    return {view.left(), view.top() + top - scrollOffset(), view.width(), itemTop(index + 1) - top};
}

QRect VelmoraMenuPanel::textRect(int index) const
{
    if (index < 0 || index >= m_items.size() || m_items.at(index).separator)
        return {};
    QRect inner = itemRect(index).marginsRemoved(tokens::padding::menuEntry);
    inner.setLeft(inner.left() + textIndent());
    return inner;
}

// Points outside the viewport, in the padding or over the scroll bar, hit nothing, even where a
// scrolled-off entry's rectangle reaches them.
int VelmoraMenuPanel::itemAt(QPoint point) const
{
    if (!viewport().contains(point))
        return -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (itemRect(i).contains(point))
            return i;
    }
    return -1;
}

// An invalid fill colour means no background. Disabled is checked first, so a disabled entry is
// never drawn highlighted; destructive entries use the danger colour.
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

bool VelmoraMenuPanel::selectable(int index) const
{
    return index >= 0 && index < m_items.size() && !m_items.at(index).separator && m_items.at(index).enabled;
}

void VelmoraMenuPanel::setHighlighted(int index)
{
    // Separators, disabled entries and out-of-range indexes all become -1, no highlight.
    if (!selectable(index))
        index = -1;
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    update();
}

void VelmoraMenuPanel::moveTo(int index)
{
    // A -1 from nextSelectable at either end leaves the highlight and scroll where they were.
    if (!selectable(index))
        return;
    setHighlighted(index);
    scrollTo(index);
}

// Scrolls the least needed to show the whole entry. With value 0, a 288 px page and an entry
// spanning 280…308, the value becomes 20. A negative index, such as a select with no value,
// changes nothing.
void VelmoraMenuPanel::scrollTo(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    const int top = itemTop(index);
    const int bottom = itemTop(index + 1);
    const int view = m_bar->pageStep();
    if (top < m_bar->value())
        m_bar->setValue(top);
    else if (bottom > m_bar->value() + view)
        m_bar->setValue(bottom - view);
}

void VelmoraMenuPanel::choose(int index)
{
    if (!selectable(index))
        return;
    // A copy: choosing closes the page, which deletes this panel later.
    const std::function<void(int)> chosen = m_onChosen;
    if (chosen)
        chosen(index);
}

void VelmoraMenuPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    // Clipping to the viewport keeps scrolled entries off the padding and border.
    const QColor panel = p.isDark() ? tokens::colour::menuPanelDark : tokens::colour::menuPanelLight;
    kitpaint::box(painter, QRectF(rect()), tokens::radius::menu, panel, p.separator);
    const VelmoraTextStyle text = VelmoraText::body(this);
    painter.setFont(text.font);
    painter.setClipRect(viewport());
    const QFontMetrics metrics(text.font);
    const QRect view = viewport();
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = itemRect(i);
        if (!r.intersects(view))
            continue;
        const VelmoraMenuItem& item = m_items.at(i);
        if (item.separator) {
            const int inset = tokens::inset::menuSeparator;
            // A separator is a 1 px line inset at both sides, after the top padding.
            painter.fillRect(QRect(r.left() + inset, r.top() + tokens::padding::menuSeparator, r.width() - 2 * inset, 1),
                             p.separator);
            continue;
        }
        const auto [fill, content] = itemColors(i);
        if (fill.isValid())
            kitpaint::box(painter, QRectF(r), tokens::radius::menuEntry, fill);
        if (item.icon != VelmoraGlyph::none) {
            const QRect inner = r.marginsRemoved(tokens::padding::menuEntry);
            const int glyph = tokens::size::menuGlyph;
            VelmoraIcon::paint(painter, item.icon,
                               QRectF(inner.left(), inner.center().y() + 0.5 - glyph / 2.0, glyph, glyph), content);
        }
        const QRect label = textRect(i);
        painter.setPen(content);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(item.label, Qt::ElideRight, label.width()));
    }
}

int VelmoraMenuPanel::nextSelectable(int from, int step) const
{
    // Starts at `from` itself and walks in `step` until a selectable entry or the end; -1 when
    // none.
    for (int i = from; i >= 0 && i < m_items.size(); i += step) {
        if (selectable(i))
            return i;
    }
    return -1;
}

// The selectable entry about one view's height from `index` in `direction`
// (at least the next one), or the last one that way.
int VelmoraMenuPanel::pageFrom(int index, int direction) const
{
    const int target = itemTop(index) + direction * m_bar->pageStep();
    // Starting from the next selectable entry guarantees a move of at least one; the loop stops at
    // the first entry beyond the target.
    int best = nextSelectable(index + direction, direction);
    for (int i = best; i >= 0; i = nextSelectable(i + direction, direction)) {
        if (direction > 0 ? itemTop(i) > target : itemTop(i) < target)
            break;
        best = i;
    }
    return best;
}

void VelmoraMenuPanel::keyPressEvent(QKeyEvent* event)
{
    const int last = int(m_items.size()) - 1;
    const int current = m_highlighted;
    int next = -2; // -2: the key moves nothing
    switch (event->key()) {
    // With nothing highlighted, Down goes to the first selectable entry and Up to the last.
    case Qt::Key_Down: next = current < 0 ? nextSelectable(0, 1) : nextSelectable(current + 1, 1); break;
    case Qt::Key_Up: next = current < 0 ? nextSelectable(last, -1) : nextSelectable(current - 1, -1); break;
    case Qt::Key_Home: next = nextSelectable(0, 1); break;
    case Qt::Key_End: next = nextSelectable(last, -1); break;
    case Qt::Key_PageDown: next = current < 0 ? nextSelectable(0, 1) : pageFrom(current, 1); break;
    case Qt::Key_PageUp: next = current < 0 ? nextSelectable(0, 1) : pageFrom(current, -1); break;
    // With nothing highlighted, `current` is -1 and choose ignores it.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        choose(current);
        return;
    case Qt::Key_Space:
        // While type-ahead letters are pending, Space is part of the typed prefix and falls
        // through to the text handling below.
        if (m_typed.isEmpty()) {
            event->accept();
            choose(current);
            return;
        }
        break;
    default: break;
    }
    if (next != -2) {
        event->accept();
        moveTo(next);
        return;
    }
    const QString typed = event->text();
    // Printable text without Ctrl or Alt feeds type-ahead; shortcuts pass on.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        typeAhead(typed);
        return;
    }
    // Escape and the rest go to the page, which closes on Escape.
    event->ignore();
}

// Each keystroke restarts the timer. Typing "bbb" makes the prefix "b" and steps one matching
// entry further each time; "ba" searches for "ba" starting at the current entry. The search wraps
// past the end and leaves the highlight alone when nothing matches.
void VelmoraMenuPanel::typeAhead(const QString& text)
{
    m_typed += text;
    m_typedTimer->start();
    // The same letter again steps to the next entry with it; more letters
    // narrow the match from the current entry on.
    const bool repeated = m_typed.count(m_typed.front()) == m_typed.size();
    const QString prefix = repeated ? m_typed.left(1) : m_typed;
    const int count = int(m_items.size());
    const int from = m_highlighted < 0 ? 0 : (repeated ? m_highlighted + 1 : m_highlighted);
    for (int k = 0; k < count; ++k) {
        const int i = (from + k) % count;
        if (selectable(i) && typedForm(m_items.at(i).label).startsWith(prefix, Qt::CaseInsensitive)) {
            moveTo(i);
            return;
        }
    }
}

void VelmoraMenuPanel::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const QPoint pixels = event->pixelDelta();
    const int step = m_bar->singleStep() * QApplication::wheelScrollLines();
    // Pixel deltas from touchpads are used as given; otherwise 120 angle units per notch. One
    // notch with 3 wheel lines and a 28 px step scrolls 84 px.
    const int delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() * step / 120;
    m_bar->setValue(m_bar->value() - delta);
    // The content moved under the pointer, so the highlight follows whatever entry is now under
    // it.
    setHighlighted(itemAt(mapFromGlobal(event->globalPosition().toPoint())));
}

void VelmoraMenuPanel::mousePressEvent(QMouseEvent* event)
{
    // Accepted so the press does not propagate to parent widgets.
    event->accept();
    m_pressed = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : -1;
}

void VelmoraMenuPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const int index = itemAt(event->position().toPoint());
    // A click needs a left press and release on the same entry; releasing elsewhere chooses
    // nothing.
    const bool clicked = event->button() == Qt::LeftButton && index >= 0 && index == m_pressed;
    m_pressed = -1;
    if (clicked)
        choose(index);
}

void VelmoraMenuPanel::mouseMoveEvent(QMouseEvent* event)
{
    setHighlighted(itemAt(event->position().toPoint()));
}

void VelmoraMenuPanel::leaveEvent(QEvent* event)
{
    // Leaving the panel clears the mouse highlight.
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
    // Opens at the pointer, at least 180 px wide.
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
    // An index past the last option falls back to -1, which shows the placeholder.
    if (m_config.selected >= m_config.options.size())
        m_config.selected = -1;
    setFixedWidth(std::max(0, m_config.width));
    // Fixed width from the Config and fixed height from the body font's line plus padding.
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
    if (m_config.selected < 0)
        return p.textTertiary; // the placeholder
    // A disabled select shows a value that cannot be changed: dimmer than
    // an editable one, never in the placeholder's colour.
    return isSelectEnabled() ? p.text : p.textSecondary;
}

QRect VelmoraSelectControl::chevronRect() const
{
    // An 11 px square at the right padding, centred vertically.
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
        // Each entry calls onChosen with its own index; the current value carries a check mark.
        items.append({.label = m_config.options.at(i),
                      .onSelected = [chosen = m_config.onChosen, i] { chosen(i); },
                      .icon = i == m_config.selected ? VelmoraGlyph::check : VelmoraGlyph::none});
    }
    // Opens just below the control, at least as wide as it.
    showVelmoraMenu(this, items, velmoraMenuPosition(this, QPoint(0, height() + tokens::gap::selectMenu)), width(), {});
    // A long list opens scrolled to the current value.
    VelmoraNavigator* navigator = VelmoraNavigator::of(this);
    VelmoraRoute* top = navigator ? navigator->top() : nullptr;
    if (auto* panel = top ? qobject_cast<VelmoraMenuPanel*>(top->view()) : nullptr)
        panel->scrollTo(m_config.selected);
}

void VelmoraSelectControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    // A disabled select is filled with the group colour instead of the control colour.
    kitpaint::box(painter, QRectF(rect()), tokens::radius::control, isSelectEnabled() ? p.control : p.group, p.separator);
    const QRect chevron = chevronRect();
    VelmoraIcon::paint(painter, VelmoraGlyph::chevronDown, chevron, p.textSecondary);
    const VelmoraTextStyle text = VelmoraText::body(this);
    QRect textRect = rect().marginsRemoved(tokens::padding::select);
    // The text stops a gap before the chevron and elides there.
    textRect.setRight(chevron.left() - tokens::gap::selectChevron - 1);
    painter.setFont(text.font);
    painter.setPen(textColor());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(text.font).elidedText(shownText(), Qt::ElideRight, textRect.width()));
}

void VelmoraSelectControl::mousePressEvent(QMouseEvent* event)
{
    // Other buttons and presses on a disabled select go to the base class.
    if (event->button() != Qt::LeftButton || !isSelectEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    openMenu();
}

} // namespace quillane
