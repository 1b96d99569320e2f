#include "kit/FocusRing.h"

#include "kit/Route.h"
#include "kit/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace quillane {

namespace {

// The ring's outer edge around a control's shape.
QRectF outerEdge(const QRectF& shape)
{
    constexpr qreal r = VelmoraFocusRing::reach;
    return shape.adjusted(-r, -r, r, r);
}

// The ring itself: a widget above the ringed control that lets every
// click through and paints only the ring.
class RingWidget : public QWidget {
public:
    explicit RingWidget(QWidget* host) : QWidget(host)
    {
        setObjectName(QStringLiteral("velmora-focus-ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        VelmoraTheme::follow(this);
    }

    QRectF outer; // the ring's outer edge, in this widget's coordinates
    qreal outerRadius = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRoundedRect(outer, outerRadius, outerRadius);
        const qreal w = tokens::width::focusRing;
        const qreal innerRadius = std::max<qreal>(0, outerRadius - w);
        QPainterPath inside;
        inside.addRoundedRect(outer.adjusted(w, w, -w, -w), innerRadius, innerRadius);
        painter.fillPath(outside.subtracted(inside), VelmoraTheme::of(this).accent);
    }
};

// Follows the application's focus and keeps one ring around the attached
// control that holds it.
class Tracker : public QObject {
public:
    static Tracker* instance()
    {
        static QPointer<Tracker> single;
        if (!single)
            single = new Tracker;
        return single;
    }

    void attach(QWidget* control, VelmoraFocusRing::ShapeOf shape)
    {
        m_shapes.insert(control, std::move(shape));
        connect(control, &QObject::destroyed, this, [this, control] { m_shapes.remove(control); });
        if (QWidget* focus = QApplication::focusWidget(); focus && ringedBy(focus) == control)
            follow(control);
    }

    void reshape(QWidget* control)
    {
        if (control && control == m_control)
            place();
    }

    QWidget* control() const { return m_ring && m_ring->isVisible() ? m_control.data() : nullptr; }

    QRectF outerRect() const
    {
        QWidget* c = control();
        if (!c)
            return {};
        return outerEdge(m_shapes.value(c)().rect);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
        case QEvent::EnabledChange:
            place();
            break;
        case QEvent::ParentChange:
            follow(m_control);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Tracker() : QObject(QCoreApplication::instance())
    {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            connect(app, &QApplication::focusChanged, this,
                    [this](QWidget*, QWidget* now) { follow(now ? ringedBy(now) : nullptr); });
        }
    }

    // The attached control that shows a ring while `focus` holds the
    // focus: `focus` itself, or an enclosing control that hands it the
    // focus.
    QWidget* ringedBy(QWidget* focus) const
    {
        for (QWidget* w = focus; w; w = w->parentWidget()) {
            if (m_shapes.contains(w)) {
                QWidget* target = w;
                while (target->focusProxy())
                    target = target->focusProxy();
                if (target == focus)
                    return w;
            }
            if (w->isWindow())
                break;
        }
        return nullptr;
    }

    // The widget the ring lives in: the modal page that holds the control,
    // so that a page opened above covers it, or else the window.
    static QWidget* hostFor(QWidget* control)
    {
        for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
            if (qobject_cast<VelmoraRoute*>(w) || w->isWindow())
                return w;
        }
        return control->window();
    }

    void follow(QWidget* control)
    {
        for (const QPointer<QWidget>& w : std::as_const(m_watched)) {
            if (w)
                w->removeEventFilter(this);
        }
        m_watched.clear();
        m_control = control;
        if (!control) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        QWidget* host = hostFor(control);
        if (!m_ring)
            m_ring = new RingWidget(host);
        else if (m_ring->parentWidget() != host)
            m_ring->setParent(host);
        for (QWidget* w = control; w; w = w->parentWidget()) {
            w->installEventFilter(this);
            m_watched.append(w);
            if (w == host)
                break;
        }
        m_ring->raise();
        place();
    }

    void place()
    {
        if (!m_ring)
            return;
        QWidget* control = m_control;
        QWidget* host = m_ring->parentWidget();
        if (!control || !host || !control->isVisibleTo(host) || !control->isEnabled() || !m_shapes.contains(control)) {
            m_ring->hide();
            return;
        }
        const VelmoraFocusRing::Shape shape = m_shapes.value(control)();
        const QPointF origin = control->mapTo(host, QPoint(0, 0));
        const QRectF outer = outerEdge(shape.rect).translated(origin);
        // Scrolling views clip what they hold; so they clip the ring.
        QRect clip = host->rect();
        for (QWidget* w = control->parentWidget(); w && w != host; w = w->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
            if (area && area->viewport() == w)
                clip &= QRect(w->mapTo(host, QPoint(0, 0)), w->size());
        }
        const QRect shown = outer.toAlignedRect() & clip;
        if (shown.isEmpty()) {
            m_ring->hide();
            return;
        }
        auto* ring = static_cast<RingWidget*>(m_ring.data());
        const QRectF edge = outer.translated(-QPointF(shown.topLeft()));
        const qreal radius = shape.radius > 0 ? shape.radius + VelmoraFocusRing::reach : 0;
        // A layout pass that leaves the ring where it is paints nothing
        // again: the ring spans its control, which would be painted anew.
        if (ring->isVisible() && ring->geometry() == shown && ring->outer == edge && ring->outerRadius == radius)
            return;
        ring->setGeometry(shown);
        ring->outer = edge;
        ring->outerRadius = radius;
        ring->show();
        ring->update();
    }

    QHash<QWidget*, VelmoraFocusRing::ShapeOf> m_shapes;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_ring;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace

void VelmoraFocusRing::attach(QWidget* control, ShapeOf shape)
{
    Tracker::instance()->attach(control, std::move(shape));
}

void VelmoraFocusRing::shapeChanged(QWidget* control)
{
    Tracker::instance()->reshape(control);
}

QWidget* VelmoraFocusRing::ringedControl()
{
    return Tracker::instance()->control();
}

QRectF VelmoraFocusRing::outerRect()
{
    return Tracker::instance()->outerRect();
}

} // namespace quillane
