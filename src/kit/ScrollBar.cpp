/*
 * Gives scroll bars a thin look through one proxy style over Fusion: no arrow buttons, a track
 * that paints nothing, and a rounded handle whose length is proportional to the visible page. The
 * geometry override computes the handle and the two page areas along the bar, and both hit testing
 * and painting reuse it, so what is drawn and what is clickable always agree. A single shared
 * style instance is created on first use, and apply() fits it to a bar or to both bars of a scroll
 * area.
 */
#include "kit/ScrollBar.h"

#include "kit/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace quillane {

namespace {

class ScrollBarStyle : public QProxyStyle {
public:
    // Metrics and hints not overridden below come from Fusion, whatever the platform's own style
    // is.
    ScrollBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
            return tokens::size::scrollBar;
        case PM_ScrollBarSliderMin:
            return tokens::size::scrollHandleMin;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        // A click on the track jumps there, as on the platforms' thin bars.
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
            return true;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const bool vertical = bar->orientation == Qt::Vertical;
        const QRect whole = bar->rect;
        const int length = vertical ? whole.height() : whole.width();
        // Worked example: length 200, range 0..300, page step 100 gives a handle of 200*100/400 =
        // 50 px, raised to scrollHandleMin if that is larger and never longer than the bar.
        const int range = bar->maximum - bar->minimum;
        // With nothing to scroll the handle fills the whole bar.
        int handle = length;
        if (range > 0) {
            // The product is taken in 64 bits so that long bars with large page steps cannot
            // overflow.
            const qint64 page = std::max(bar->pageStep, 1);
            handle = int(qint64(length) * page / (range + page));
            handle = std::clamp(handle, std::min(tokens::size::scrollHandleMin, length), length);
        }
        // Maps the slider position onto the free length; in the example, position 150 of 0..300
        // over 150 free pixels starts the handle at 75.
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - handle, bar->upsideDown);
        auto along = [&](int from, int size) {
            return vertical ? QRect(whole.left(), whole.top() + from, whole.width(), size)
                            : QRect(whole.left() + from, whole.top(), size, whole.height());
        };
        switch (sub) {
        case SC_ScrollBarSlider:
            return along(start, handle);
        case SC_ScrollBarGroove:
            return whole;
        case SC_ScrollBarSubPage:
            return along(0, start);
        case SC_ScrollBarAddPage:
            return along(start + handle, length - start - handle);
        // There are no arrow buttons: their rects are empty, so they are never hit and the page
        // areas span the whole track.
        case SC_ScrollBarAddLine:
        case SC_ScrollBarSubLine:
        case SC_ScrollBarFirst:
        case SC_ScrollBarLast:
        default:
            return {};
        }
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& pos,
                                     const QWidget* widget) const override
    {
        if (control != CC_ScrollBar)
            return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
        // Only the handle and the two page areas are tested; a point outside all three hits
        // nothing.
        for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
            if (subControlRect(control, option, sub, widget).contains(pos))
                return sub;
        }
        return SC_None;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The track is the view's own background: only the handle is drawn.
        if (bar->maximum <= bar->minimum)
            return;
        const VelmoraPalette& p = VelmoraTheme::of(widget);
        // The handle counts as held only while the slider itself is pressed; it then takes
        // textSecondary instead of textTertiary.
        const bool held = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
        const int i = tokens::inset::scrollHandle;
        // The handle is inset on every side by the same amount, and a radius of half its shorter
        // side gives it fully round ends.
        const QRectF handle = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(i, i, -i, -i);
        const qreal radius = std::min(handle.width(), handle.height()) / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(handle, radius, radius);
        painter->fillPath(path, held ? p.textSecondary : p.textTertiary);
        painter->restore();
    }
};

} // namespace

QStyle* VelmoraScrollBars::style()
{
    // Created once, on first call, and parented to the application object so it is deleted along
    // with it.
    static QStyle* single = [] {
        auto* s = new ScrollBarStyle;
        s->setParent(QCoreApplication::instance());
        return s;
    }();
    return single;
}

void VelmoraScrollBars::apply(QScrollBar* bar)
{
    bar->setStyle(style());
    // Painting is not opaque and the background is not filled, so the view shows through the
    // track, since only the handle is painted.
    bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
    bar->setAutoFillBackground(false);
}

void VelmoraScrollBars::apply(QAbstractScrollArea* area)
{
    // Both bars are styled, so one that is shown later already looks the same.
    apply(area->verticalScrollBar());
    apply(area->horizontalScrollBar());
}

} // namespace quillane
