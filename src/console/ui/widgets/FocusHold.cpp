#include "console/ui/widgets/FocusHold.h"

namespace quillane {

void FocusHold::hold()
{
    if (!m_form || m_held)
        return;
    QWidget* focused = m_form->window()->focusWidget();
    if (!focused || focused == m_form || !m_form->isAncestorOf(focused))
        return;
    m_held = focused;
    m_form->setFocus(Qt::OtherFocusReason);
}

void FocusHold::release()
{
    const QPointer<QWidget> held = m_held;
    m_held.clear();
    if (!m_form || !held)
        return;
    // Moved on by the user (or by a dialog that is still open): left alone.
    if (m_form->window()->focusWidget() != m_form)
        return;
    if (m_form->isAncestorOf(held) && held->isVisible() && held->isEnabled())
        held->setFocus(Qt::OtherFocusReason);
}

} // namespace quillane
