#pragma once
// Modal pages inside the main window: sheets, dialogs and menus.
//
// The navigator holds the application's home view and, above it, one
// input-blocking layer that carries the open pages in order. While a page is
// open the layer takes every pointer event meant for what lies under it and
// keeps the keyboard focus inside the top page: Tab and Shift+Tab cycle
// through the top page only, and focus that lands anywhere else under the
// navigator is brought back. Pages are widgets of the window, never windows
// of their own, and nothing runs a nested event loop: a page reports its
// removal through a callback on a later turn of the event loop.

#include "kit/Route.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillane {

class VelmoraNavigator : public QWidget {
    Q_OBJECT
public:
    explicit VelmoraNavigator(QWidget* parent = nullptr);
    ~VelmoraNavigator() override;

    // The navigator that `context` lies in, or the one of its window when
    // it lies outside (a menu bar above the navigator); null when none.
    static VelmoraNavigator* of(const QWidget* context);

    // The first page, under every modal page; taken over.
    void setHome(QWidget* home);
    QWidget* home() const { return m_home; }

    // Opens `route` over the others; the navigator takes it over.
    void push(VelmoraRoute* route);
    QList<VelmoraRoute*> routes() const;
    // Closes every open page.
    void closeAll();
    // Closes the pages opened from `scope` or from a widget that is gone,
    // before `scope` itself goes: they belong to it.
    void closeOpenedIn(const QWidget* scope);
    // The pages open now that would hand the focus back, when they close,
    // to a widget `from` accepts hand it to `to` instead: what they opened
    // over has moved on meanwhile.
    void redirectFocusBack(const std::function<bool(const QWidget*)>& from, QWidget* to);
    VelmoraRoute* top() const;
    // The input-blocking layer (visible while any page is open).
    QWidget* modalLayer() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class VelmoraRoute;
    class Layer;

    void removed(VelmoraRoute* route);
    void keepFocusInTop(QWidget* old, QWidget* now);

    QPointer<QWidget> m_home;
    Layer* m_layer;
    QList<QPointer<VelmoraRoute>> m_routes;
    QPointer<QWidget> m_focusBeforeModal;
};

// Finds the navigator of `context` and makes a route there, not yet shown;
// the caller sets its view and calls `VelmoraNavigator::push`. Without a
// navigator nothing is shown and `onRemoved` runs on a later turn, so a
// result always completes.
VelmoraRoute* velmoraMakeRoute(const QWidget* context, const VelmoraRoute::Options& options,
                               std::function<void()> onRemoved);
// Opens a route made by `velmoraMakeRoute` on its navigator.
void velmoraPushRoute(VelmoraRoute* route);

} // namespace quillane
