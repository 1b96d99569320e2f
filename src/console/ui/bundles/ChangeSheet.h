#pragma once
// What the bundle screens do with a change they send: sort its outcome, and
// for the sheets that close with true once their change is made (the bundle
// and assign sheets), the whole round from busy to closed.

#include "kit/Sheet.h"
#include "rpc/ApiError.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace quillane {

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
class ChangeSheet : public VelmoraSheet {
protected:
    explicit ChangeSheet(VelmoraSheetHandle<bool> handle) : m_handle(std::move(handle)) {}

    // Shows the sheet's current state.
    virtual void rebuild() = 0;

    // Busy while `change` runs. Made: closes with true. A conflict: the
    // conflict dialog with `conflictSubject`; "Reload" closes with false,
    // "Keep editing" keeps the sheet open with every edit. Another
    // refusal: its message in the error line.
    // Any other failure: the error dialog. A sheet that was dismissed
    // meanwhile is left alone.
    QCoro::Task<> sendChange(ChangeRequest change, QString conflictSubject);

    VelmoraSheetHandle<bool> m_handle;
    bool m_busy = false;
    std::optional<QString> m_error;
};

} // namespace quillane
