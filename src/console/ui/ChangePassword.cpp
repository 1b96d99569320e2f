/*
 * Builds and runs the sheet for changing the signed-in user's password. showChangePassword hands
 * the kit a builder that makes a ChangePasswordSheet around the sheet handle, and
 * openChangePassword starts it without waiting. The sheet holds three obscured fields, a danger
 * banner, and Cancel and Save buttons; pressing Save or submitting the last field runs save().
 * save() checks the input locally, then looks up the session's current workspace and calls its
 * client's changePassword, closing the sheet on success or showing the message on failure.
 * refresh() reads only m_busy and m_error, so every change to them is followed by a call to it.
 */
#include "console/ui/ChangePassword.h"

#include "console/state/SessionController.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/FormRow.h"
#include "kit/TextField.h"
#include "kit/Tokens.h"

#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr int sheetWidth = 440;
constexpr int labelWidth = tokens::screen::formLabelWidth;
// Shown when, at save time, the controller is gone or has no workspace.
const char* const signInFirst = "Sign in first.";

} // namespace

QCoro::Task<> showChangePassword(QWidget* context, SessionController* controller)
{
    // Guarded pointer: if the controller is deleted before the builder runs, the sheet sees null
    // instead of a dangling pointer.
    QPointer<SessionController> session(controller);
    VelmoraSheetBuilder<VelmoraDone> builder = [session](VelmoraSheetHandle<VelmoraDone> handle) {
        return new ChangePasswordSheet(session, handle);
    };
    // Completes only when the sheet closes; its VelmoraDone result is dropped.
    co_await showVelmoraSheet<VelmoraDone>(context, std::move(builder));
}

void openChangePassword(QWidget* context, SessionController* controller)
{
    if (controller)
        detach(showChangePassword(context, controller));
}

ChangePasswordSheet::ChangePasswordSheet(SessionController* controller, VelmoraSheetHandle<VelmoraDone> handle,
                                         QWidget* parent)
    : VelmoraSheet({.title = QStringLiteral("Change password"),
                    .subtitle = QStringLiteral("At least 12 characters."),
                    .width = sheetWidth},
                   parent),
      m_controller(controller),
      m_handle(handle),
      m_current(new TextController(this)),
      m_new(new TextController(this)),
      m_again(new TextController(this))
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Every field hides its text, and only the first one takes focus by itself.
    auto field = [&](TextController* text, const char* name, bool autofocus) {
        auto* f = new VelmoraTextField({.controller = text, .obscure = true, .autofocus = autofocus});
        f->setObjectName(QString::fromLatin1(name));
        return f;
    };
    m_currentField = field(m_current, "password-current", true);
    m_newField = field(m_new, "password-new", false);
    m_againField = field(m_again, "password-again", false);
    // The config is read back and changed in one place, so the other settings stay as built and
    // Return in the last field saves just as the button does.
    VelmoraTextField::Config again = m_againField->config();
    again.onSubmitted = [this](const QString&) { detach(save()); };
    m_againField->configure(again);
    column->addWidget(new VelmoraFormRow({.label = QStringLiteral("Current"), .labelWidth = labelWidth},
                                         m_currentField));
    column->addWidget(new VelmoraFormRow({.label = QStringLiteral("New"), .labelWidth = labelWidth}, m_newField));
    column->addWidget(new VelmoraFormRow({.label = QStringLiteral("New again"), .labelWidth = labelWidth},
                                         m_againField));
    m_banner = new VelmoraBanner({.tone = VelmoraTone::danger});
    m_banner->setObjectName(QStringLiteral("password-error"));
    column->addSpacing(tokens::screen::bannerGap);
    column->addWidget(m_banner);
    setContent(form);

    m_save = new VelmoraButton({.label = QStringLiteral("Change password"),
                                .kind = VelmoraButtonKind::primary,
                                .onPressed = [this] { detach(save()); }});
    m_save->setObjectName(QStringLiteral("password-save"));
    auto* cancel = new VelmoraButton({.label = QStringLiteral("Cancel"),
                                      .kind = VelmoraButtonKind::secondary,
                                      .onPressed = [handle] { handle.close(); }});
    setActions({cancel, m_save});
    // route() can be null here, so focus is set only when a route exists.
    if (handle.route())
        handle.route()->setInitialFocus(m_currentField->editor());
    // Hides the still-empty banner and shows the button as idle before the first paint.
    refresh();
}

QString ChangePasswordSheet::check() const
{
    // Length in UTF-16 code units, checked before the comparison.
    if (m_new->text().size() < minimumLength)
        return QStringLiteral("The new password needs at least 12 characters.");
    // For example, "abc" against "abd" gets the length message rather than this one.
    if (m_new->text() != m_again->text())
        return QStringLiteral("The two new passwords differ.");
    // An empty string means every check passed; save() tests it with isEmpty().
    return QString();
}

QCoro::Task<> ChangePasswordSheet::save()
{
    // One request at a time: a second one would send the old password after
    // the first had changed it, and report a failure for a change made.
    if (m_busy)
        co_return;
    // The checks run before busy is set, so a failed check never leaves the button busy.
    m_error = check();
    if (!m_error.isEmpty()) {
        refresh();
        co_return;
    }
    // The session as it is now: it may have ended since the sheet opened.
    Workspace* workspace = m_controller ? m_controller->workspace() : nullptr;
    if (!workspace) {
        m_error = QString::fromLatin1(signInFirst);
        refresh();
        co_return;
    }
    m_busy = true;
    // Shows the button as busy before the await, for as long as the request is in flight.
    refresh();
    QPointer<ChangePasswordSheet> self(this);
    std::optional<QString> failure;
    try {
        co_await workspace->api().changePassword(m_current->text(), m_new->text());
    } catch (...) {
        // Every exception, whatever its type, becomes a message through ApiError::from, so none
        // escapes the detached coroutine.
        failure = ApiError::from(std::current_exception()).message();
    }
    // The sheet may have been closed (Escape) or taken down meanwhile.
    if (!self || !m_handle.isOpen())
        co_return;
    // Cleared before closing or showing the error, so a retry after a failure is accepted.
    m_busy = false;
    if (!failure) {
        m_handle.close();
        co_return;
    }
    m_error = *failure;
    refresh();
}

void ChangePasswordSheet::refresh()
{
    m_banner->configure({.text = m_error, .tone = VelmoraTone::danger});
    // The banner takes no space while there is no error.
    m_banner->setVisible(!m_error.isEmpty());
    m_save->setBusy(m_busy);
}

} // namespace quillane
