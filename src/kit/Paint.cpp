#include "kit/Paint.h"

#include <QPainterPath>

#include <algorithm>

namespace quillane::kitpaint {

QColor withAlpha(const QColor& color, qreal factor)
{
    QColor c = color;
    c.setAlphaF(std::clamp(color.alphaF() * factor, 0.0, 1.0));
    return c;
}

QColor over(const QColor& base, const QColor& tint)
{
    const qreal ta = tint.alphaF();
    const qreal ba = base.alphaF();
    const qreal a = ta + ba * (1 - ta);
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    auto channel = [&](qreal t, qreal b) { return (t * ta + b * ba * (1 - ta)) / a; };
    return QColor::fromRgbF(channel(tint.redF(), base.redF()), channel(tint.greenF(), base.greenF()),
                            channel(tint.blueF(), base.blueF()), a);
}

void box(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
         qreal borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath outer;
    outer.addRoundedRect(rect, radius, radius);
    if (border.isValid() && border.alpha() > 0 && borderWidth > 0) {
        // The border is the ring between the outer and the inset shape, so
        // a translucent border does not darken the fill under it.
        const QRectF inner = rect.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
        const qreal innerRadius = std::max<qreal>(0, radius - borderWidth);
        QPainterPath innerPath;
        innerPath.addRoundedRect(inner, innerRadius, innerRadius);
        if (fill.isValid() && fill.alpha() > 0)
            painter.fillPath(innerPath, fill);
        painter.fillPath(outer.subtracted(innerPath), border);
    } else if (fill.isValid() && fill.alpha() > 0) {
        painter.fillPath(outer, fill);
    }
    painter.restore();
}

void shadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, QPointF offset,
            qreal blur)
{
    // Concentric rings of falling alpha stand in for a Gaussian blur; the
    // total under the rectangle adds up to about `color`'s alpha.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int steps = std::max(1, int(blur / 2));
    const QRectF base = rect.translated(offset);
    const qreal stepAlpha = color.alphaF() / steps;
    for (int i = steps; i >= 1; --i) {
        const qreal grow = blur * i / steps / 2;
        QColor c = color;
        c.setAlphaF(stepAlpha);
        QPainterPath path;
        path.addRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        painter.fillPath(path, c);
    }
    painter.restore();
}

} // namespace quillane::kitpaint
