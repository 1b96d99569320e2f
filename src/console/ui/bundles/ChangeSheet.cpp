/*
 * Base for sheets that send one change and close with true once it is made. settle runs a change
 * request and sorts what went wrong into an API refusal or any other failure. sendChange marks the
 * sheet busy and awaits settle; it then closes, offers a conflict choice, or shows the error.
 * SheetEdits ties the sheet's unsaved edits to the edit guard from show until destruction.
 */
#include "console/ui/bundles/ChangeSheet.h"

#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/SheetEdits.h"

namespace quillane {

QCoro::Task<ChangeOutcome> settle(ChangeRequest change)
{
    ChangeOutcome outcome;
    try {
        // An ApiError is kept as a refusal with its message; anything else is held as an
        // exception_ptr for the error dialog.
        co_await change();
    } catch (const ApiError& error) {
        outcome.refused = error;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

ChangeSheet::ChangeSheet(VelmoraSheetHandle<bool> handle, EditGuard* edits)
    : m_handle(std::move(handle)),
      m_edits(new SheetEdits(this, m_handle.route(), edits, [handle = m_handle] { handle.close(); }))
{
}

ChangeSheet::~ChangeSheet()
{
    // Releases the guard, so a destroyed sheet is no longer asked about edits.
    m_edits->release();
}

bool ChangeSheet::unsaved() const
{
    return m_edits->unsaved();
}

void ChangeSheet::showEvent(QShowEvent* event)
{
    VelmoraSheet::showEvent(event);
    // Held at each show: the guard asks edited() for dirtiness, saves through submit() and
    // discards by closing with false.
    m_edits->hold({.subject = editSubject(),
                   .dirty = [this] { return edited(); },
                   .save = [this] { return submit(); },
                   .discard = [handle = m_handle] { handle.close(false); }});
}

void ChangeSheet::cancel()
{
    const VelmoraSheetHandle<bool> handle = m_handle;
    m_edits->closeAsking([handle] { handle.close(false); });
}

QCoro::Task<bool> ChangeSheet::sendChange(ChangeRequest change, QString conflictSubject)
{
    QPointer<ChangeSheet> self(this);
    const VelmoraSheetHandle<bool> handle = m_handle;
    m_busy = true;
    m_error.reset();
    rebuild();

    const ChangeOutcome outcome = co_await settle(std::move(change));
    // After the await, closing takes priority: the result is reported without touching the
    // destroyed or closed sheet.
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
