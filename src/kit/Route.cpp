#include "kit/Route.h"

#include "kit/Accessible.h"
#include "kit/Navigator.h"
#include "kit/Paint.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace quillane {

namespace {

std::optional<int> transitionOverride;
constexpr qreal startScale = 0.97;

} // namespace

// Paints the page's snapshot while the view itself is hidden behind an
// opacity effect: widgets cannot be scaled, a picture of them can.
class VelmoraRoute::Cover : public QWidget {
public:
    explicit Cover(VelmoraRoute* route) : QWidget(route), m_route(route) {}
    QPixmap snapshot;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (snapshot.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(m_route->m_progress);
        painter.drawPixmap(m_route->shownViewRect(), snapshot, QRectF(snapshot.rect()));
    }
    // A closing page's cover takes its clicks: what it shows is going.
    // An opening page's lets them through to the view, which is already in
    // its place and takes the keys typed meanwhile: a click on a box right
    // after typing into the first field must not be lost.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }

private:
    VelmoraRoute* m_route;
};


VelmoraRoute::VelmoraRoute(Options options, QWidget* parent) : QWidget(parent), m_options(std::move(options))
{
    kitaccess::install();
    // The page keeps QWidget's NoFocus and takes the focus only when told
    // to: a click on the barrier must not take it from the field being typed in.
    hide();
}

VelmoraRoute::~VelmoraRoute()
{
    if (m_navigator)
        m_navigator->removed(this);
    reportRemoved();
}

void VelmoraRoute::setTransitionOverride(std::optional<int> ms)
{
    transitionOverride = ms;
}

int VelmoraRoute::transitionMs() const
{
    return transitionOverride.value_or(m_options.transitionMs);
}

void VelmoraRoute::setView(QWidget* view)
{
    if (view == m_view)
        return;
    if (m_view) {
        m_view->removeEventFilter(this);
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
    if (view) {
        view->setParent(this);
        view->installEventFilter(this);
        view->show();
        if (m_cover)
            m_cover->raise();
    }
    layoutView();
}

QRect VelmoraRoute::viewRect() const
{
    return m_view ? m_view->geometry() : QRect();
}

QRectF VelmoraRoute::shownViewRect() const
{
    const QRectF r = viewRect();
    const qreal s = startScale + (1 - startScale) * m_progress;
    const QPointF c = r.center();
    return {c.x() - r.width() * s / 2, c.y() - r.height() * s / 2, r.width() * s, r.height() * s};
}

QRect VelmoraRoute::placeView(const QSize& area, const QSize& viewSize) const
{
    if (m_options.place)
        return m_options.place(area, viewSize);
    return {(area.width() - viewSize.width()) / 2, (area.height() - viewSize.height()) / 2, viewSize.width(),
            viewSize.height()};
}

void VelmoraRoute::layoutView()
{
    if (!m_view)
        return;
    // A view of fixed width (a sheet) may hint less than it will take.
    const QSize hint = m_view->sizeHint()
                           .expandedTo(m_view->minimumSizeHint())
                           .expandedTo(m_view->minimumSize())
                           .boundedTo(m_view->maximumSize());
    const int w = std::min(hint.width(), width());
    int h = m_view->hasHeightForWidth() ? m_view->heightForWidth(w) : hint.height();
    h = std::min(h, std::max(0, height() - m_options.verticalMargin));
    m_view->setGeometry(placeView(size(), QSize(w, h)));
    if (m_cover)
        m_cover->setGeometry(rect());
    update();
}

void VelmoraRoute::present(VelmoraNavigator* navigator)
{
    m_navigator = navigator;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    layoutView();
    QWidget* focused = window()->focusWidget();
    if (!velmoraInside(this, focused))
        (m_initialFocus ? m_initialFocus.data() : static_cast<QWidget*>(this))->setFocus(Qt::OtherFocusReason);
    m_progress = 0;
    animate(0, 1, [] {});
}

void VelmoraRoute::close()
{
    if (m_closing)
        return;
    m_closing = true;
    if (!m_navigator) {
        // Closed before it was shown (for instance by its own builder).
        removeNow();
        return;
    }
    QPointer<VelmoraRoute> self(this);
    animate(m_progress, 0, [self] {
        if (self)
            self->removeNow();
    });
}

void VelmoraRoute::animate(qreal from, qreal to, std::function<void()> done)
{
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    const int ms = transitionMs();
    if (ms <= 0 || !m_view) {
        m_progress = to;
        finishTransition();
        done();
        return;
    }
    if (!m_cover)
        m_cover = new Cover(this);
    if (m_view->graphicsEffect() == nullptr) {
        m_cover->snapshot = m_view->grab();
        auto* hidden = new QGraphicsOpacityEffect(m_view);
        hidden->setOpacity(0);
        m_view->setGraphicsEffect(hidden);
    }
    m_cover->setGeometry(rect());
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents, to > from);
    m_cover->show();
    m_cover->raise();
    m_progress = from;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->setDuration(int(ms * std::abs(to - from)) + 1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        update();
        if (m_cover)
            m_cover->update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this, to, done = std::move(done)] {
        m_animation = nullptr;
        m_progress = to;
        finishTransition();
        done();
    });
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void VelmoraRoute::finishTransition()
{
    if (m_view && m_view->graphicsEffect())
        m_view->setGraphicsEffect(nullptr);
    if (m_cover) {
        m_cover->hide();
        m_cover->snapshot = QPixmap();
    }
    update();
}

void VelmoraRoute::removeNow()
{
    m_closing = true;
    hide();
    if (m_navigator) {
        VelmoraNavigator* navigator = m_navigator;
        m_navigator = nullptr;
        navigator->removed(this);
    }
    reportRemoved();
    deleteLater();
}

void VelmoraRoute::reportRemoved()
{
    if (m_reported)
        return;
    m_reported = true;
    if (auto onRemoved = std::move(m_onRemoved))
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(onRemoved));
}

void VelmoraRoute::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kitpaint::withAlpha(m_options.barrier, m_progress));
    if (m_view && m_options.shadowColor.isValid()) {
        painter.setOpacity(m_progress);
        m_shadow.paint(painter, shownViewRect(),
                       {viewRect().size(), m_options.shadowRadius, m_options.shadowColor, m_options.shadowBlur},
                       m_options.shadowOffset);
    }
}

void VelmoraRoute::resizeEvent(QResizeEvent*)
{
    layoutView();
}

void VelmoraRoute::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_options.escapeCloses)
        close();
    // Nothing typed in a page reaches what lies under it.
    event->accept();
}

void VelmoraRoute::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (m_options.barrierDismissible && !viewRect().contains(event->position().toPoint()))
        close();
}

void VelmoraRoute::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

bool VelmoraRoute::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        layoutView();
    return QWidget::event(event);
}

bool VelmoraRoute::eventFilter(QObject* watched, QEvent* event)
{
    // The view asked for a new layout (its content grew or shrank): place
    // it again once it has settled.
    if (watched == m_view && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { layoutView(); });
    return false;
}

} // namespace quillane
