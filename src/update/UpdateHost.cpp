#include "update/UpdateHost.h"

#include "core/Appearance.h"
#include "update/UpdateOverlay.h"
#include "update/UpdatePalette.h"

#include <QEvent>

namespace quillane {

UpdateHost::UpdateHost(QWidget* child, QWidget* parent, Updater* updater)
    : QWidget(parent)
    , m_child(child)
    , m_updater(updater)
{
    setObjectName("update-host");
    if (m_child) {
        m_child->setParent(this);
        m_child->show();
    }
    if (m_updater) {
        // The card and the blocking screen are made when first shown: most
        // runs never show either.
        connect(m_updater, &Updater::changed, this, &UpdateHost::refresh);
        // Recolour together with the console, not at the updater's next word.
        connect(SystemAppearance::instance(), &SystemAppearance::changed, this, &UpdateHost::refresh);
        refresh();
    }
    placeLayers();
}

void UpdateHost::refresh()
{
    if (!m_updater)
        return;
    Updater& updater = *m_updater;
    const bool blocked = updater.decision().need == UpdateNeed::mandatory;
    const bool card = updateCardShown(updater);
    if (card || m_card)
        presentLayer(m_card, card, updater);
    if (blocked || m_screen)
        presentLayer(m_screen, blocked, updater);
    blockConsole(blocked);
    placeLayers();
}

template <typename Layer>
void UpdateHost::presentLayer(Layer*& layer, bool shown, Updater& updater)
{
    if (!layer)
        layer = new Layer(this);
    if (shown)
        layer->present(updater, UpdatePalette::current());
    layer->setVisible(shown);
}

// While blocked the console takes no pointer input, no keyboard focus and
// no shortcuts (a disabled widget gets none of them); the screen on top
// takes the focus instead.
void UpdateHost::blockConsole(bool blocked)
{
    if (!m_child || m_child->isEnabled() == !blocked)
        return;
    m_child->setEnabled(!blocked);
    if (!blocked)
        return;
    QWidget* focus = window()->focusWidget();
    if (!focus || (focus != m_screen && !m_screen->isAncestorOf(focus)))
        m_screen->setFocus(Qt::OtherFocusReason);
}

void UpdateHost::placeLayers()
{
    if (m_child)
        m_child->setGeometry(rect());
    if (m_card && m_card->isVisible()) {
        const int height = m_card->hasHeightForWidth() ? m_card->heightForWidth(UpdateCard::width)
                                                       : m_card->sizeHint().height();
        m_card->setGeometry(width() - cardMargin - UpdateCard::width, this->height() - cardMargin - height,
                            UpdateCard::width, height);
        m_card->raise();
    }
    if (m_screen && m_screen->isVisible()) {
        m_screen->setGeometry(rect());
        m_screen->raise();
    }
}

void UpdateHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

void UpdateHost::changeEvent(QEvent* event)
{
    // A switch of the system appearance recolours the overlay.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace quillane
