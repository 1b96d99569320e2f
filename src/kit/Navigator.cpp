/*
 * Keeps a home widget and a stack of pages (routes) above it. Every open page is a child of one
 * layer that covers the navigator, takes any input the pages let through and keeps Tab inside the
 * top page. push records where the focus was, moves the route onto the layer and presents it.
 * removed drops a route and any destroyed entries from the stack, hides the layer when none are
 * left and hands the focus back. A focusChanged connection pulls the focus back into the top page
 * whenever it lands under it, and free helpers find a navigator from any widget and create and
 * push routes through it.
 */
#include "kit/Navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace quillane {

// The one input-blocking layer: it covers the navigator while any page is
// open, and Tab and Shift+Tab from anywhere in a page end here.
class VelmoraNavigator::Layer : public QWidget {
public:
    explicit Layer(VelmoraNavigator* navigator) : QWidget(navigator), m_navigator(navigator)
    {
        hide();
    }

protected:
    // Builds the top page's tab stops by walking the focus chain from the page. A stop is a
    // descendant that is visible within the page, enabled, takes Tab focus and has no focus proxy.
    // The guard stops the walk after 100000 steps. The focus then moves one stop and wraps: with 3
    // stops and the focus on the last, Tab goes to (2+1)%3 = 0, and Shift+Tab from the first goes
    // to (0+2)%3 = 2. When the focus is on no stop, Tab starts at the first and Shift+Tab at the
    // last.
    bool focusNextPrevChild(bool next) override
    {
        VelmoraRoute* top = m_navigator->top();
        if (!top)
            return QWidget::focusNextPrevChild(next);
        QList<QWidget*> chain;
        int guard = 0;
        for (QWidget* w = top->nextInFocusChain(); w && w != top && guard < 100000; w = w->nextInFocusChain(), ++guard) {
            if (top->isAncestorOf(w) && w->isVisibleTo(top) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
                && !w->focusProxy())
                chain.append(w);
        }
        // A page without tab stops takes the focus itself, so Tab never leaves it.
        if (chain.isEmpty()) {
            top->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        const int at = chain.indexOf(window()->focusWidget());
        const int n = int(chain.size());
        const int to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
        chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    // Each page is kept at the layer's full size.
    void resizeEvent(QResizeEvent*) override
    {
        for (VelmoraRoute* route : m_navigator->routes())
            route->setGeometry(rect());
    }

    // Whatever a page lets through stops here.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override { e->accept(); }

private:
    VelmoraNavigator* m_navigator;
};


// The layer starts hidden and is shown only by push.
VelmoraNavigator::VelmoraNavigator(QWidget* parent) : QWidget(parent), m_layer(new Layer(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(qApp, &QApplication::focusChanged, this, &VelmoraNavigator::keepFocusInTop);
}

VelmoraNavigator::~VelmoraNavigator()
{
    // The routes die with this widget's children; they must not call back
    // into a navigator that is half gone.
    disconnect(qApp, nullptr, this, nullptr);
    for (const QPointer<VelmoraRoute>& route : std::as_const(m_routes)) {
        if (route)
            route->m_navigator = nullptr;
    }
}

// The nearest ancestor navigator, the widget itself included, comes first; failing that, any
// navigator in the widget's window; null for a null context.
VelmoraNavigator* VelmoraNavigator::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<VelmoraNavigator*>(const_cast<QWidget*>(w)))
            return navigator;
    }
    if (context)
        return context->window()->findChild<VelmoraNavigator*>();
    return nullptr;
}

// The old home is hidden and deleted later rather than at once. Raising the layer keeps open pages
// above the new home, and passing null just removes the home.
void VelmoraNavigator::setHome(QWidget* home)
{
    if (home == m_home)
        return;
    if (m_home) {
        m_home->hide();
        m_home->deleteLater();
    }
    m_home = home;
    if (home) {
        home->setParent(this);
        home->setGeometry(rect());
        home->show();
        m_layer->raise();
    }
    updateGeometry();
}

// Null or closing routes are ignored. m_focusBeforeModal is set only by the first page of the
// stack, and only when the focus lay inside the navigator; each page also keeps its own earlier
// focus for removed.
void VelmoraNavigator::push(VelmoraRoute* route)
{
    if (!route || route->isClosing())
        return;
    QWidget* focused = window()->focusWidget();
    if (m_routes.isEmpty())
        m_focusBeforeModal = velmoraInside(this, focused) ? focused : nullptr;
    route->m_focusBefore = focused;
    route->setParent(m_layer);
    m_routes.append(route);
    m_layer->setGeometry(rect());
    m_layer->show();
    m_layer->raise();
    route->present(this);
}

// m_routes holds QPointers, so destroyed pages come back null and are skipped here.
QList<VelmoraRoute*> VelmoraNavigator::routes() const
{
    QList<VelmoraRoute*> out;
    for (const QPointer<VelmoraRoute>& route : m_routes) {
        if (route)
            out.append(route);
    }
    return out;
}

// Closes each live page from the bottom of the stack up, iterating a copy of the list rather than
// m_routes.
void VelmoraNavigator::closeAll()
{
    for (VelmoraRoute* route : routes())
        route->close();
}

// Closes pages opened from scope or from anything inside it, and pages with no opener; a null
// scope therefore closes only pages without an opener.
void VelmoraNavigator::closeOpenedIn(const QWidget* scope)
{
    for (VelmoraRoute* route : routes()) {
        const QWidget* opener = route->opener();
        if (!opener || opener == scope || (scope && scope->isAncestorOf(opener)))
            route->close();
    }
}

// Each page whose saved focus widget matches from will give the focus to `to` instead when it is
// removed.
void VelmoraNavigator::redirectFocusBack(const std::function<bool(const QWidget*)>& from, QWidget* to)
{
    for (VelmoraRoute* route : routes()) {
        if (route->m_focusBefore && from(route->m_focusBefore))
            route->m_focusBefore = to;
    }
}

// The last live entry is the top.
VelmoraRoute* VelmoraNavigator::top() const
{
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

// wasTop must be read before the removal. Only removing the top page moves the focus; a page
// removed from beneath another leaves the focus where it is.
void VelmoraNavigator::removed(VelmoraRoute* route)
{
    const bool wasTop = top() == route;
    m_routes.removeAll(route);
    m_routes.removeAll(nullptr);
    VelmoraRoute* next = top();
    if (!next)
        m_layer->hide();
    if (!wasTop)
        return;
    // Focus goes back to where it was when the page opened, when that is
    // still there and usable; otherwise to the page now on top.
    QWidget* back = route->m_focusBefore;
    if (next) {
        if (velmoraInside(next, back))
            back->setFocus(Qt::OtherFocusReason);
        else
            (next->m_initialFocus ? next->m_initialFocus.data() : static_cast<QWidget*>(next))
                ->setFocus(Qt::OtherFocusReason);
    } else if (back && velmoraInside(this, back) && back->isVisible() && back->isEnabled()) {
        back->setFocus(Qt::OtherFocusReason);
    }
}

// When the focus lands in the navigator but outside the top page, the previous focus widget gets
// it back if it lies in the page; otherwise the page's initial focus widget, otherwise the page
// itself.
void VelmoraNavigator::keepFocusInTop(QWidget* old, QWidget* now)
{
    VelmoraRoute* page = top();
    if (!page || !now || !isAncestorOf(now) || velmoraInside(page, now))
        return;
    // Focus slipped under the top page (a click cannot do that, but code
    // can): bring it back.
    QWidget* target = velmoraInside(page, old) ? old
        : page->m_initialFocus           ? page->m_initialFocus.data()
                                         : static_cast<QWidget*>(page);
    target->setFocus(Qt::OtherFocusReason);
}

QWidget* VelmoraNavigator::modalLayer() const
{
    return m_layer;
}

QSize VelmoraNavigator::sizeHint() const
{
    return m_home ? m_home->sizeHint() : QWidget::sizeHint();
}

QSize VelmoraNavigator::minimumSizeHint() const
{
    return m_home ? m_home->minimumSizeHint() : QWidget::minimumSizeHint();
}

void VelmoraNavigator::showEvent(QShowEvent* event)
{
    // A window that gains the focus with no focus widget hands it to its
    // first tab stop, which would make a button or field take the focus by
    // itself. The navigator holds it instead until someone asks for it.
    if (!window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
    QWidget::showEvent(event);
}

// The layer's own resizeEvent then gives every page the new size.
void VelmoraNavigator::resizeEvent(QResizeEvent*)
{
    if (m_home)
        m_home->setGeometry(rect());
    m_layer->setGeometry(rect());
}

// Without a navigator, nothing is created, but onRemoved still runs on a later turn of the event
// loop, just as it would after a page closes. The new route is a child of the navigator and is not
// shown until it is pushed.
VelmoraRoute* velmoraMakeRoute(const QWidget* context, const VelmoraRoute::Options& options,
                               std::function<void()> onRemoved)
{
    VelmoraNavigator* navigator = VelmoraNavigator::of(context);
    if (!navigator) {
        if (onRemoved)
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(onRemoved));
        return nullptr;
    }
    auto* route = new VelmoraRoute(options, navigator);
    route->setOpener(context);
    route->setOnRemoved(std::move(onRemoved));
    return route;
}

// A pushed route's parent becomes the layer, so the cast fails afterwards and a second push does
// nothing.
void velmoraPushRoute(VelmoraRoute* route)
{
    if (auto* navigator = route ? qobject_cast<VelmoraNavigator*>(route->parentWidget()) : nullptr)
        navigator->push(route);
}

} // namespace quillane
