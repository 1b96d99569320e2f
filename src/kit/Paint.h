#pragma once
// Painting helpers shared by the kit's controls.

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace quillane::kitpaint {

// `color` with its alpha multiplied by `factor` (0.4 of a colour's alpha).
QColor withAlpha(const QColor& color, qreal factor);

// `tint` composited over `base` (source-over); the result is opaque only
// when `base` is.
QColor over(const QColor& base, const QColor& tint);

// A rounded box: `fill` inside, and a border of `borderWidth` drawn inside
// the rectangle when `border` is valid.
void box(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
         const QColor& border = QColor(), qreal borderWidth = 1.0);

// A soft shadow under a rounded rectangle: `color` at its darkest, offset by
// `offset` and fading out over `blur` pixels.
void shadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
            QPointF offset, qreal blur);

} // namespace quillane::kitpaint
