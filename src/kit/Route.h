#pragma once
// One modal page of the navigator (kit/Navigator.h): a barrier over the
// whole navigator and a view placed on it, with its opening and closing
// transition.

#include "kit/Paint.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quillane {

class VelmoraNavigator;

// One modal page: a barrier over the whole navigator and a view placed on
// it (centred, unless a subclass places it elsewhere).
class VelmoraRoute : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QColor barrier = QColor(0, 0, 0, 0x66);
        bool barrierDismissible = false; // a click on the barrier closes the page
        bool escapeCloses = true;        // Escape not used by a control closes the page
        int transitionMs = 120;          // fade and grow from 0.97 in, the reverse out
        int verticalMargin = 80;         // the view is at most the height minus this
        QColor shadowColor;              // invalid: no shadow
        QPointF shadowOffset;
        qreal shadowBlur = 0;
        qreal shadowRadius = 0;
        // Where the view goes in an area of the given size; centred when
        // not set (a menu places its panel at a point instead).
        std::function<QRect(const QSize& area, const QSize& view)> place{};
    };

    explicit VelmoraRoute(Options options, QWidget* parent = nullptr);
    ~VelmoraRoute() override;

    const Options& options() const { return m_options; }

    // The page's content; the route takes it over.
    void setView(QWidget* view);
    QWidget* view() const { return m_view; }
    // Where the view sits, in the route's coordinates.
    QRect viewRect() const;

    // The widget that takes the focus when the page opens, when no widget
    // of the page took it by itself; the route itself when not set.
    void setInitialFocus(QWidget* widget) { m_initialFocus = widget; }

    // The widget the page was opened from (null once it is gone).
    void setOpener(const QWidget* opener) { m_opener = opener; }
    const QWidget* opener() const { return m_opener; }

    // Runs once, on a later turn of the event loop, after the page has been
    // removed (or destroyed along with its navigator).
    void setOnRemoved(std::function<void()> onRemoved) { m_onRemoved = std::move(onRemoved); }

    // Plays the closing transition and removes the page. Safe to call more
    // than once; only the first call counts.
    void close();
    bool isClosing() const { return m_closing; }
    // Progress of the opening transition, 0 to 1 (1 once open).
    qreal transitionProgress() const { return m_progress; }
    // The view's shadow, kept for the view's size.
    const kitpaint::PanelShadow& shadow() const { return m_shadow; }

    // Transition length for every route (tests set 0); nullopt restores
    // each route's own.
    static void setTransitionOverride(std::optional<int> ms);

protected:
    // Places the view for an area of `area`: `Options::place`, else centred.
    virtual QRect placeView(const QSize& area, const QSize& viewSize) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class VelmoraNavigator;
    class Cover;

    void present(VelmoraNavigator* navigator);
    void layoutView();
    void animate(qreal from, qreal to, std::function<void()> done);
    void finishTransition();
    void removeNow();
    void reportRemoved();
    int transitionMs() const;
    QRectF shownViewRect() const;

    Options m_options;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_initialFocus;
    QPointer<const QWidget> m_opener;
    QPointer<QWidget> m_focusBefore;
    QPointer<VelmoraNavigator> m_navigator;
    std::function<void()> m_onRemoved;
    Cover* m_cover = nullptr;
    QVariantAnimation* m_animation = nullptr;
    bool m_closing = false;
    bool m_reported = false;
    qreal m_progress = 1.0;
    kitpaint::PanelShadow m_shadow;
};

// Whether `w` is `container` or lies inside it.
inline bool velmoraInside(const QWidget* container, const QWidget* w)
{
    return w && (w == container || container->isAncestorOf(w));
}

} // namespace quillane
