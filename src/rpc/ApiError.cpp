/*
 * Builds ApiError values, each a gRPC status code kept as an int plus a user message. They come
 * from a status, whose empty message falls back to the code's standard name; from an exception,
 * where an ApiError is returned as it is; or from an exception pointer, which is rethrown to reach
 * the exception case.
 */
#include "rpc/ApiError.h"

#include "wire/Text.h"

#include <grpcpp/support/status.h>

#include <array>

namespace quillane {

ApiError::ApiError(int code, QString message)
    : UserFacingError(std::move(message)), m_code(code)
{
}

bool ApiError::isSecondFactorRequired() const
{
    // Both must hold: the UNAUTHENTICATED code and the phrase, matched in any case because the
    // message is lowered first.
    return m_code == grpc::StatusCode::UNAUTHENTICATED && message().toLower().contains("second factor");
}

QString ApiError::statusName(int code)
{
    static constexpr std::array<const char*, 17> names{
        "OK", "CANCELLED", "UNKNOWN", "INVALID_ARGUMENT", "DEADLINE_EXCEEDED", "NOT_FOUND",
        "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
        "ABORTED", "OUT_OF_RANGE", "UNIMPLEMENTED", "INTERNAL", "UNAVAILABLE", "DATA_LOSS",
        "UNAUTHENTICATED"};
    // The array is indexed by code value, so its order must follow grpc::StatusCode; 14 gives
    // "UNAVAILABLE", while -1 or 17 give "UNKNOWN".
    return code >= 0 && code < int(names.size()) ? names[size_t(code)] : "UNKNOWN";
}

ApiError ApiError::from(const grpc::Status& status)
{
    const int code = int(status.error_code());
    QString message = qs(status.error_message());
    if (message.isEmpty())
        message = statusName(code);
    // This runs after the fallback, so an empty message with code 14 becomes "Cannot reach the
    // server (UNAVAILABLE).".
    if (code == grpc::StatusCode::UNAVAILABLE)
        message = "Cannot reach the server (" + message + ").";
    return ApiError(code, message);
}

ApiError ApiError::from(const std::exception& failure)
{
    // An ApiError passed as a std::exception keeps its own code instead of becoming UNKNOWN.
    if (auto* apiError = dynamic_cast<const ApiError*>(&failure))
        return *apiError;
    return ApiError(grpc::StatusCode::UNKNOWN, QString::fromUtf8(failure.what()));
}

ApiError ApiError::from(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return from(e);
    } catch (...) {
        // Anything not derived from std::exception has no what() text, so a fixed message is used.
        return ApiError(grpc::StatusCode::UNKNOWN, "Unexpected failure");
    }
}

} // namespace quillane
