/*
 * Shared painting helpers: colour arithmetic, rounded boxes, a cheap ring shadow and a panel
 * shadow made by real blurring. `PanelShadow` renders the panel's coverage into an alpha plane and
 * blurs it with three box passes that approximate a Gaussian. It then tints the result with the
 * shadow colour and keeps the image. Later `paint` calls reuse that image, scaled, until the
 * `Shape` changes.
 */
#include "kit/Paint.h"

#include "kit/Tokens.h"

#include <QPainterPath>

#include <array>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillane::kitpaint {

QColor withAlpha(const QColor& color, qreal factor)
{
    // Only alpha is scaled, clamped to 0..1, so a factor above 1 can raise alpha only up to fully
    // opaque.
    QColor c = color;
    c.setAlphaF(std::clamp(color.alphaF() * factor, 0.0, 1.0));
    return c;
}

QColor over(const QColor& base, const QColor& tint)
{
    const qreal ta = tint.alphaF();
    const qreal ba = base.alphaF();
    // Source-over alpha: a tint of alpha 0.5 over an opaque base gives 0.5 + 1 × 0.5 = 1, so the
    // result stays opaque.
    const qreal a = ta + ba * (1 - ta);
    // Both inputs fully transparent: returning early avoids dividing the channels by zero.
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    // Each channel is weighted by its contribution to the combined alpha, then un-premultiplied by
    // dividing by `a`.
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
        // Clamped at zero so a border wider than the radius still gives square inner corners
        // rather than a negative radius.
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
    // One ring per two pixels of blur: blur 8 gives 4 rings of a quarter of the alpha each, grown
    // by 4, 3, 2 and 1 pixels. The inner rings overlap the outer ones.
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

namespace {

qreal sigmaOf(qreal blur)
{
    // No blur means sigma 0, which `render` takes as "no blur passes" and `reach` as no margin.
    return blur > 0 ? blur * tokens::shadow::blurToSigma + tokens::shadow::sigmaBias : 0;
}

// Widths of three box blurs whose sequence approximates a Gaussian of
// `sigma` (each pass is a moving average of that width).
std::array<int, 3> boxWidths(qreal sigma)
{
    // Worked example, sigma 2: ideal = √17 ≈ 4.12, so lower = 4, made odd to 3, and upper = 5. m =
    // (48 − 27 − 36 − 9) / −16 = 1.5, which rounds to 2, giving widths {3, 3, 5}.
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    // Widths are kept odd so each window is centred on its pixel (half on each side).
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m = (12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4);
    const int usesLower = int(std::round(m));
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = std::max(1, i < usesLower ? lower : upper);
    return out;
}

// One moving average of width `box` along rows (step 1) or columns (step
// `width`) of an alpha plane; values outside count as 0.
void boxPass(const std::vector<float>& in, std::vector<float>& out, int width, int height, int box, bool rows)
{
    const int half = box / 2;
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int step = rows ? 1 : width;
    for (int line = 0; line < lines; ++line) {
        const int base = rows ? line * width : line;
        float sum = 0;
        // Primes the window centred on position 0: it covers positions up to `half`, and positions
        // before 0 count as zero.
        for (int i = 0; i <= half && i < length; ++i)
            sum += in[base + i * step];
        for (int i = 0; i < length; ++i) {
            // Always divides by the full width, so pixels near an edge fade towards zero, as if
            // the plane were padded with transparency.
            out[base + i * step] = sum / box;
            // Slides the window one step: it adds the value entering on the right and drops the
            // one leaving on the left.
            const int enter = i + half + 1;
            const int leave = i - half;
            if (enter < length)
                sum += in[base + enter * step];
            if (leave >= 0)
                sum -= in[base + leave * step];
        }
    }
}

} // namespace

int PanelShadow::reach(qreal blur)
{
    return int(std::ceil(tokens::shadow::reachInSigmas * sigmaOf(blur)));
}

void PanelShadow::render(const Shape& shape)
{
    m_shape = shape;
    ++m_renders;
    // The picture is padded by the blur's reach on every side so the blurred edge is not clipped.
    const int margin = reach(shape.blur);
    const QSize size = shape.size + QSize(2 * margin, 2 * margin);
    // A panel with no area and no blur margin leaves a null image, which `paint` then skips.
    if (size.isEmpty()) {
        m_image = QImage();
        return;
    }
    // The panel's shape as coverage, then blurred.
    QImage coverage(size, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin, margin), QSizeF(shape.size)), shape.radius, shape.radius);
        painter.fillPath(path, Qt::black);
    }
    const int w = size.width();
    const int h = size.height();
    std::vector<float> a(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = coverage.constScanLine(y);
        for (int x = 0; x < w; ++x)
            a[size_t(y) * w + x] = line[x] / 255.0f;
    }
    const qreal sigma = sigmaOf(shape.blur);
    if (sigma > 0) {
        std::vector<float> b(a.size());
        // Row pass into `b`, then column pass back into `a`, so after all three widths the blurred
        // plane is in `a`.
        for (int box : boxWidths(sigma)) {
            boxPass(a, b, w, h, box, true);
            boxPass(b, a, w, h, box, false);
        }
    }
    m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    const QColor c = shape.color;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const qreal alpha = std::clamp<qreal>(a[size_t(y) * w + x], 0, 1) * c.alphaF();
            // Coverage is scaled by the colour's alpha, then stored premultiplied to match the
            // image format.
            line[x] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), int(std::round(alpha * 255))));
        }
    }
}

void PanelShadow::paint(QPainter& painter, const QRectF& shown, const Shape& shape, QPointF offset)
{
    // Re-renders only when the shape differs from the kept one. A change of only `shown` or
    // `offset` reuses the picture.
    if (!(shape == m_shape) || m_image.isNull())
        render(shape);
    // This also guards the divisions by the panel's width and height below.
    if (m_image.isNull() || shape.size.isEmpty())
        return;
    // The kept picture, scaled so that its panel lands on `shown`.
    const qreal margin = reach(shape.blur);
    const qreal sx = shown.width() / shape.size.width();
    const qreal sy = shown.height() / shape.size.height();
    // The margin scales with the panel. A 200-wide panel shown 100 wide gives sx 0.5, so a
    // 10-pixel margin starts 5 pixels left of `shown`.
    const QRectF target(shown.left() - margin * sx + offset.x(), shown.top() - margin * sy + offset.y(),
                        m_image.width() * sx, m_image.height() * sy);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
    painter.restore();
}

} // namespace quillane::kitpaint
