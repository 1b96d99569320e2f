#include "console/ui/bundles/ChangeSheet.h"

#include "console/ui/widgets/Errors.h"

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

QCoro::Task<> ChangeSheet::sendChange(ChangeRequest change, QString conflictSubject)
{
    QPointer<ChangeSheet> self(this);
    const VelmoraSheetHandle<bool> handle = m_handle;
    m_busy = true;
    m_error.reset();
    rebuild();

    const ChangeOutcome outcome = co_await settle(std::move(change));
    if (!self || !handle.isOpen())
        co_return;
    if (outcome.made()) {
        handle.close(true);
        co_return;
    }
    if (outcome.refused && outcome.refused->isConflict()) {
        // "Keep editing" keeps the sheet with every edit; "Reload" closes it.
        const bool reload = co_await showConflict(this, conflictSubject);
        if (!self || !handle.isOpen())
            co_return;
        if (reload) {
            handle.close(false);
            co_return;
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
}

} // namespace quillane
