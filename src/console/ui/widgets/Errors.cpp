/*
 * Builds the text of the error dialog from a failure or a plain string, and shows the error and
 * conflict alerts through the kit's dialog. Both dialogs are coroutines that complete when the
 * dialog closes.
 */
#include "console/ui/widgets/Errors.h"

#include "kit/Dialog.h"
#include "kit/Sheet.h"

namespace quillane {

// Both failure forms go through ApiError::from, so any exception yields a message.
ErrorMessage::ErrorMessage(const std::exception& failure) : m_text(ApiError::from(failure).message()) {}

ErrorMessage::ErrorMessage(std::exception_ptr failure) : m_text(ApiError::from(failure).message()) {}

ErrorMessage::ErrorMessage(QString text) : m_text(std::move(text)) {}

ErrorMessage::ErrorMessage(const char* text) : m_text(QString::fromUtf8(text)) {}

QCoro::Task<> showError(QWidget* context, ErrorMessage failure, QString title)
{
    QList<VelmoraDialogAction<VelmoraDone>> actions;
    actions.append({.label = QStringLiteral("OK"), .value = VelmoraDone{}, .isDefault = true});
    co_await showVelmoraDialog<VelmoraDone>(context, title, failure.text(), actions);
}

QCoro::Task<> showError(QWidget* context, ErrorMessage failure)
{
    return showError(context, std::move(failure), QString::fromUtf8(defaultErrorTitle));
}

QCoro::Task<bool> showConflict(QWidget* context, QString subject)
{
    QList<VelmoraDialogAction<bool>> actions;
    actions.append({.label = QStringLiteral("Keep editing"), .value = false});
    // Reload is the default action, so Return chooses it.
    actions.append({.label = QStringLiteral("Reload"), .value = true, .isDefault = true});
    const QString message = subject
        + QStringLiteral(" was changed by someone else while you were editing. Reload to see the new "
                         "version; your edits are kept until you do.");
    const std::optional<bool> answer = co_await showVelmoraDialog<bool>(
        context, QStringLiteral("Changed by someone else"), message, actions);
    // A dialog closed without a choice gives no value and counts as "Keep editing".
    co_return answer.value_or(false);
}

} // namespace quillane
