/*
 * Paints a ring of eight rounded spokes whose darkest spoke advances one position every 100 ms.
 * One shared Ticker holds weak pointers to the animated widgets and repaints them all on each
 * timer tick. Its clock, not a tick count, decides which spoke leads. Indicators register
 * themselves while shown, and other widgets can use animate() and the static paint() to draw the
 * same ring.
 */
#include "kit/Spinner.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace quillane {

namespace {

constexpr int spokes = 8;
constexpr int stepMs = 100; // one spoke further every 100 ms: a turn in 0.8 s

// One timer for every turning indicator in the process; it runs only while
// some indicator is shown.
class Ticker : public QObject {
public:
    static Ticker& instance()
    {
        // Created on first use and never deleted.
        static Ticker* ticker = new Ticker;
        return *ticker;
    }

    void set(QWidget* widget, bool active)
    {
        // Entries for destroyed widgets read as null and are dropped here before the lookup.
        m_widgets.removeAll(nullptr);
        const bool known = m_widgets.contains(widget);
        if (active && !known)
            m_widgets.append(widget);
        else if (!active && known)
            m_widgets.removeAll(widget);
        // After each call, the timer runs only if some widget is still registered.
        if (m_widgets.isEmpty())
            m_timer.stop();
        else if (!m_timer.isActive())
            m_timer.start();
    }

    // The head spoke is derived from elapsed time, so every indicator shows the same phase even if
    // ticks are late. For example, 1250 ms gives 12 % 8 = 4.
    int step() const { return int((m_clock.elapsed() / stepMs) % spokes); }

private:
    Ticker()
    {
        m_clock.start();
        m_timer.setInterval(stepMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (const QPointer<QWidget>& w : std::as_const(m_widgets)) {
                if (w)
                    w->update();
            }
        });
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_widgets;
};

} // namespace

VelmoraActivityIndicator::VelmoraActivityIndicator(qreal radius, QWidget* parent)
    : QWidget(parent), m_radius(radius)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    VelmoraTheme::follow(this);
}

void VelmoraActivityIndicator::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QSize VelmoraActivityIndicator::sizeHint() const
{
    // Twice the radius, rounded up: radius 9.5 gives 19.
    const int side = int(std::ceil(m_radius * 2));
    return {side, side};
}

void VelmoraActivityIndicator::paint(QPainter& painter, QPointF centre, qreal radius, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    const int head = Ticker::instance().step();
    // The spoke width is radius / 4.5, but at least 1.5. Each spoke runs from the rim halfway to
    // the centre, so radius 9 gives width 2 and a spoke from −9 to −4.5.
    const qreal width = std::max<qreal>(1.5, radius / 4.5);
    const QRectF spoke(-width / 2, -radius, width, radius / 2);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the head is darkest; those behind it fade.
        const int age = (head - i + spokes) % spokes;
        QColor c = color;
        // Opacity falls linearly with age. Age 0 keeps the colour's own alpha, and age 7 keeps 15
        // % of it.
        c.setAlphaF(color.alphaF() * (1.0 - 0.85 * age / (spokes - 1)));
        painter.save();
        // Spoke i points 45° × i clockwise from straight up.
        painter.rotate(360.0 * i / spokes);
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        painter.drawRoundedRect(spoke, width / 2, width / 2);
        painter.restore();
    }
    painter.restore();
}

void VelmoraActivityIndicator::animate(QWidget* widget, bool active)
{
    Ticker::instance().set(widget, active);
}

void VelmoraActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = m_color.value_or(VelmoraTheme::of(this).textSecondary);
    paint(painter, QRectF(rect()).center(), m_radius, color);
}

void VelmoraActivityIndicator::showEvent(QShowEvent*)
{
    // Registered only while shown, so hidden indicators cause no repaints.
    animate(this, true);
}

void VelmoraActivityIndicator::hideEvent(QHideEvent*)
{
    animate(this, false);
}

} // namespace quillane
