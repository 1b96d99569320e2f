#include "kit/Button.h"

#include "kit/Accessible.h"
#include "kit/FocusRing.h"
#include "kit/Paint.h"
#include "kit/Pressable.h"
#include "kit/Spinner.h"
#include "kit/Text.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace quillane {

namespace {

constexpr int spinnerSide = 2 * tokens::size::buttonSpinner;

} // namespace

VelmoraButton::VelmoraButton(QWidget* parent) : VelmoraButton(Config{}, parent) {}

VelmoraButton::VelmoraButton(Config config, QWidget* parent)
    : QAbstractButton(parent), m_pointer(new VelmoraPressable(this, VelmoraPressable::Mode::hoverOnly))
{
    kitaccess::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may reconfigure or delete this button.
        const std::function<void()> action = m_config.onPressed;
        if (action && !m_config.busy)
            action();
    });
    VelmoraTheme::follow(this, [this] { updateGeometry(); });
    VelmoraFocusRing::attach(this,
                             [this] { return VelmoraFocusRing::Shape{QRectF(rect()), tokens::radius::control}; });
    configure(std::move(config));
}

void VelmoraButton::configure(Config config)
{
    const bool resized = config.label != m_config.label || config.icon != m_config.icon
        || config.compact != m_config.compact || config.busy != m_config.busy;
    // Owners configure on every change of what they show (a new callback
    // each time): only a new look draws again.
    const bool restyled = resized || config.kind != m_config.kind || bool(config.onPressed) != bool(m_config.onPressed);
    if (config.label != m_config.label)
        m_labelWidth.reset();
    m_config = std::move(config);
    apply();
    if (resized)
        updateGeometry();
    if (restyled)
        update();
}

void VelmoraButton::setBusy(bool busy)
{
    Config c = m_config;
    c.busy = busy;
    configure(std::move(c));
}

void VelmoraButton::setOnPressed(std::function<void()> onPressed)
{
    Config c = m_config;
    c.onPressed = std::move(onPressed);
    configure(std::move(c));
}

void VelmoraButton::apply()
{
    const bool enabled = bool(m_config.onPressed) && !m_config.busy;
    setEnabled(enabled);
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!enabled)
        setDown(false);
    VelmoraActivityIndicator::animate(this, m_config.busy && isVisible());
}

VelmoraButton::Look VelmoraButton::look() const
{
    const VelmoraPalette& p = VelmoraTheme::of(this);
    Look l;
    switch (m_config.kind) {
    case VelmoraButtonKind::primary:
        l = {p.accent, p.onAccent, QColor(), 0};
        break;
    case VelmoraButtonKind::destructive:
        l = {p.control, p.danger, p.separator, 1};
        break;
    case VelmoraButtonKind::plain:
        l = {QColor(Qt::transparent), p.accent, QColor(), 0};
        break;
    case VelmoraButtonKind::secondary:
    default:
        l = {p.control, p.text, p.separator, 1};
        break;
    }
    if (isEnabled() && (isDown() || m_pointer->isHovered())) {
        QColor tint;
        if (m_config.kind == VelmoraButtonKind::primary)
            tint = QColor(0, 0, 0, isDown() ? tokens::alpha::primaryPressTint : tokens::alpha::primaryHoverTint);
        else
            tint = isDown() ? p.selectionInactive : p.hover;
        l.fill = kitpaint::over(l.fill, tint);
    }
    if (!isEnabled() && m_config.kind == VelmoraButtonKind::primary && !m_config.busy) {
        // Without an action a primary button gives up the accent fill, which
        // would still read as the action to take; its label stays readable.
        l = {p.group, p.textSecondary, p.separator, 1};
    } else if (!isEnabled()) {
        l.content = kitpaint::withAlpha(l.content, tokens::alpha::disabledContent);
    }
    return l;
}

QMargins VelmoraButton::padding() const
{
    return m_config.compact ? tokens::padding::compactButton : tokens::padding::button;
}

QSize VelmoraButton::contentSize() const
{
    const VelmoraTextStyle text = VelmoraText::body(this);
    int w = 0;
    int h = 0;
    const bool hasLabel = !m_config.label.isEmpty();
    if (m_config.busy) {
        w += spinnerSide + tokens::gap::buttonSpinner;
        h = spinnerSide;
    } else if (m_config.icon != VelmoraGlyph::none) {
        w += tokens::size::buttonGlyph + (hasLabel ? tokens::gap::buttonGlyph : 0);
        h = tokens::size::buttonGlyph;
    }
    if (hasLabel) {
        w += labelWidth(text.font);
        h = std::max(h, text.lineHeightPx());
    }
    return {w, h};
}

int VelmoraButton::labelWidth(const QFont& font) const
{
    if (!m_labelWidth || m_labelWidth->font != font)
        m_labelWidth = MeasuredLabel{font, int(std::ceil(QFontMetricsF(font).horizontalAdvance(m_config.label)))};
    return m_labelWidth->width;
}

QSize VelmoraButton::sizeHint() const
{
    const QMargins pad = padding();
    const QSize content = contentSize();
    // An empty button is still as tall as one with a label.
    const int h = std::max(content.height(), VelmoraText::body(this).lineHeightPx());
    return {pad.left() + content.width() + pad.right(), pad.top() + h + pad.bottom()};
}

QSize VelmoraButton::minimumSizeHint() const
{
    return sizeHint();
}

QRect VelmoraButton::glyphRect() const
{
    const QSize content = contentSize();
    const int x = (width() - content.width()) / 2;
    if (m_config.busy)
        return {x, (height() - spinnerSide) / 2, spinnerSide, spinnerSide};
    if (m_config.icon != VelmoraGlyph::none)
        return {x, (height() - tokens::size::buttonGlyph) / 2, tokens::size::buttonGlyph, tokens::size::buttonGlyph};
    return {};
}

void VelmoraButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Look l = look();
    kitpaint::box(painter, QRectF(rect()), tokens::radius::control, l.fill, l.border, l.borderWidth);

    const QSize content = contentSize();
    int x = (width() - content.width()) / 2;
    const QRect glyph = glyphRect();
    if (m_config.busy) {
        VelmoraActivityIndicator::paint(painter, QRectF(glyph).center(), tokens::size::buttonSpinner, l.content);
        x += spinnerSide + tokens::gap::buttonSpinner;
    } else if (m_config.icon != VelmoraGlyph::none) {
        VelmoraIcon::paint(painter, m_config.icon, glyph, l.content);
        x += tokens::size::buttonGlyph + (m_config.label.isEmpty() ? 0 : tokens::gap::buttonGlyph);
    }
    if (!m_config.label.isEmpty()) {
        const VelmoraTextStyle text = VelmoraText::body(this);
        painter.setFont(text.font);
        painter.setPen(l.content);
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_config.label);
    }
}

void VelmoraButton::keyPressEvent(QKeyEvent* event)
{
    // Space is QAbstractButton's own; Return and Enter activate as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && isEnabled()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void VelmoraButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QAbstractButton::changeEvent(event);
}

void VelmoraButton::showEvent(QShowEvent* event)
{
    VelmoraActivityIndicator::animate(this, m_config.busy);
    QAbstractButton::showEvent(event);
}

void VelmoraButton::hideEvent(QHideEvent* event)
{
    VelmoraActivityIndicator::animate(this, false);
    QAbstractButton::hideEvent(event);
}

} // namespace quillane
