#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quillane {

// A failure of fetching or installing an update. The message is one
// sentence shown to the user as it stands.
class UpdateException : public std::exception {
public:
    explicit UpdateException(QString message)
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
