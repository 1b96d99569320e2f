/*
 * Builds the page shown when a saved session could not be restored: a centred column of fixed
 * width with a headline, the restore error and two buttons. The buttons hold a QPointer to the
 * controller, so a press after the controller is gone does nothing; "Try again" starts another
 * restore and "Sign in again" discards the saved session. refresh copies the controller's restore
 * error into the label on each change notification and once in the constructor.
 */
#include "console/ui/Unreachable.h"

#include "core/Async.h"
#include "kit/Button.h"
#include "kit/Text.h"
#include "kit/Tokens.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillane {

Unreachable::Unreachable(SessionController* controller, QWidget* parent)
    : VelmoraScaffold(parent), m_controller(controller)
{
    setObjectName("unreachable");
    auto* column = new QWidget;
    column->setFixedWidth(columnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(tokens::screen::blockGap);

    auto* headline = new VelmoraLabel("Cannot reach the server", VelmoraTextRole::headline);
    headline->setObjectName("restore-unreachable");
    headline->setAlignment(Qt::AlignHCenter);
    m_error = new VelmoraLabel(QString(), VelmoraTextRole::secondary);
    m_error->setObjectName("restore-error");
    m_error->setAlignment(Qt::AlignHCenter);
    m_error->setWordWrap(true);

    // Each lambda captures its own copy of this guarded pointer instead of the raw one, so the
    // null check works after the controller is deleted.
    QPointer<SessionController> target = controller;
    auto* retry = new VelmoraButton({.label = "Try again",
                                     .kind = VelmoraButtonKind::primary,
                                     .onPressed = [target] {
                                         if (target)
                                             detach(target->restore());
                                     }});
    retry->setObjectName("restore-retry");
    auto* signIn = new VelmoraButton({.label = "Sign in again",
                                      .kind = VelmoraButtonKind::secondary,
                                      .onPressed = [target] {
                                          if (target)
                                              detach(target->discardSaved());
                                      }});
    signIn->setObjectName("restore-signin");
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(tokens::screen::buttonGap);
    // The stretches on both sides keep the pair of buttons centred in the column.
    buttons->addStretch();
    buttons->addWidget(retry);
    buttons->addWidget(signIn);
    buttons->addStretch();

    layout->addWidget(headline);
    layout->addWidget(m_error);
    layout->addSpacing(tokens::space::small);
    layout->addLayout(buttons);

    auto* body = new QWidget;
    auto* centre = new QGridLayout(body);
    // The grid cell with AlignCenter keeps the 440-wide column in the middle of the body however
    // large the window grows.
    centre->addWidget(column, 0, 0, Qt::AlignCenter);
    setBody(body);

    if (controller)
        connect(controller, &SessionController::changed, this, &Unreachable::refresh);
    // Fills the error label at once, since the controller may already hold an error when the page
    // is made.
    refresh();
}

void Unreachable::refresh()
{
    // A missing controller or an absent error both give empty text, leaving only the headline and
    // buttons.
    m_error->setText(m_controller ? m_controller->restoreError().value_or(QString()) : QString());
}

} // namespace quillane
