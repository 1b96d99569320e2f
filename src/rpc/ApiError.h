#pragma once

#include <QString>

#include <exception>
#include <string>

namespace grpc {
class Status;
}

namespace quillane {

// The one error that API operations and the stores raise: a gRPC status
// code and a message for the user (plain text).
class ApiError : public std::exception {
public:
    static constexpr int unknownCode = 2;

    ApiError(int code, QString message);

    int code() const { return m_code; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

    bool isConflict() const { return m_code == 10; }
    bool isSecondFactorRequired() const;

    // Converts any failure into an ApiError.
    static ApiError from(const grpc::Status& status);
    static ApiError from(std::exception_ptr failure);
    static ApiError from(const std::exception& failure);

    // The standard name of a status code ("UNAVAILABLE"), "UNKNOWN" outside 0..16.
    static QString statusName(int code);

private:
    int m_code;
    QString m_message;
    std::string m_what;
};

} // namespace quillane
