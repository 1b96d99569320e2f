/*
 * Paints the tone-coloured badge and banner. The badge draws itself through the static sizeFor and
 * paint, which table cells also call; both derive a demi-bold caption style from the tone. The
 * banner lays out a wrapping VelmoraLabel inside padding and paints a tinted, bordered box behind
 * it. Its configure passes the text and tone to the label, and it announces a text change to
 * assistive tools only while the banner is shown.
 */
#include "kit/Badge.h"

#include "kit/Accessible.h"
#include "kit/Paint.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace quillane {

// --- badge ---

VelmoraBadge::VelmoraBadge(QWidget* parent) : VelmoraBadge(Config{}, parent) {}

VelmoraBadge::VelmoraBadge(Config config, QWidget* parent) : QWidget(parent), m_config(std::move(config))
{
    kitaccess::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VelmoraTheme::follow(this);
}

void VelmoraBadge::configure(const Config& config)
{
    // Owners configure on every change of what they show: only a new look
    // draws again.
    const bool resized = config.text != m_config.text;
    const bool restyled = resized || config.tone != m_config.tone;
    m_config = config;
    if (resized)
        updateGeometry();
    if (restyled)
        update();
}

VelmoraTextStyle VelmoraBadge::textStyle(const QWidget* context, VelmoraTone tone)
{
    return VelmoraTextRecipe{VelmoraTextRole::caption, toneRole(tone), QFont::DemiBold}.resolve(context);
}

QSize VelmoraBadge::sizeFor(const QWidget* context, const Config& config)
{
    const VelmoraTextStyle style = textStyle(context, config.tone);
    // The advance is rounded up to whole pixels, so a text measuring 37.2 px gets 38 px and is not
    // elided by a fraction of a pixel.
    const int textWidth = int(std::ceil(QFontMetricsF(style.font).horizontalAdvance(config.text)));
    return {tokens::padding::badge.left() + textWidth + tokens::padding::badge.right(),
            tokens::padding::badge.top() + style.lineHeightPx() + tokens::padding::badge.bottom()};
}

void VelmoraBadge::paint(QPainter& painter, const QRect& rect, const QWidget* context, const Config& config)
{
    const VelmoraTextStyle style = textStyle(context, config.tone);
    kitpaint::box(painter, QRectF(rect), tokens::radius::badge, kitpaint::withAlpha(style.color, tokens::alpha::badgeFill));
    painter.setFont(style.font);
    painter.setPen(style.color);
    // Narrower than its text (a tight table column): the text ends in an
    // ellipsis rather than being cut at both sides.
    const QRect room = rect.marginsRemoved(tokens::padding::badge);
    // A rect narrower than the padding gives a negative room width, which is clamped to 0 so that
    // only the ellipsis logic runs.
    const QString shown = QFontMetrics(style.font).elidedText(config.text, Qt::ElideRight, std::max(0, room.width()));
    painter.drawText(room, Qt::AlignCenter, shown);
}

QSize VelmoraBadge::sizeHint() const
{
    return sizeFor(this, m_config);
}

void VelmoraBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), this, m_config);
}

// --- banner ---

VelmoraBanner::VelmoraBanner(QWidget* parent) : VelmoraBanner(Config{}, parent) {}

VelmoraBanner::VelmoraBanner(Config config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_label(new VelmoraLabel(this))
{
    kitaccess::install();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(tokens::padding::banner);
    m_label->setWordWrap(true);
    // Ignoring the label's horizontal hint makes it wrap to the banner's width, instead of
    // widening the banner to fit one long line.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_label);
    VelmoraTheme::follow(this);
    // Configuring with the config the banner already holds fills the label. The text is unchanged
    // and the banner is not yet visible, so nothing is announced.
    configure(m_config);
}

void VelmoraBanner::configure(const Config& config)
{
    // A hidden banner is announced by Qt when it shows. Only a text that differs while the banner
    // is visible needs an announcement, and an emptied text is never announced.
    const bool retold = config.text != m_config.text && isVisible();
    m_config = config;
    m_label->setText(config.text);
    m_label->setRecipe({VelmoraTextRole::body, toneRole(config.tone)});
    update();
    if (retold && !m_config.text.isEmpty())
        kitaccess::announce(this);
}

void VelmoraBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor tone = toneColor(VelmoraTheme::of(this), m_config.tone);
    // The fill and the border both come from the same tone colour, at different alphas.
    kitpaint::box(painter, QRectF(rect()), tokens::radius::control, kitpaint::withAlpha(tone, tokens::alpha::bannerFill),
                  kitpaint::withAlpha(tone, tokens::alpha::bannerBorder));
}

} // namespace quillane
