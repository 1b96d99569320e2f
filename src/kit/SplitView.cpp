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

// Takes a pane over as a plain child; the view lays it out itself.
void replaceChild(QPointer<QWidget>& slot, QWidget* next, QWidget* parent)
{
    kitchildren::replaceOne<QWidget>(slot, next, nullptr, [parent](QWidget* w) {
        w->setParent(parent);
        w->show();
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

VelmoraSplitBounds velmoraDetailBounds(double width, double minDetailWidth)
{
    const double lo = std::max(0.0, minDetailWidth);
    const double largest = std::clamp(width - mainReserve, detailFloor, detailCap);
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

void VelmoraSplitDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(width() / 2, 0, 1, height()), VelmoraTheme::of(this).separator);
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

// --- split view ---

VelmoraSplitView::VelmoraSplitView(QWidget* parent) : VelmoraSplitView(Config{}, parent) {}

VelmoraSplitView::VelmoraSplitView(Config config, QWidget* parent)
    : QWidget(parent),
      m_config(config),
      m_side(config.initialSidebarWidth),
      m_divider(new VelmoraSplitDivider([this](double dx) { dragged(dx); }, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    relayout();
}

void VelmoraSplitView::configure(const Config& config)
{
    m_config.showSidebar = config.showSidebar;
    relayout();
}

void VelmoraSplitView::setSidebar(QWidget* sidebar)
{
    replaceChild(m_sidebar, sidebar, this);
    relayout();
}

void VelmoraSplitView::setContent(QWidget* content)
{
    replaceChild(m_content, content, this);
    relayout();
}

int VelmoraSplitView::shownSidebarWidth() const
{
    if (!m_config.showSidebar)
        return 0;
    return int(std::lround(velmoraSidebarBounds(width()).clamp(m_side)));
}

void VelmoraSplitView::relayout()
{
    const int w = width();
    const int h = height();
    const int side = shownSidebarWidth();
    const bool show = m_config.showSidebar;
    m_divider->setVisible(show);
    if (m_sidebar) {
        m_sidebar->setVisible(show);
        if (show)
            m_sidebar->setGeometry(0, 0, side, h);
    }
    const int contentLeft = show ? side + tokens::size::divider : 0;
    if (show)
        m_divider->setGeometry(side, 0, tokens::size::divider, h);
    if (m_content)
        m_content->setGeometry(contentLeft, 0, std::max(0, w - contentLeft), h);
}

void VelmoraSplitView::dragged(double dx)
{
    const VelmoraSplitBounds bounds = velmoraSidebarBounds(width());
    m_side = bounds.clamp(bounds.clamp(m_side) + dx);
    relayout();
}

void VelmoraSplitView::resizeEvent(QResizeEvent*)
{
    relayout();
}

// --- split pane ---

VelmoraSplitPane::VelmoraSplitPane(QWidget* parent) : VelmoraSplitPane(Config{}, parent) {}

VelmoraSplitPane::VelmoraSplitPane(Config config, QWidget* parent)
    : QWidget(parent),
      m_config(config),
      m_w(config.initialDetailWidth),
      m_divider(new VelmoraSplitDivider([this](double dx) { dragged(dx); }, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    relayout();
}

void VelmoraSplitPane::configure(const Config& config)
{
    m_config.minDetailWidth = config.minDetailWidth;
    relayout();
}

void VelmoraSplitPane::setMain(QWidget* main)
{
    replaceChild(m_main, main, this);
    relayout();
}

void VelmoraSplitPane::setDetail(QWidget* detail)
{
    replaceChild(m_detail, detail, this);
    relayout();
}

int VelmoraSplitPane::shownDetailWidth() const
{
    return int(std::lround(velmoraDetailBounds(width(), m_config.minDetailWidth).clamp(m_w)));
}

void VelmoraSplitPane::relayout()
{
    const int h = height();
    const int detail = shownDetailWidth();
    // Narrower than the detail view and the divider: the main view gets no
    // width, and the detail view keeps its width, cut off at the right.
    const int mainWidth = std::max(0, width() - tokens::size::divider - detail);
    if (m_main)
        m_main->setGeometry(0, 0, mainWidth, h);
    m_divider->setGeometry(mainWidth, 0, tokens::size::divider, h);
    if (m_detail)
        m_detail->setGeometry(mainWidth + tokens::size::divider, 0, detail, h);
}

void VelmoraSplitPane::dragged(double dx)
{
    // Dragging the divider to the left widens the detail view.
    const VelmoraSplitBounds bounds = velmoraDetailBounds(width(), m_config.minDetailWidth);
    m_w = bounds.clamp(bounds.clamp(m_w) - dx);
    relayout();
}

void VelmoraSplitPane::resizeEvent(QResizeEvent*)
{
    relayout();
}

} // namespace quillane
