/*
 * Turns each VelmoraGlyph into vector paths on a 24-unit grid and paints them scaled into any
 * rectangle in one colour. drawingFor assembles, for one glyph, a Drawing of a path to stroke and
 * a path to fill from the polyline, circle and rounded helpers. The static paint maps the grid
 * onto the target rectangle, strokes with round caps and joins, then fills. The VelmoraIcon widget
 * keeps a Config and, on each paint, resolves its colour and hands paint the largest centred
 * square it has. Paths are rebuilt on every paint call; nothing is cached between calls.
 */
#include "kit/Icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace quillane {

namespace {

// Glyphs are drawn on a 24 x 24 grid with 1.8-unit round strokes.
constexpr qreal grid = 24.0;
// In grid units, so it scales with the glyph: at a 16 px icon the line is 1.8 × 16 / 24 = 1.2 px
// wide.
constexpr qreal strokeWidth = 1.8;

// Joins the points into one open subpath: the first point starts it and each later one draws a
// segment. A closed outline repeats its first point at the end, as the warning triangle and the
// pencil do. One point gives only a move; no points give an empty path.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

// A closed full circle; its radius is in grid units like every coordinate here.
QPainterPath circle(QPointF centre, qreal r)
{
    QPainterPath path;
    path.addEllipse(centre, r, r);
    return path;
}

// The corner radius is absolute, in grid units, not a percentage of the rectangle.
QPainterPath rounded(QRectF rect, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

// The stroked part is drawn with the round pen and the filled part painted solid; either may be
// empty, and paint then skips it.
struct Drawing {
    QPainterPath stroked;
    QPainterPath filled;
};

// Every coordinate is on the 24 × 24 grid with the origin at top left. `s` and `f` write straight
// into `d`, so each case only appends paths; `none` returns two empty paths.
Drawing drawingFor(VelmoraGlyph glyph)
{
    Drawing d;
    QPainterPath& s = d.stroked;
    QPainterPath& f = d.filled;
    switch (glyph) {
    case VelmoraGlyph::none:
        break;
    case VelmoraGlyph::television:
        s.addPath(rounded({3, 6, 18, 12}, 2));
        s.addPath(polyline({{8, 21}, {16, 21}}));
        s.addPath(polyline({{9, 2.5}, {12, 5.5}, {15, 2.5}}));
        break;
    case VelmoraGlyph::stack:
        s.addPath(rounded({3, 9, 12, 12}, 2));
        s.addPath(polyline({{7, 9}, {7, 5}, {9, 3}, {19, 3}, {21, 5}, {21, 15}, {19, 17}, {15, 17}}));
        break;
    case VelmoraGlyph::box:
        s.addPath(rounded({2.5, 4, 19, 5}, 1));
        s.addPath(polyline({{4, 9}, {4, 20}, {20, 20}, {20, 9}}));
        s.addPath(polyline({{10, 13}, {14, 13}}));
        break;
    case VelmoraGlyph::cloudUpload: {
        // Three overlapping circles are united into one shape, so the stroke traces only the
        // cloud's outer edge and not the arcs where the circles overlap.
        QPainterPath cloud = circle({7.5, 11.5}, 4.5);
        cloud = cloud.united(circle({12.5, 8.5}, 5.5));
        cloud = cloud.united(circle({17.5, 11.5}, 4));
        QPainterPath base;
        // Fills the gap under the circles with a flat bottom at y 16, level with the lowest point
        // of the left circle (11.5 + 4.5).
        base.addRect(7.5, 11.5, 10, 4.5);
        s.addPath(cloud.united(base).simplified());
        s.addPath(polyline({{12, 21}, {12, 12}}));
        s.addPath(polyline({{9, 15}, {12, 12}, {15, 15}}));
        break;
    }
    case VelmoraGlyph::docSearch:
        s.addPath(polyline({{12, 21}, {4, 21}, {4, 3}, {13, 3}, {18, 8}, {18, 10}}));
        s.addPath(polyline({{13, 3}, {13, 8}, {18, 8}}));
        s.addPath(circle({15, 15.5}, 3.5));
        s.addPath(polyline({{17.6, 18.1}, {21, 21.5}}));
        break;
    case VelmoraGlyph::people:
        s.addPath(circle({9, 8}, 3.2));
        s.addPath(polyline({{2.5, 20}, {3, 17}, {5.5, 14.5}, {9, 14}, {12.5, 14.5}, {15, 17}, {15.5, 20}}));
        s.addPath(circle({16.5, 7.5}, 2.6));
        s.addPath(polyline({{16, 12.5}, {19, 13}, {21, 15.5}, {21.5, 18.5}}));
        break;
    case VelmoraGlyph::person:
        s.addPath(circle({12, 8}, 4));
        s.addPath(polyline({{4, 21}, {4.5, 17.5}, {7.5, 14.5}, {12, 14}, {16.5, 14.5}, {19.5, 17.5}, {20, 21}}));
        break;
    case VelmoraGlyph::magnifier:
        s.addPath(circle({10.5, 10.5}, 6.5));
        s.addPath(polyline({{15.3, 15.3}, {21, 21}}));
        break;
    case VelmoraGlyph::clearCircle: {
        // A filled disc with the cross cut out of it, so the cross shows whatever lies behind the
        // icon. The cut is the outline of the two lines stroked 1.98 units wide (1.1 × 1.8) with
        // round ends.
        QPainterPathStroker cross;
        cross.setWidth(strokeWidth * 1.1);
        cross.setCapStyle(Qt::RoundCap);
        QPainterPath lines = polyline({{8.5, 8.5}, {15.5, 15.5}});
        lines.addPath(polyline({{15.5, 8.5}, {8.5, 15.5}}));
        f = circle({12, 12}, 10).subtracted(cross.createStroke(lines));
        break;
    }
    case VelmoraGlyph::chevronDown:
        s.addPath(polyline({{6, 9}, {12, 15}, {18, 9}}));
        break;
    case VelmoraGlyph::chevronUp:
        s.addPath(polyline({{6, 15}, {12, 9}, {18, 15}}));
        break;
    case VelmoraGlyph::chevronLeft:
        s.addPath(polyline({{15, 6}, {9, 12}, {15, 18}}));
        break;
    case VelmoraGlyph::chevronRight:
        s.addPath(polyline({{9, 6}, {15, 12}, {9, 18}}));
        break;
    case VelmoraGlyph::check:
        s.addPath(polyline({{5, 12.5}, {10, 17.5}, {19, 7}}));
        break;
    case VelmoraGlyph::plus:
        s.addPath(polyline({{12, 5}, {12, 19}}));
        s.addPath(polyline({{5, 12}, {19, 12}}));
        break;
    case VelmoraGlyph::minus:
        s.addPath(polyline({{5, 12}, {19, 12}}));
        break;
    case VelmoraGlyph::close:
        s.addPath(polyline({{6, 6}, {18, 18}}));
        s.addPath(polyline({{18, 6}, {6, 18}}));
        break;
    case VelmoraGlyph::trash:
        s.addPath(polyline({{4, 6}, {20, 6}}));
        s.addPath(polyline({{9, 6}, {9, 3.5}, {15, 3.5}, {15, 6}}));
        s.addPath(polyline({{6, 6}, {7, 20.5}, {17, 20.5}, {18, 6}}));
        s.addPath(polyline({{10, 10}, {10, 16.5}}));
        s.addPath(polyline({{14, 10}, {14, 16.5}}));
        break;
    case VelmoraGlyph::pencil:
        s.addPath(polyline({{4, 20}, {5, 15}, {16, 4}, {20, 8}, {9, 19}, {4, 20}}));
        s.addPath(polyline({{14, 6}, {18, 10}}));
        break;
    case VelmoraGlyph::refresh: {
        QPainterPath arc;
        // Circle of radius 7 around (12, 12). It starts at 60°, about (15.5, 5.9), next to the
        // arrowhead's corner at (15.5, 7), and sweeps 290° counter-clockwise, leaving a 70° gap.
        arc.arcMoveTo(QRectF(5, 5, 14, 14), 60);
        arc.arcTo(QRectF(5, 5, 14, 14), 60, 290);
        s.addPath(arc);
        s.addPath(polyline({{15.5, 3}, {15.5, 7}, {19.5, 7}}));
        break;
    }
    case VelmoraGlyph::warning:
        s.addPath(polyline({{12, 3}, {22, 20.5}, {2, 20.5}, {12, 3}}));
        s.addPath(polyline({{12, 9.5}, {12, 14}}));
        // The dot is filled, not stroked, so it stays a solid disc under the stroked bar above it.
        f = circle({12, 17.3}, 1.2);
        break;
    case VelmoraGlyph::info:
        s.addPath(circle({12, 12}, 9.5));
        s.addPath(polyline({{12, 11}, {12, 17}}));
        f = circle({12, 7.6}, 1.2);
        break;
    case VelmoraGlyph::lock: {
        s.addPath(rounded({5, 11, 14, 10}, 2));
        QPainterPath shackle;
        shackle.moveTo(8, 11);
        shackle.lineTo(8, 7.5);
        // The arc's start at 180° is (8, 7.5), the current point, so no stray segment is drawn.
        // The negative sweep runs clockwise over the top to (16, 7.5), and the next line goes down
        // into the body.
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 11);
        s.addPath(shackle);
        break;
    }
    case VelmoraGlyph::copy:
        s.addPath(rounded({8.5, 8.5, 12, 12.5}, 2));
        s.addPath(polyline({{15.5, 5.5}, {15.5, 4.5}, {14.5, 3.5}, {4.5, 3.5}, {3.5, 4.5}, {3.5, 15}, {4.5, 16}, {5.5, 16}}));
        break;
    case VelmoraGlyph::upload:
        s.addPath(polyline({{12, 16}, {12, 4}}));
        s.addPath(polyline({{7, 9}, {12, 4}, {17, 9}}));
        s.addPath(polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}}));
        break;
    case VelmoraGlyph::download:
        s.addPath(polyline({{12, 4}, {12, 16}}));
        s.addPath(polyline({{7, 11}, {12, 16}, {17, 11}}));
        s.addPath(polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}}));
        break;
    case VelmoraGlyph::sidebar:
        s.addPath(rounded({3, 5, 18, 14}, 2));
        s.addPath(polyline({{9, 5}, {9, 19}}));
        break;
    case VelmoraGlyph::ellipsis:
        // Three solid dots only; nothing is stroked.
        f.addPath(circle({6, 12}, 1.7));
        f.addPath(circle({12, 12}, 1.7));
        f.addPath(circle({18, 12}, 1.7));
        break;
    }
    return d;
}

} // namespace

// The default Config has glyph `none`, so this widget paints nothing until configured.
VelmoraIcon::VelmoraIcon(QWidget* parent) : VelmoraIcon(Config{}, parent) {}

VelmoraIcon::VelmoraIcon(Config config, QWidget* parent) : QWidget(parent), m_config(config)
{
    // Fixed so that layouts give it exactly its sizeHint, a square of the configured size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Presses pass through to the widget underneath, such as a control that shows the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    VelmoraTheme::follow(this);
}

void VelmoraIcon::configure(const Config& config)
{
    // Geometry is only invalidated when the size changes, so a new colour or glyph just repaints
    // without relayout.
    const bool resized = config.size != m_config.size;
    m_config = config;
    if (resized)
        updateGeometry();
    update();
}

QSize VelmoraIcon::sizeHint() const
{
    return {m_config.size, m_config.size};
}

void VelmoraIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A fixed colour wins; otherwise the theme colour for the role is used, so the icon follows
    // the appearance.
    const QColor color = m_config.color.value_or(VelmoraTheme::of(this).color(m_config.role));
    // The largest centred square keeps the glyph's proportions: a 20 × 16 widget paints in a 16 px
    // square at (2, 0).
    const int side = std::min(width(), height());
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paint(painter, m_config.icon, square, color);
}

// Nothing is drawn for `none` or an empty rectangle. save and restore keep the translation, scale
// and antialiasing off the caller's painter. The two axes scale separately, so a non-square rect
// stretches the glyph. Stroking comes before filling, so filled parts sit on top.
void VelmoraIcon::paint(QPainter& painter, VelmoraGlyph glyph, const QRectF& rect, const QColor& color)
{
    if (glyph == VelmoraGlyph::none || rect.isEmpty())
        return;
    const Drawing d = drawingFor(glyph);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / grid, rect.height() / grid);
    if (!d.stroked.isEmpty()) {
        QPen pen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(d.stroked, pen);
    }
    if (!d.filled.isEmpty())
        painter.fillPath(d.filled, color);
    painter.restore();
}

} // namespace quillane
