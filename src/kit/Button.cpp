/*
 * Implements a push button that is enabled only while it has an action and is not busy, plus
 * static helpers that size and paint the same face where no widget exists. A Content value, built
 * from the config or from a Face, sizes the spinner or glyph and the label as one centred group,
 * then paints the box and that group. lookOf turns the palette, kind and state into colours.
 * configure stores the config, then reapplies the enabled, focus and cursor state, and asks for
 * new geometry or a repaint only when fields that affect them changed. The label's measured width
 * is cached per font.
 */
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

// The spinner's square box, twice the value that paint passes to the indicator with the box's
// centre.
constexpr int spinnerSide = 2 * tokens::size::buttonSpinner;

int measuredWidth(const QFont& font, const QString& label)
{
    // Rounded up, so a fractional advance never loses a pixel: 41.3 becomes 42.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(label)));
}

QSize outerSize(const QSize& content, const QMargins& pad, int lineHeight)
{
    // An empty button is still as tall as one with a label.
    const int h = std::max(content.height(), lineHeight);
    // With content 80×14, padding 12/5 and a line height of 17, the height becomes 17 and the size
    // 104×27.
    return {pad.left() + content.width() + pad.right(), pad.top() + h + pad.bottom()};
}

} // namespace

// What a button shows inside its padding: the spinner or the glyph, then
// the label.
struct VelmoraButton::Content {
    bool busy = false;
    VelmoraGlyph icon = VelmoraGlyph::none;
    QString label;
    int labelWidth = 0;
    int lineHeight = 0;

    // Busy wins over the glyph. The spinner's gap is added even without a label, but the glyph's
    // gap only before one: a 14 px glyph, a 5 px gap and a 40 px label give 59 px.
    QSize size() const
    {
        int w = 0;
        int h = 0;
        const bool hasLabel = !label.isEmpty();
        if (busy) {
            w += spinnerSide + tokens::gap::buttonSpinner;
            h = spinnerSide;
        } else if (icon != VelmoraGlyph::none) {
            w += tokens::size::buttonGlyph + (hasLabel ? tokens::gap::buttonGlyph : 0);
            h = tokens::size::buttonGlyph;
        }
        if (hasLabel) {
            w += labelWidth;
            h = std::max(h, lineHeight);
        }
        return {w, h};
    }

    // Where the spinner or glyph sits when the content is centred in `area`.
    QRect glyphRect(const QRect& area) const
    {
        // When the content is wider than `area`, the offset is negative and the content starts
        // left of the area.
        const int x = area.x() + (area.width() - size().width()) / 2;
        if (busy)
            return {x, area.y() + (area.height() - spinnerSide) / 2, spinnerSide, spinnerSide};
        if (icon != VelmoraGlyph::none)
            return {x, area.y() + (area.height() - tokens::size::buttonGlyph) / 2, tokens::size::buttonGlyph,
                    tokens::size::buttonGlyph};
        return {};
    }

    // The whole button in `area`: its box, then the content centred in it.
    void paint(QPainter& painter, const QRect& area, const Look& l, const QFont& font) const
    {
        kitpaint::box(painter, QRectF(area), tokens::radius::control, l.fill, l.border, l.borderWidth);
        // Starts at the same left edge glyphRect computes, then moves past the spinner or glyph so
        // the label follows it.
        int x = area.x() + (area.width() - size().width()) / 2;
        const QRect glyph = glyphRect(area);
        if (busy) {
            VelmoraActivityIndicator::paint(painter, QRectF(glyph).center(), tokens::size::buttonSpinner, l.content);
            x += spinnerSide + tokens::gap::buttonSpinner;
        } else if (icon != VelmoraGlyph::none) {
            VelmoraIcon::paint(painter, icon, glyph, l.content);
            x += tokens::size::buttonGlyph + (label.isEmpty() ? 0 : tokens::gap::buttonGlyph);
        }
        if (!label.isEmpty()) {
            painter.setFont(font);
            painter.setPen(l.content);
            // QRect::right() is inclusive, hence the +1: the label's rect runs from x to the
            // area's last column.
            painter.drawText(QRect(x, area.y(), area.right() + 1 - x, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             label);
        }
    }
};

// A default Config has no action, so this button starts disabled.
VelmoraButton::VelmoraButton(QWidget* parent) : VelmoraButton(Config{}, parent) {}

VelmoraButton::VelmoraButton(Config config, QWidget* parent)
    : QAbstractButton(parent), m_pointer(new VelmoraPressable(this, VelmoraPressable::Mode::hoverOnly))
{
    kitaccess::install();
    // Fixed both ways: the size hint is the only size the button takes.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may reconfigure or delete this button.
        const std::function<void()> action = m_config.onPressed;
        // A busy button is already disabled by apply; this check also covers a click that arrives
        // in between.
        if (action && !m_config.busy)
            action();
    });
    // A theme change can change the font and line height; labelWidth notices a new font by
    // comparing it.
    VelmoraTheme::follow(this, [this] { updateGeometry(); });
    VelmoraFocusRing::attach(this,
                             [this] { return VelmoraFocusRing::Shape{QRectF(rect()), tokens::radius::control}; });
    // m_config is still default here, so `resized` and `restyled` compare against the defaults.
    // apply runs whatever they are.
    configure(std::move(config));
}

void VelmoraButton::configure(Config config)
{
    // Only these fields change the content size; the kind and the action change only colours and
    // state.
    const bool resized = config.label != m_config.label || config.icon != m_config.icon
        || config.compact != m_config.compact || config.busy != m_config.busy;
    // Owners configure on every change of what they show (a new callback
    // each time): only a new look draws again.
    const bool restyled = resized || config.kind != m_config.kind || bool(config.onPressed) != bool(m_config.onPressed);
    // Only a new label drops the cache; a new font is caught in labelWidth.
    if (config.label != m_config.label)
        m_labelWidth.reset();
    // Moved only after every comparison has read the old config.
    m_config = std::move(config);
    // Runs on every call, since the enabled state depends on the action and busy flag together.
    apply();
    if (resized)
        updateGeometry();
    if (restyled)
        update();
}

void VelmoraButton::setBusy(bool busy)
{
    // The whole config is copied so that configure can compare it field by field.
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
    // Releases a press held when the action or idle state is lost, so the button is not left drawn
    // down.
    if (!enabled)
        setDown(false);
    // Runs only while visible; showEvent and hideEvent start and stop it later.
    VelmoraActivityIndicator::animate(this, m_config.busy && isVisible());
}

VelmoraButton::Look VelmoraButton::look() const
{
    return lookOf(VelmoraTheme::of(this), m_config.kind, isEnabled(), m_pointer->isHovered(), isDown(), m_config.busy);
}

VelmoraButton::Look VelmoraButton::lookOf(const VelmoraPalette& p, VelmoraButtonKind kind, bool enabled, bool hovered,
                                          bool down, bool busy)
{
    Look l;
    switch (kind) {
    case VelmoraButtonKind::primary:
        // Fields are fill, content, border, border width; an invalid QColor means no border.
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
    // Hover and press tint only enabled buttons, and a press wins over a hover. The primary fill
    // is darkened with translucent black; the other kinds blend a palette colour over their fill.
    if (enabled && (down || hovered)) {
        QColor tint;
        if (kind == VelmoraButtonKind::primary)
            tint = QColor(0, 0, 0, down ? tokens::alpha::primaryPressTint : tokens::alpha::primaryHoverTint);
        else
            tint = down ? p.selectionInactive : p.hover;
        l.fill = kitpaint::over(l.fill, tint);
    }
    // A busy primary button keeps its accent fill and takes the dimmed content of the branch
    // below.
    if (!enabled && kind == VelmoraButtonKind::primary && !busy) {
        // Without an action a primary button gives up the accent fill, which
        // would still read as the action to take; its label stays readable.
        l = {p.group, p.textSecondary, p.separator, 1};
    } else if (!enabled) {
        l.content = kitpaint::withAlpha(l.content, tokens::alpha::disabledContent);
    }
    return l;
}

QSize VelmoraButton::faceSize(const QWidget* on, const QString& label, VelmoraGlyph icon)
{
    const VelmoraTextStyle text = VelmoraText::body(on);
    // Never busy and always full padding, matching the Face contract.
    const Content content{.icon = icon, .label = label, .labelWidth = measuredWidth(text.font, label),
                          .lineHeight = text.lineHeightPx()};
    return outerSize(content.size(), tokens::padding::button, text.lineHeightPx());
}

void VelmoraButton::paintFace(QPainter& painter, const QWidget* on, const QRect& rect, const Face& face)
{
    const VelmoraTextStyle text = VelmoraText::body(on);
    // The label takes what the padding and the glyph leave: measuring it
    // again would shape it once more for each paint.
    const QMargins pad = tokens::padding::button;
    const Content glyphOnly{.icon = face.icon, .label = face.label, .labelWidth = 0,
                            .lineHeight = text.lineHeightPx()};
    // With a 104 px rect, 12 px padding on each side and a glyph with its gap of 19 px, the label
    // gets 61 px.
    const int labelWidth = rect.width() - pad.left() - pad.right() - glyphOnly.size().width();
    // Clamped so a rect narrower than the glyph and padding never gives a negative width.
    const Content content{.icon = face.icon, .label = face.label, .labelWidth = std::max(0, labelWidth),
                          .lineHeight = text.lineHeightPx()};
    // busy keeps its default of false.
    content.paint(painter, rect, lookOf(VelmoraTheme::of(on), face.kind, face.enabled, face.hovered, face.down),
                  text.font);
}

QMargins VelmoraButton::padding() const
{
    return m_config.compact ? tokens::padding::compactButton : tokens::padding::button;
}

VelmoraButton::Content VelmoraButton::content() const
{
    const VelmoraTextStyle text = VelmoraText::body(this);
    return {.busy = m_config.busy,
            .icon = m_config.icon,
            .label = m_config.label,
            .labelWidth = m_config.label.isEmpty() ? 0 : labelWidth(text.font),
            .lineHeight = text.lineHeightPx()};
}

QSize VelmoraButton::contentSize() const
{
    return content().size();
}

int VelmoraButton::labelWidth(const QFont& font) const
{
    // Measures again when nothing is cached or the widget's font differs from the cached one.
    if (!m_labelWidth || m_labelWidth->font != font)
        m_labelWidth = MeasuredLabel{font, measuredWidth(font, m_config.label)};
    return m_labelWidth->width;
}

QSize VelmoraButton::sizeHint() const
{
    return outerSize(contentSize(), padding(), VelmoraText::body(this).lineHeightPx());
}

QSize VelmoraButton::minimumSizeHint() const
{
    // The button cannot be shrunk below its natural size.
    return sizeHint();
}

QRect VelmoraButton::glyphRect() const
{
    return content().glyphRect(rect());
}

void VelmoraButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    content().paint(painter, rect(), look(), VelmoraText::body(this).font);
}

void VelmoraButton::keyPressEvent(QKeyEvent* event)
{
    // Space is QAbstractButton's own; Return and Enter activate as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && isEnabled()) {
        // click() emits clicked, which runs the action through the constructor's handler, with the
        // same busy check.
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void VelmoraButton::changeEvent(QEvent* event)
{
    // Both change how the face looks, so it is repainted.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QAbstractButton::changeEvent(event);
}

void VelmoraButton::showEvent(QShowEvent* event)
{
    // Starts the spinner only when busy; apply skipped it while the button was hidden.
    VelmoraActivityIndicator::animate(this, m_config.busy);
    QAbstractButton::showEvent(event);
}

void VelmoraButton::hideEvent(QHideEvent* event)
{
    // Stops the spinner while hidden, whatever the busy state.
    VelmoraActivityIndicator::animate(this, false);
    QAbstractButton::hideEvent(event);
}

} // namespace quillane
