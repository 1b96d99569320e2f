#pragma once
// What the bundle screens do with a change they send: sort its outcome, and
// for the sheets that close with true once their change is made (the bundle
// and assign sheets), the whole round from busy to closed, and what their
// typed edits meet on the way out.

#include "kit/Sheet.h"
#include "rpc/ApiError.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace quillane {

class EditGuard;
class SheetEdits;

// How a change ended: made, refused by the server (or the store) with an
// ApiError, or failed in some other way.
struct ChangeOutcome {
    std::optional<ApiError> refused;
    std::exception_ptr failure;

    bool made() const { return !refused && !failure; }
};

using ChangeRequest = std::function<QCoro::Task<>()>;

// A change that answers a value, as one that answers nothing.
template <typename T>
QCoro::Task<> discardValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Runs `change` and catches whatever it throws.
QCoro::Task<ChangeOutcome> settle(ChangeRequest change);

// A sheet with one busy flag and one error line that sends one change and
// closes with true once it is made.
//
// While it is open and its fields differ from what it opened with, it holds
// `edits` (when given): leaving the section, signing out or quitting asks
// whether to save, and so do its Cancel (closes with false) and Escape
// (closes with none). Save runs the sheet's own save; Don't Save closes it
// with false.
class ChangeSheet : public VelmoraSheet {
protected:
    ChangeSheet(VelmoraSheetHandle<bool> handle, EditGuard* edits);
    ~ChangeSheet() override;

    // Shows the sheet's current state.
    virtual void rebuild() = 0;
    // The fields differ from what the sheet opened with.
    virtual bool edited() const = 0;
    // Names what the sheet edits in the question: "this bundle".
    virtual QString editSubject() const = 0;
    // The sheet's primary action: true once its change is made.
    virtual QCoro::Task<bool> submit() = 0;

    // Edited and not yet saved or dropped.
    bool unsaved() const;
    // Cancel: closes with false, once unsaved edits are saved or dropped.
    void cancel();

    // Busy while `change` runs. Made: closes with true. A conflict: the
    // conflict dialog with `conflictSubject`; "Reload" closes with false,
    // "Keep editing" keeps the sheet open with every edit. Another
    // refusal: its message in the error line.
    // Any other failure: the error dialog. A sheet that was dismissed
    // meanwhile is left alone. True when the change was made.
    QCoro::Task<bool> sendChange(ChangeRequest change, QString conflictSubject);

    void showEvent(QShowEvent* event) override;

    VelmoraSheetHandle<bool> m_handle;
    bool m_busy = false;
    std::optional<QString> m_error;

private:
    SheetEdits* m_edits;
};

} // namespace quillane
