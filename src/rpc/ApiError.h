#pragma once

#include "core/UserFacingError.h"

#include <QString>

#include <grpcpp/support/status_code_enum.h>

#include <exception>
#include <string>

namespace grpc {
class Status;
}

namespace quillane {

// The one error that API operations and the stores raise: a gRPC status
// code (grpc::StatusCode; kept as an int, as the wire carries it) and a
// message for the user (plain text).
class ApiError : public UserFacingError {
public:
    ApiError(int code, QString message);

    int code() const { return m_code; }

    bool isConflict() const { return m_code == grpc::StatusCode::ABORTED; }
    bool isSecondFactorRequired() const;

    // Converts any failure into an ApiError.
    static ApiError from(const grpc::Status& status);
    static ApiError from(std::exception_ptr failure);
    static ApiError from(const std::exception& failure);

    // The standard name of a status code ("UNAVAILABLE"), "UNKNOWN" outside 0..16.
    static QString statusName(int code);

private:
    int m_code;
};

} // namespace quillane
