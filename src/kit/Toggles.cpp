/*
 * Implements the switch, the checkbox and the segmented control as controls that only report
 * requests. The shared toggle base turns a left-button release inside the widget, or a
 * non-repeated Space, into a call of `onChanged` with the opposite value; the value changes only
 * when the owner calls `configure`. The switch and the checkbox paint their part in a left margin
 * of a row layout that holds an eliding label. Each `configure` stores the new config, updates the
 * label and the enabled state, and repaints only when the look changed. The segmented control
 * sizes equal segments from its widest label, moves the choice with navigation keys, and keeps the
 * focus ring and the focus reported to assistive tools on the focused segment.
 */
#include "kit/Toggles.h"

#include "kit/Accessible.h"
#include "kit/FocusRing.h"
#include "kit/Icon.h"
#include "kit/Paint.h"
#include "kit/RovingStep.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quillane {

namespace {

// The switch's outer box, which reserves the leading margin and the minimum height. The track is
// painted inset within it.
constexpr QSize switchBox(42, 26);

bool isActivateKey(const QKeyEvent* event)
{
    // Auto-repeat is ignored, so holding Space asks for one toggle only.
    return event->key() == Qt::Key_Space && !event->isAutoRepeat();
}

// Shared set-up of a control with a leading painted part and a label.
void setUpLabelled(QWidget* control, VelmoraLabel* label, int leadingWidth, int minHeight)
{
    // Narrower than its label when the room is (a long bundle name in a
    // narrow pane): the label then ends in "…" instead of being cut.
    control->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The painted part is not a widget: the row's left margin reserves room for it, and the label
    // fills the rest.
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(leadingWidth, 0, 0, 0);
    row->setSpacing(0);
    label->setElided(true);
    // Clicks on the label fall through to the control's own mouse handlers.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label);
    // The strut keeps the row at least as tall as the painted part, even with an empty or hidden
    // label.
    row->addStrut(minHeight);
}

void applyEnabled(QWidget* control, VelmoraLabel* label, bool enabled)
{
    control->setEnabled(enabled);
    // A control without a callback takes no focus and shows the arrow cursor.
    control->setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    control->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    label->setRecipe({VelmoraTextRole::body, enabled ? VelmoraRole::text : VelmoraRole::textTertiary});
}

} // namespace

// --- switch and checkbox ---

VelmoraToggle::VelmoraToggle(QWidget* parent) : QWidget(parent), m_label(new VelmoraLabel(this))
{
    kitaccess::install();
}

// `std::function` has no equality, so only the presence of a callback is compared.
bool VelmoraToggle::looksOtherThan(const Config& config) const
{
    // Owners configure on every change of what they show (a new callback
    // each time): only a new look draws again.
    return config.value != m_config.value || config.label != m_config.label
        || bool(config.onChanged) != bool(m_config.onChanged);
}

void VelmoraToggle::requestToggle()
{
    // The callback is copied first, so an owner that calls `configure` from inside it cannot
    // destroy the function that is running.
    const auto changed = m_config.onChanged;
    if (changed)
        changed(!m_config.value);
}

void VelmoraToggle::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes Qt deliver the matching release to this widget rather than to a
    // parent.
    event->accept();
}

void VelmoraToggle::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the widget cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        requestToggle();
}

void VelmoraToggle::keyPressEvent(QKeyEvent* event)
{
    if (isActivateKey(event)) {
        requestToggle();
        return;
    }
    // Other keys go to the base handler, which ignores them so that they reach the parent.
    QWidget::keyPressEvent(event);
}

// --- switch ---

VelmoraSwitch::VelmoraSwitch(QWidget* parent) : VelmoraSwitch(Config{}, parent) {}

VelmoraSwitch::VelmoraSwitch(Config config, QWidget* parent) : VelmoraToggle(parent)
{
    // Leading width is the 42-pixel box plus the label gap; minimum height is 26.
    setUpLabelled(this, m_label, switchBox.width() + tokens::gap::switchLabel, switchBox.height());
    VelmoraTheme::follow(this);
    VelmoraFocusRing::attach(this, [this] {
        const QRectF track = trackRect();
        return VelmoraFocusRing::Shape{track, track.height() / 2};
    });
    configure(std::move(config));
}

void VelmoraSwitch::configure(Config config)
{
    const bool restyled = looksOtherThan(config);
    m_config = std::move(config);
    m_label->setText(m_config.label);
    m_label->setVisible(!m_config.label.isEmpty());
    // Without a label, the gap is dropped as well, so the control is exactly the box's width.
    layout()->setContentsMargins(switchBox.width() + (m_config.label.isEmpty() ? 0 : tokens::gap::switchLabel), 0, 0, 0);
    applyEnabled(this, m_label, bool(m_config.onChanged));
    // Owners call `configure` often; a repaint is scheduled only when something visible changed.
    if (restyled)
        update();
}

QRect VelmoraSwitch::switchRect() const
{
    // Centres the box vertically; for example, a height of 30 puts its top at y = 2.
    return {0, (height() - switchBox.height()) / 2, switchBox.width(), switchBox.height()};
}

// From the 42 × 26 box this gives a 40 × 22 track starting at x = 1.
QRectF VelmoraSwitch::trackRect() const
{
    // The platform switch (38 x 22) scaled into the 42 x 26 box.
    return QRectF(switchRect()).adjusted(1, 2, -1, -2);
}

void VelmoraSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    if (!isEnabled())
        painter.setOpacity(tokens::alpha::disabledControl);
    const QRectF track = trackRect();
    const qreal r = track.height() / 2;
    kitpaint::box(painter, track, r, m_config.value ? p.accent : kitpaint::over(p.control, p.selectionInactive));
    // With a 22-pixel track the knob is 18 pixels, leaving 2 pixels around it. Off, it sits at x =
    // 1 + 2 = 3; on, at x = 41 − 2 − 18 = 21.
    const qreal knob = track.height() - 4;
    const qreal x = m_config.value ? track.right() - 2 - knob : track.left() + 2;
    const QRectF knobRect(x, track.top() + 2, knob, knob);
    // The shadow is painted before the knob so the knob covers it.
    const tokens::Shadow& knobShadow = tokens::shadow::switchKnob;
    kitpaint::shadow(painter, knobRect, knob / 2, knobShadow.color, knobShadow.offset, knobShadow.blur);
    kitpaint::box(painter, knobRect, knob / 2, tokens::colour::switchKnob);
}

// --- checkbox ---

VelmoraCheckbox::VelmoraCheckbox(QWidget* parent) : VelmoraCheckbox(Config{}, parent) {}

VelmoraCheckbox::VelmoraCheckbox(Config config, QWidget* parent) : VelmoraToggle(parent)
{
    // Unlike the switch, the checkbox keeps its label gap and label visible even when the label is
    // empty.
    setUpLabelled(this, m_label, tokens::size::checkbox + tokens::gap::checkboxLabel, tokens::size::checkbox);
    VelmoraTheme::follow(this);
    VelmoraFocusRing::attach(this, [this] { return VelmoraFocusRing::Shape{QRectF(boxRect()), tokens::radius::checkbox}; });
    configure(std::move(config));
}

void VelmoraCheckbox::configure(Config config)
{
    const bool restyled = looksOtherThan(config);
    m_config = std::move(config);
    m_label->setText(m_config.label);
    applyEnabled(this, m_label, bool(m_config.onChanged));
    if (restyled)
        update();
}

QRect VelmoraCheckbox::boxRect() const
{
    return {0, (height() - tokens::size::checkbox) / 2, tokens::size::checkbox, tokens::size::checkbox};
}

void VelmoraCheckbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    if (!isEnabled())
        painter.setOpacity(tokens::alpha::disabledControl);
    const QRectF box = boxRect();
    if (m_config.value) {
        kitpaint::box(painter, box, tokens::radius::checkbox, p.accent);
        // The check glyph is inset 1 pixel inside the filled box.
        VelmoraIcon::paint(painter, VelmoraGlyph::check, box.adjusted(1, 1, -1, -1), p.onAccent);
    } else {
        kitpaint::box(painter, box, tokens::radius::checkbox, p.control, p.textTertiary);
    }
}

// --- segmented control ---

namespace {

constexpr int trackInset = tokens::padding::segmentedTrack;

} // namespace

VelmoraSegmentedControl::VelmoraSegmentedControl(QWidget* parent) : QWidget(parent)
{
    kitaccess::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // `sizeHint` is measured from the body font, so the layout is asked to measure again on each
    // appearance change.
    VelmoraTheme::follow(this, [this] { updateGeometry(); });
    // The ring lies around the segment that holds the focus.
    VelmoraFocusRing::attach(this, [this] {
        const QRect segment = segmentRect(focusedSegment());
        // With no segments the ring goes round the whole track.
        if (segment.isEmpty())
            return VelmoraFocusRing::Shape{QRectF(rect()), tokens::radius::segmentedTrack};
        return VelmoraFocusRing::Shape{QRectF(segment), tokens::radius::segmentedThumb};
    });
}

void VelmoraSegmentedControl::configureIndices(Config config)
{
    // Any change of the labels or of their count changes the size hint.
    const bool resized = config.segments != m_config.segments;
    const int focusedBefore = focusedSegment();
    m_config = std::move(config);
    // An out-of-range selection means none; for example, selected 5 with 3 segments becomes -1.
    if (m_config.selected >= m_config.segments.size())
        m_config.selected = -1;
    const bool enabled = bool(m_config.onChosen);
    setEnabled(enabled);
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (resized)
        updateGeometry();
    update();
    // Assistive tools are told again only while the control has focus and the focused segment may
    // have moved.
    if (hasFocus() && (resized || focusedSegment() != focusedBefore))
        focusSegment();
}

int VelmoraSegmentedControl::focusedSegment() const
{
    if (m_config.segments.isEmpty())
        return -1;
    return m_config.selected >= 0 ? m_config.selected : 0;
}

void VelmoraSegmentedControl::focusSegment()
{
    VelmoraFocusRing::shapeChanged(this);
    kitaccess::focusPart(this, focusedSegment());
}

int VelmoraSegmentedControl::segmentWidth() const
{
    // Every segment takes the widest label's width, rounded up so that text is never clipped; for
    // example, 37.3 becomes 38 plus the padding.
    const QFontMetricsF metrics(VelmoraText::body(this).font);
    qreal widest = 0;
    for (const QString& s : m_config.segments)
        widest = std::max(widest, metrics.horizontalAdvance(s));
    return tokens::padding::segment.left() + int(std::ceil(widest)) + tokens::padding::segment.right();
}

QSize VelmoraSegmentedControl::sizeHint() const
{
    const int n = int(m_config.segments.size());
    const int h = tokens::padding::segment.top() + VelmoraText::body(this).lineHeightPx() + tokens::padding::segment.bottom();
    return {2 * trackInset + n * segmentWidth(), 2 * trackInset + h};
}

// Edges come from integer division of the actual width, so segments tile without gaps. For an
// inner width of 100 and 3 segments, the edges fall at 0, 33, 66 and 100, giving widths of 33, 33
// and 34.
QRect VelmoraSegmentedControl::segmentRect(int index) const
{
    if (index < 0 || index >= m_config.segments.size())
        return {};
    const int n = int(m_config.segments.size());
    const int inner = width() - 2 * trackInset;
    const int left = trackInset + inner * index / n;
    const int right = trackInset + inner * (index + 1) / n;
    return {left, trackInset, right - left, height() - 2 * trackInset};
}

void VelmoraSegmentedControl::choose(int index)
{
    if (index < 0 || index >= m_config.segments.size())
        return;
    // Copied before the call for the same reason as in `requestToggle`. Choosing the already
    // selected segment is still reported here.
    const auto chosen = m_config.onChosen;
    if (chosen)
        chosen(index);
}

void VelmoraSegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release on the inset around the segments hits none of them and is ignored.
    for (int i = 0; i < m_config.segments.size(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) {
            choose(i);
            return;
        }
    }
}

int VelmoraSegmentedControl::segmentForKey(int key) const
{
    // Either pair of arrows moves the choice, as in a radio group.
    const qsizetype n = m_config.segments.size();
    std::optional<qsizetype> to = velmoraRovingStep(key, m_config.selected, n, Qt::Horizontal);
    // The vertical step is tried only when the horizontal one gives no target, so both arrow pairs
    // work.
    if (!to)
        to = velmoraRovingStep(key, m_config.selected, n, Qt::Vertical);
    return to ? int(*to) : -1;
}

void VelmoraSegmentedControl::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is ignored so that keypad arrows work; any other modifier passes the key
    // on.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int target = plain ? segmentForKey(event->key()) : -1;
    if (target < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A navigation key that lands on the current choice is not reported.
    if (target != m_config.selected)
        choose(target);
}

void VelmoraSegmentedControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    VelmoraFocusRing::shapeChanged(this);
    // Qt tells assistive tools that the control took the focus once this
    // handler returns; the segment that holds it is told after that.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The focus may have left before the queued call runs; the check prevents announcing a
            // stale segment.
            if (hasFocus())
                kitaccess::focusPart(this, focusedSegment());
        },
        Qt::QueuedConnection);
}

void VelmoraSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    if (!isEnabled())
        painter.setOpacity(tokens::alpha::disabledControl);
    kitpaint::box(painter, QRectF(rect()), tokens::radius::segmentedTrack, p.selectionInactive);
    // With no selection the rectangle is empty and no thumb is drawn.
    const QRect thumb = segmentRect(m_config.selected);
    if (!thumb.isEmpty()) {
        const tokens::Shadow& thumbShadow = tokens::shadow::segmentThumb;
        // The shadow is painted before the thumb so the thumb covers it.
        kitpaint::shadow(painter, thumb, tokens::radius::segmentedThumb, thumbShadow.color, thumbShadow.offset,
                         thumbShadow.blur);
        kitpaint::box(painter, QRectF(thumb), tokens::radius::segmentedThumb,
                      p.isDark() ? tokens::colour::segmentThumbDark : tokens::colour::segmentThumbLight);
    }
    const VelmoraTextStyle text = VelmoraText::body(this);
    painter.setFont(text.font);
    // Labels are drawn after the thumb, all in the same text colour, whether or not they are
    // selected.
    painter.setPen(p.text);
    for (int i = 0; i < m_config.segments.size(); ++i)
        painter.drawText(segmentRect(i), Qt::AlignCenter, m_config.segments[i]);
}

} // namespace quillane
