/*
 * Builds the kit's text styles from the application font and the theme palette, and a plain-text
 * label that wears them. Each role function goes through `make`, which fixes pixel size, weight
 * and letter spacing, clears decoration, and pairs the font with a colour looked up in the context
 * widget's palette. A recipe keeps a role plus optional overrides and turns into a style only when
 * resolved. The label resolves its recipe when built, when given a new one, and from the callback
 * it registers with `VelmoraTheme::follow`. When elided, it paints its own single line and asks
 * for no minimum width.
 */
#include "kit/Text.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace quillane {

namespace {

constexpr int bodyPx = 13;
constexpr int captionPx = 11;
constexpr int headlinePx = 15;
constexpr int titlePx = 22;

// Starting from `base()` keeps the platform's family. Underline and strike-out are cleared in case
// the application font carries them. Every role gets a line height of 1.25.
VelmoraTextStyle make(const QWidget* context, int px, int weight, qreal spacing, VelmoraRole color)
{
    QFont font = VelmoraText::base();
    font.setPixelSize(px);
    font.setWeight(QFont::Weight(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return {font, VelmoraTheme::of(context).color(color), 1.25};
}

} // namespace

int VelmoraTextStyle::lineHeightPx() const
{
    // Rounds up. For example, body is 13 × 1.25 = 16.25, giving 17, and title is 22 × 1.25 = 27.5,
    // giving 28.
    return int(std::ceil(font.pixelSize() * lineHeight));
}

QFont VelmoraText::base()
{
    return QApplication::font();
}

VelmoraTextStyle VelmoraText::body(const QWidget* context, std::optional<VelmoraRole> color,
                                   std::optional<int> weight)
{
    return make(context, bodyPx, weight.value_or(QFont::Normal), -0.1, color.value_or(VelmoraRole::text));
}

VelmoraTextStyle VelmoraText::secondary(const QWidget* context)
{
    // Only a colour is passed, so the weight falls back to Normal.
    return body(context, VelmoraRole::textSecondary);
}

VelmoraTextStyle VelmoraText::caption(const QWidget* context, std::optional<VelmoraRole> color)
{
    return make(context, captionPx, QFont::Normal, -0.1, color.value_or(VelmoraRole::textSecondary));
}

VelmoraTextStyle VelmoraText::headline(const QWidget* context)
{
    return make(context, headlinePx, QFont::DemiBold, -0.1, VelmoraRole::text);
}

VelmoraTextStyle VelmoraText::title(const QWidget* context)
{
    return make(context, titlePx, QFont::Bold, 0.2, VelmoraRole::text);
}

VelmoraTextStyle VelmoraTextRecipe::resolve(const QWidget* context) const
{
    VelmoraTextStyle style;
    switch (role) {
    // Only body takes both the recipe's colour and its weight, and caption takes its colour. The
    // other roles ignore both.
    case VelmoraTextRole::body: style = VelmoraText::body(context, color, weight); break;
    case VelmoraTextRole::secondary: style = VelmoraText::secondary(context); break;
    case VelmoraTextRole::caption: style = VelmoraText::caption(context, color); break;
    case VelmoraTextRole::headline: style = VelmoraText::headline(context); break;
    case VelmoraTextRole::title: style = VelmoraText::title(context); break;
    }
    // `caption()` has no weight parameter, so a caption's weight is applied after the style is
    // made.
    if (role == VelmoraTextRole::caption && weight)
        style.font.setWeight(QFont::Weight(*weight));
    // A size of its own overrides whatever size any role chose.
    if (pixelSize)
        style.font.setPixelSize(*pixelSize);
    return style;
}

// --- label ---

VelmoraLabel::VelmoraLabel(QWidget* parent) : VelmoraLabel(QString(), {}, parent) {}

VelmoraLabel::VelmoraLabel(const QString& text, VelmoraTextRecipe recipe, QWidget* parent)
    : QLabel(parent), m_recipe(recipe)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    QLabel::setText(text);
    restyle();
    // Restyling from the theme callback keeps font and colour current without the owner calling
    // again.
    VelmoraTheme::follow(this, [this] { restyle(); });
}

void VelmoraLabel::setText(const QString& text)
{
    if (text != QLabel::text())
        QLabel::setText(text);
}

void VelmoraLabel::setRecipe(const VelmoraTextRecipe& recipe)
{
    // The defaulted comparison covers all four fields, so an identical recipe skips the restyle.
    if (recipe == m_recipe)
        return;
    m_recipe = recipe;
    restyle();
}

void VelmoraLabel::setElided(bool elided)
{
    if (elided == m_elided)
        return;
    m_elided = elided;
    // An elided label draws one line, so wrapping is turned off. Turning elision off does not
    // restore wrapping.
    if (elided)
        setWordWrap(false);
    // `minimumSizeHint` depends on `m_elided`, so layouts must ask again.
    updateGeometry();
    update();
}

void VelmoraLabel::restyle()
{
    const VelmoraTextStyle style = m_recipe.resolve(this);
    setFont(style.font);
    QPalette pal = palette();
    // All three groups get the style's colour, so the text does not change colour when the window
    // is inactive or the label is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::WindowText, style.color);
        pal.setColor(group, QPalette::Text, style.color);
    }
    setPalette(pal);
}

QSize VelmoraLabel::minimumSizeHint() const
{
    if (!m_elided)
        return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    // The width is only the margins, so the layout may squeeze the label to nothing. The height
    // stays QLabel's.
    return {m.left() + m.right(), QLabel::minimumSizeHint().height()};
}

void VelmoraLabel::paintEvent(QPaintEvent* event)
{
    if (!m_elided) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect r = contentsRect();
    // Elides to the contents width. The alignment is mirrored for right-to-left layouts.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&painter, r, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}

} // namespace quillane
