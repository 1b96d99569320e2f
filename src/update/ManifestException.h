#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quillane {

// A failure of verifying the update manifest or reading this application's
// entry. The message is one sentence shown to the user as it stands.
class ManifestException : public std::exception {
public:
    explicit ManifestException(QString message)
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
