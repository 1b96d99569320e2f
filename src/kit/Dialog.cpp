/*
 * Builds alert dialog panels and shows them as modal routes. The panel lays out a title, an
 * optional message and a row or column of buttons, and Return presses the first default button.
 * velmoraOpenDialog wraps the panel in a route and passes each button's index to onPressed, then
 * closes the page. The typed helpers turn that index into a value that they report once the page
 * is removed. The confirm helpers build a Cancel/Delete pair on top of these, in callback and
 * coroutine form.
 */
#include "kit/Dialog.h"

#include "kit/Accessible.h"
#include "kit/Button.h"
#include "kit/Paint.h"
#include "kit/PanelRoute.h"
#include "kit/Text.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace quillane {

namespace {

constexpr int panelWidth = 320;

// Destructive styling wins over default, so an action marked as both is drawn as destructive.
VelmoraButtonKind kindOf(const VelmoraDialogButton& b)
{
    if (b.isDestructive)
        return VelmoraButtonKind::destructive;
    return b.isDefault ? VelmoraButtonKind::primary : VelmoraButtonKind::secondary;
}

VelmoraRoute::Options dialogOptions(bool escapeCloses)
{
    // Escape closes the dialog only when the caller passes true, which velmoraOpenDialog does only
    // for a dialog without buttons.
    return velmoraPanelOptions(escapeCloses, /*verticalMargin=*/40, tokens::radius::panel);
}

} // namespace

VelmoraDialogPanel::VelmoraDialogPanel(const QString& title, const QString& message,
                                       const QList<VelmoraDialogButton>& buttons,
                                       std::function<void(int)> onPressed, QWidget* parent)
    : QWidget(parent), m_title(title), m_message(message)
{
    kitaccess::install();
    setObjectName(QStringLiteral("velmora-dialog"));
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(tokens::padding::dialog, tokens::padding::dialog, tokens::padding::dialog, tokens::padding::dialog);
    column->setSpacing(0);

    auto* titleLabel = new VelmoraLabel(title, {VelmoraTextRole::headline}, this);
    titleLabel->setObjectName(QStringLiteral("dialog-title"));
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    // With an empty message there is neither the gap nor the message label.
    if (!message.isEmpty()) {
        column->addSpacing(tokens::gap::dialogMessage);
        auto* messageLabel = new VelmoraLabel(message, {VelmoraTextRole::body}, this);
        messageLabel->setObjectName(QStringLiteral("dialog-message"));
        messageLabel->setAlignment(Qt::AlignHCenter);
        messageLabel->setWordWrap(true);
        column->addWidget(messageLabel);
    }
    if (buttons.isEmpty())
        return;
    column->addSpacing(tokens::gap::dialogButtons);
    // One or two buttons sit side by side; three or more are stacked, one under another.
    auto* row = new QBoxLayout(buttons.size() <= 2 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    row->setSpacing(tokens::gap::actions);
    column->addLayout(row);
    for (int i = 0; i < buttons.size(); ++i) {
        const VelmoraDialogButton& b = buttons[i];
        // Only the first default action is remembered. A later default is still drawn as primary,
        // but Return never presses it.
        if (b.isDefault && m_default < 0)
            m_default = i;
        auto* button = new VelmoraButton({.label = b.label,
                                          .kind = kindOf(b),
                                          .onPressed = [onPressed, i] { onPressed(i); }},
                                         this);
        button->setObjectName(QStringLiteral("dialog-action-%1").arg(i));
        // Expanding lets buttons placed side by side share the row's width.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button);
        m_buttons.append(button);
    }
    VelmoraTheme::follow(this);
}

void VelmoraDialogPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    kitpaint::box(painter, QRectF(rect()), tokens::radius::panel, p.bar, p.separator);
}

void VelmoraDialogPanel::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With no default action, Return and Enter go to the base class like any other key.
    if (enter && m_default >= 0) {
        m_buttons[m_default]->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void velmoraOpenDialog(QWidget* context, const QString& title, const QString& message,
                       const QList<VelmoraDialogButton>& buttons, std::function<void(int)> onPressed,
                       std::function<void()> onRemoved)
{
    // A dialog without buttons could never be answered; Escape closes that one.
    VelmoraRoute* route = velmoraMakeRoute(context, dialogOptions(buttons.isEmpty()), std::move(onRemoved));
    if (!route)
        return;
    // The panel's callback can run after the route is gone; the QPointer turns that case into a
    // no-op.
    QPointer<VelmoraRoute> page(route);
    auto* panel = new VelmoraDialogPanel(title, message, buttons, [page, onPressed](int index) {
        // Only the first press counts; the page is closing after it.
        if (!page || page->isClosing())
            return;
        if (onPressed)
            onPressed(index);
        page->close();
    });
    // The view and its initial focus are set before the route is pushed.
    route->setView(panel);
    route->setInitialFocus(panel);
    velmoraPushRoute(route);
}

void showVelmoraConfirm(QWidget* context, const QString& title, const QString& message,
                        std::function<void(bool)> done)
{
    // Neither action is marked default, so Return presses nothing in this dialog.
    showVelmoraDialog<bool>(context, title, message,
                            {{QStringLiteral("Cancel"), false, false, false},
                             {QStringLiteral("Delete"), true, false, true}},
                            [done = std::move(done)](std::optional<bool> value) {
                                // An empty result (no value reached the callback) counts as false,
                                // not as a deletion.
                                if (done)
                                    done(value.value_or(false));
                            });
}

QCoro::Task<bool> showVelmoraConfirm(QWidget* context, QString title, QString message)
{
    // The callback and the awaiter share the pending state through a shared_ptr, which keeps it
    // alive until whichever side finishes last.
    auto pending = std::make_shared<kitdetail::Pending<bool>>();
    showVelmoraConfirm(context, title, message, [pending](bool value) { pending->complete(value); });
    const std::optional<bool> answer = co_await kitdetail::PendingAwaiter<bool>(pending);
    co_return answer.value_or(false);
}

} // namespace quillane
