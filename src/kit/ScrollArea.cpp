#include "kit/ScrollArea.h"

#include "kit/FocusRing.h"
#include "kit/ScrollBar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace quillane {

namespace {

// Room around a control that has just taken the focus: a field's box
// around its editor, and the focus ring around that.
constexpr int focusMargin = 12;

// A control reached by the keyboard (Tab, Shift+Tab, a shortcut) is
// scrolled into view, with room for its focus ring, by every kit area that
// holds it, the innermost first: an outer area then sees the inner one's
// scrolled position. QScrollArea does this only for Tab pressed inside it,
// so Tab from outside could put the focus out of sight.
//
// Other ways leave the scrolling alone: a click lands on what shows, and
// code that gives the focus back after a wait or a dialog keeps the place
// the user scrolled to (code that moves the focus somewhere new reveals it
// itself). The reveal waits for the turn of the event loop to end, so that
// a control the focus only passes through (the next tab stop, while the
// focused one is briefly disabled) scrolls nothing.
class FocusFollower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType() && byKeyboard(event)) {
            QTimer::singleShot(0, this, [focus = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                if (focus && focus->hasFocus())
                    reveal(focus);
            });
        }
        return false;
    }

private:
    static bool byKeyboard(const QEvent* event)
    {
        const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
        return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    }

    // What shows the focus: the ring where the control has one (within a
    // tall control, such as a long list of cards, it lies round the current
    // item alone), else the whole control. Revealing the whole of a control
    // taller than the area would centre it and leave its ring out of sight.
    static std::pair<QWidget*, QRect> focusShown(QWidget* focus)
    {
        QWidget* ringed = VelmoraFocusRing::ringedControl();
        if (ringed && (ringed == focus || ringed->focusProxy() == focus))
            return {ringed, VelmoraFocusRing::outerRect().toAlignedRect()};
        return {focus, focus->rect()};
    }

    static void reveal(QWidget* focus)
    {
        const auto [shown, part] = focusShown(focus);
        for (QWidget* w = shown->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
            auto* area = qobject_cast<VelmoraScrollArea*>(w);
            if (!area || !area->content() || !area->content()->isAncestorOf(shown))
                continue;
            const QRect inContent(shown->mapTo(area->content(), part.topLeft()), part.size());
            area->ensureVisible(inContent.center().x(), inContent.center().y(), inContent.width() / 2 + focusMargin,
                                inContent.height() / 2 + focusMargin);
        }
    }
};

void followFocus()
{
    static QPointer<QObject> follower;
    QCoreApplication* app = QCoreApplication::instance();
    if (follower || !app)
        return;
    follower = new FocusFollower(app);
    app->installEventFilter(follower);
}

} // namespace

VelmoraScrollArea::VelmoraScrollArea(QWidget* parent) : QScrollArea(parent)
{
    followFocus();
    setFrameShape(QFrame::NoFrame);
    // The area sizes its content itself: QScrollArea's own resizing would
    // let a word-wrapped label's minimum height (measured at a tiny width)
    // make the content far taller than it is.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VelmoraScrollBars::apply(this);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus); // the content's fields are the tab stops, not the area
}

void VelmoraScrollArea::setContent(QWidget* content)
{
    if (content == m_content)
        return;
    if (m_content) {
        m_content->removeEventFilter(this);
        takeWidget();
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        // QScrollArea gives content that was never sized its size hint,
        // which measures all of it; fit() sizes it for the viewport instead.
        if (!content->testAttribute(Qt::WA_Resized))
            content->resize(viewport()->width(), content->height());
        setWidget(content);
        content->setAutoFillBackground(false);
        content->installEventFilter(this);
    }
    fit();
    updateGeometry();
}

void VelmoraScrollArea::setScrollsSideways(bool on)
{
    m_sideways = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    fit();
}

int VelmoraScrollArea::fittingWidth() const
{
    if (!m_content)
        return 0;
    const QMargins m = contentsMargins();
    return m_content->minimumSizeHint().width() + m.left() + m.right() + verticalScrollBar()->sizeHint().width();
}

int VelmoraScrollArea::contentHeight(int width) const
{
    if (!m_content)
        return 0;
    const int hint = m_content->sizeHint().height();
    if (!m_content->hasHeightForWidth())
        return hint;
    const int h = m_content->heightForWidth(width);
    return h >= 0 ? h : hint;
}

QSize VelmoraScrollArea::sizeHint() const
{
    if (!m_content)
        return {0, 0};
    const int width = m_preferredWidth > 0 ? m_preferredWidth : viewport()->width();
    const QMargins m = contentsMargins();
    return {m_content->sizeHint().width() + m.left() + m.right(), contentHeight(width) + m.top() + m.bottom()};
}

QSize VelmoraScrollArea::minimumSizeHint() const
{
    return {0, 0};
}

void VelmoraScrollArea::fit()
{
    if (!m_content)
        return;
    // Laying out a form that nobody sees costs as much as one shown.
    if (!isVisible()) {
        m_fitWhenShown = true;
        return;
    }
    m_fitWhenShown = false;
    int width = viewport()->width();
    if (m_sideways)
        width = std::max(width, m_content->minimumSizeHint().width());
    m_content->resize(width, contentHeight(width));
}

void VelmoraScrollArea::reveal(QWidget* child, int margin)
{
    if (!m_content || !child || !m_content->isAncestorOf(child))
        return;
    if (QLayout* layout = m_content->layout())
        layout->activate();
    fit();
    if (QLayout* layout = m_content->layout())
        layout->activate();
    ensureWidgetVisible(child, 0, margin);
}

bool VelmoraScrollArea::event(QEvent* event)
{
    // A hidden area's scroll bars wait for it to be shown, as its content
    // does (QScrollArea measures the content for them).
    if (event->type() == QEvent::LayoutRequest && !isVisible()) {
        m_layOutWhenShown = true;
        return true;
    }
    const bool handled = QScrollArea::event(event);
    if (event->type() == QEvent::Show) {
        if (m_fitWhenShown)
            fit();
        if (m_layOutWhenShown) {
            m_layOutWhenShown = false;
            QEvent request(QEvent::LayoutRequest);
            QScrollArea::event(&request);
        }
    }
    return handled;
}

bool VelmoraScrollArea::viewportEvent(QEvent* event)
{
    // The viewport narrows when the scroll bar comes: the content follows.
    if (event->type() == QEvent::Resize)
        fit();
    return QScrollArea::viewportEvent(event);
}

bool VelmoraScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        // The content changed what it needs: size it again and let the
        // container know that this area's hint changed.
        QTimer::singleShot(0, this, [this] {
            fit();
            updateGeometry();
        });
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace quillane
