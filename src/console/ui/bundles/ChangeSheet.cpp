#include "console/ui/bundles/ChangeSheet.h"

#include "console/ui/widgets/EditGuard.h"
#include "console/ui/widgets/Errors.h"

#include <QKeyEvent>

namespace quillane {

QCoro::Task<ChangeOutcome> settle(ChangeRequest change)
{
    ChangeOutcome outcome;
    try {
        co_await change();
    } catch (const ApiError& error) {
        outcome.refused = error;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

ChangeSheet::ChangeSheet(VelmoraSheetHandle<bool> handle, EditGuard* edits)
    : m_handle(std::move(handle)), m_edits(edits)
{
    // Escape reaches the page whether the focus is in a field or on the page.
    if (m_handle.route())
        m_handle.route()->installEventFilter(this);
}

ChangeSheet::~ChangeSheet()
{
    if (m_edits)
        m_edits->release(this);
}

bool ChangeSheet::unsaved() const
{
    return m_handle.isOpen() && !m_dropped && edited();
}

void ChangeSheet::showEvent(QShowEvent* event)
{
    VelmoraSheet::showEvent(event);
    if (!m_edits)
        return;
    m_edits->hold(this, {.subject = editSubject(),
                         .dirty = [this] { return unsaved(); },
                         .save = [this] { return submit(); },
                         .discard =
                             [this] {
                                 m_dropped = true;
                                 m_handle.close(false);
                             }});
}

bool ChangeSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_handle.route() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_edits && unsaved()) {
        const VelmoraSheetHandle<bool> handle = m_handle;
        closeAsking([handle] { handle.close(); });
        return true;
    }
    return VelmoraSheet::eventFilter(watched, event);
}

void ChangeSheet::cancel()
{
    const VelmoraSheetHandle<bool> handle = m_handle;
    closeAsking([handle] { handle.close(false); });
}

void ChangeSheet::closeAsking(std::function<void()> close)
{
    if (m_edits && unsaved())
        m_edits->dismiss(this, this, std::move(close));
    else
        close();
}

QCoro::Task<bool> ChangeSheet::sendChange(ChangeRequest change, QString conflictSubject)
{
    QPointer<ChangeSheet> self(this);
    const VelmoraSheetHandle<bool> handle = m_handle;
    m_busy = true;
    m_error.reset();
    rebuild();

    const ChangeOutcome outcome = co_await settle(std::move(change));
    if (!self || !handle.isOpen())
        co_return outcome.made();
    if (outcome.made()) {
        handle.close(true);
        co_return true;
    }
    if (outcome.refused && outcome.refused->isConflict()) {
        // "Keep editing" keeps the sheet with every edit; "Reload" closes it.
        const bool reload = co_await showConflict(this, conflictSubject);
        if (!self || !handle.isOpen())
            co_return false;
        if (reload) {
            handle.close(false);
            co_return false;
        }
    }
    if (outcome.refused)
        m_error = outcome.refused->message();
    m_busy = false;
    rebuild();
    if (outcome.failure) {
        const ErrorMessage message(outcome.failure);
        co_await showError(this, message);
    }
    co_return false;
}

} // namespace quillane
