#pragma once
// The error dialog and the conflict dialog that every screen shows alike.
//
// Both are awaitable. C++ does not allow co_await inside a catch block, so
// a caller keeps the failure and shows it after the handler:
//
//     std::exception_ptr failure;
//     try { co_await store.setDisabled(name, true); }
//     catch (...) { failure = std::current_exception(); }
//     if (failure && self)
//         co_await showError(self, failure);

#include "rpc/ApiError.h"

#include <QCoroTask>
#include <QString>

#include <exception>

class QWidget;

namespace quillane {

// The message the error dialog shows for a failure: an ApiError's own
// message, any other failure mapped by ApiError::from, a plain text as it
// stands.
class ErrorMessage {
public:
    ErrorMessage(const std::exception& failure);
    ErrorMessage(std::exception_ptr failure);
    ErrorMessage(QString text);
    ErrorMessage(const char* text);

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

inline constexpr const char* defaultErrorTitle = "Something went wrong";

// An alert with the title, the failure's message and one "OK" (the default
// action). Completes when the dialog has closed.
QCoro::Task<> showError(QWidget* context, ErrorMessage failure, QString title);
QCoro::Task<> showError(QWidget* context, ErrorMessage failure);

// "Changed by someone else": true only when the user chose "Reload" (the
// default action), false for "Keep editing" or any other way out. The
// subject is a capitalised phrase such as "This channel". The dialog itself
// reloads nothing.
QCoro::Task<bool> showConflict(QWidget* context, QString subject);

} // namespace quillane
