#pragma once
// Painting helpers shared by the kit's controls.

#include <QColor>
#include <QImage>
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

// The shadow of a panel: a rounded rectangle of `color` blurred with a
// Gaussian of the given blur radius (its sigma as `tokens::shadow` says)
// and moved by `offset`. Blurring is costly, so the
// picture is rendered once for a panel size and kept; while the panel grows
// or shrinks in a transition, the kept picture is drawn scaled.
class PanelShadow {
public:
    struct Shape {
        QSize size;
        qreal radius = 0;
        QColor color;
        qreal blur = 0;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    // Draws the shadow of a panel of `shape.size` that is shown at `shown`.
    void paint(QPainter& painter, const QRectF& shown, const Shape& shape, QPointF offset);

    // How often a picture was rendered (for tests and measurements).
    int renders() const { return m_renders; }
    const QImage& image() const { return m_image; }
    // How far the blur reaches beyond the panel on each side.
    static int reach(qreal blur);

private:
    void render(const Shape& shape);

    Shape m_shape;
    QImage m_image;
    int m_renders = 0;
};

} // namespace quillane::kitpaint
