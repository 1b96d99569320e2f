#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quillane {

// A failure whose message is shown to the user as it stands: the base of
// the API's errors (ApiError), the renumbering plan's (PlanError) and the
// updater's (UpdateException, ManifestException).
class UserFacingError : public std::exception {
public:
    explicit UserFacingError(QString message)
        : m_message(std::move(message)), m_what(m_message.toStdString())
    {
    }

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

} // namespace quillane
