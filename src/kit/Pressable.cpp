/*
 * Gives a control hover and pressed feedback and, in tappable mode, click and key activation. It
 * works as an event filter parented to the control. Hover and press changes only repaint the
 * control, which reads them while painting. Once a tappable control has an action, the filter
 * consumes mouse presses and releases and runs the action on a left release inside the control, or
 * on Space, Return or Enter.
 */
#include "kit/Pressable.h"

#include "kit/Accessible.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace quillane {

VelmoraPressable::VelmoraPressable(QWidget* control, Mode mode) : QObject(control), m_control(control), m_mode(mode)
{
    kitaccess::install();
    control->setAttribute(Qt::WA_Hover);
    control->installEventFilter(this);
    // With no action yet, this sets the tappable control to no focus and an arrow cursor.
    if (mode == Mode::tappable)
        setAction({});
}

void VelmoraPressable::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    if (m_mode != Mode::tappable)
        return;
    const bool active = bool(m_action);
    m_control->setFocusPolicy(active ? Qt::TabFocus : Qt::NoFocus);
    m_control->setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A pending press is cleared so a control that lost its action does not stay drawn as pressed.
    if (!active)
        setPressed(false);
}

void VelmoraPressable::trigger()
{
    // A copy: the action may reconfigure or delete the control.
    const std::function<void()> action = m_action;
    if (action)
        action();
}

void VelmoraPressable::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_control->update();
}

void VelmoraPressable::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    m_control->update();
}

bool VelmoraPressable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        setHovered(true);
        break;
    case QEvent::Leave:
        setHovered(false);
        break;
    case QEvent::Hide:
        // A control hidden mid-press would otherwise never see the release and would stay pressed.
        setPressed(false);
        break;
    default:
        break;
    }
    // Without an action, events pass through untouched, so the control's own mouse and key
    // handling applies.
    if (m_mode != Mode::tappable || !m_action)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            setPressed(true);
        // Presses of every button are consumed, but only the left button shows as pressed.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        const bool wasPressed = m_pressed;
        setPressed(false);
        // Activates only when the press began on this control and the release lands inside it;
        // dragging out before releasing cancels.
        if (wasPressed && m_control->rect().contains(mouse->position().toPoint()))
            trigger();
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // An auto-repeated Space is ignored, but a held Return or Enter triggers on every repeat.
        // Any modifier disables activation.
        const bool activate = key->modifiers() == Qt::NoModifier
            && ((key->key() == Qt::Key_Space && !key->isAutoRepeat()) || key->key() == Qt::Key_Return
                || key->key() == Qt::Key_Enter);
        if (activate) {
            trigger();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quillane
