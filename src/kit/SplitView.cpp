#include "kit/SplitView.h"

#include "kit/Children.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillane {

namespace {

constexpr double sidebarMin = 140;
constexpr double sidebarMaxCap = 360;
constexpr double sidebarShare = 0.35;
constexpr double detailFloor = 320;
constexpr double detailCap = 1200;
constexpr double mainReserve = 280;

// Takes a pane over as a plain child, beneath the divider (which a pane
// may reach beneath, so it stays on top and is not painted again); the
// split places it and then shows it.
void replaceChild(QPointer<QWidget>& slot, QWidget* next, QWidget* parent, QWidget* divider)
{
    kitchildren::replaceOne<QWidget>(slot, next, nullptr, [parent, divider](QWidget* w) {
        w->setParent(parent);
        w->stackUnder(divider);
    });
}

} // namespace

double VelmoraSplitBounds::clamp(double value) const
{
    // std::clamp would be undefined for lo > hi; the bounds are built so
    // that this never happens, and a NaN falls to the lower bound.
    if (!(value >= lo))
        return lo;
    return value > hi ? std::max(lo, hi) : value;
}

VelmoraSplitBounds velmoraSidebarBounds(double width)
{
    const double largest = std::clamp(sidebarShare * std::max(0.0, width), sidebarMin, sidebarMaxCap);
    return {sidebarMin, largest};
}

VelmoraSplitBounds velmoraDetailBounds(double width, double minDetailWidth, double mainMinimum)
{
    const double lo = std::max(0.0, minDetailWidth);
    double largest = std::clamp(width - mainReserve, detailFloor, detailCap);
    if (mainMinimum > 0)
        largest = std::min(largest, width - tokens::size::divider - mainMinimum);
    // A minimum detail width above the usual largest one still gives a
    // well-defined (single-valued) range.
    return {lo, std::max(lo, largest)};
}

// --- divider ---

VelmoraSplitDivider::VelmoraSplitDivider(std::function<void(double)> onDrag, QWidget* parent)
    : QWidget(parent), m_onDrag(std::move(onDrag))
{
    setCursor(Qt::SplitHCursor);
    setFixedWidth(tokens::size::divider);
    VelmoraTheme::follow(this);
}

void VelmoraSplitDivider::setLeadingFill(std::optional<VelmoraRole> role)
{
    m_leadingFill = role;
    update();
}

void VelmoraSplitDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    if (m_leadingFill)
        painter.fillRect(QRect(0, 0, lineX(), height()), p.color(*m_leadingFill));
    painter.fillRect(QRect(lineX(), 0, 1, height()), p.separator);
}

void VelmoraSplitDivider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_lastX = event->globalPosition().x();
    event->accept();
}

void VelmoraSplitDivider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const double x = event->globalPosition().x();
    const double dx = x - m_lastX;
    m_lastX = x;
    if (dx != 0 && m_onDrag)
        m_onDrag(dx);
}

void VelmoraSplitDivider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

// --- the shared core ---

VelmoraSplit::VelmoraSplit(Side side, double initialWidth, Bounds bounds, QWidget* parent)
    : QWidget(parent),
      m_side(side),
      m_bounds(std::move(bounds)),
      m_chosen(initialWidth),
      m_divider(new VelmoraSplitDivider([this](double dx) { dragged(dx); }, this))
{
    // No layout yet: the bounds may read state of the layout being made.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VelmoraSplit::setSizedPane(QWidget* pane)
{
    replaceChild(m_sized, pane, this, m_divider);
    relayout();
}

void VelmoraSplit::setRestPane(QWidget* pane)
{
    replaceChild(m_rest, pane, this, m_divider);
    relayout();
    if (pane)
        pane->show();
}

void VelmoraSplit::setRestReachesLine(bool reaches)
{
    m_restReachesLine = reaches;
    relayout();
}

void VelmoraSplit::setSizedShown(bool shown)
{
    m_sizedShown = shown;
    relayout();
}

int VelmoraSplit::shownWidth() const
{
    if (!m_sizedShown)
        return 0;
    return int(std::lround(m_bounds(width()).clamp(m_chosen)));
}

void VelmoraSplit::relayout()
{
    const int w = width();
    const int h = height();
    const int divider = tokens::size::divider;
    const int sized = shownWidth();
    m_divider->setVisible(m_sizedShown);
    if (!m_sizedShown) {
        if (m_sized)
            m_sized->hide();
        if (m_rest)
            m_rest->setGeometry(0, 0, w, h);
        return;
    }
    // Narrower than the sized pane and the divider: the rest gets no width,
    // and the sized pane keeps its width, cut off at the window's edge.
    const int rest = std::max(0, w - divider - sized);
    const bool leading = m_side == Side::leading;
    const int sizedX = leading ? 0 : rest + divider;
    const int dividerX = leading ? sized : rest;
    // The part of the strip between the line and the rest pane, which the
    // rest pane takes when it reaches the line.
    const int line = m_divider->lineX();
    const int under = !m_restReachesLine ? 0 : leading ? divider - line - 1 : line;
    const int restX = leading ? sized + divider - under : 0;
    if (m_sized)
        m_sized->setGeometry(sizedX, 0, sized, h);
    m_divider->setGeometry(dividerX, 0, divider, h);
    if (m_rest)
        m_rest->setGeometry(restX, 0, rest + under, h);
    // Shown once it has its place: a pane shown first would lay its
    // content out for a size it never keeps.
    if (m_sized)
        m_sized->show();
}

void VelmoraSplit::dragged(double dx)
{
    // Dragging towards the rest widens the sized pane: to the right for a
    // leading pane, to the left for a trailing one.
    const VelmoraSplitBounds bounds = m_bounds(width());
    const double towardsRest = m_side == Side::leading ? dx : -dx;
    m_chosen = bounds.clamp(bounds.clamp(m_chosen) + towardsRest);
    relayout();
}

void VelmoraSplit::resizeEvent(QResizeEvent*)
{
    relayout();
}

// --- split view ---

VelmoraSplitView::VelmoraSplitView(QWidget* parent) : VelmoraSplitView(Config{}, parent) {}

VelmoraSplitView::VelmoraSplitView(Config config, QWidget* parent)
    : VelmoraSplit(Side::leading, config.initialSidebarWidth, velmoraSidebarBounds, parent), m_config(config)
{
    // Both panes reach the divider's line, with no gutter of another
    // colour beside it. The sidebar is one colour, which the strip paints;
    // the content is not (a navigation bar above the body), so it is laid
    // out beneath the strip's other part.
    divider()->setLeadingFill(VelmoraRole::sidebar);
    setRestReachesLine(true);
    setSizedShown(m_config.showSidebar);
}

void VelmoraSplitView::configure(const Config& config)
{
    m_config.showSidebar = config.showSidebar;
    setSizedShown(m_config.showSidebar);
}

// --- split pane ---

VelmoraSplitPane::VelmoraSplitPane(QWidget* parent) : VelmoraSplitPane(Config{}, parent) {}

VelmoraSplitPane::VelmoraSplitPane(Config config, QWidget* parent)
    : VelmoraSplit(Side::trailing, config.initialDetailWidth,
                   [this](double width) {
                       const int fitting = m_detailMinimum ? m_detailMinimum() : 0;
                       return velmoraDetailBounds(width, std::max(m_config.minDetailWidth, fitting),
                                                  m_mainMinimum ? m_mainMinimum() : 0);
                   },
                   parent),
      m_config(config)
{
    relayout();
}

void VelmoraSplitPane::setMainMinimum(std::function<int()> width)
{
    m_mainMinimum = std::move(width);
    relayout();
}

void VelmoraSplitPane::setDetailMinimum(std::function<int()> width)
{
    m_detailMinimum = std::move(width);
    relayout();
}

void VelmoraSplitPane::configure(const Config& config)
{
    m_config.minDetailWidth = config.minDetailWidth;
    relayout();
}

} // namespace quillane
