// Turning failures into the one error the screens show.

#include "rpc/ApiError.h"

#include <grpcpp/support/status.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillane {
namespace {

// One table row: a raw gRPC status number, the status text, and the message ApiError::from must
// produce for it.
struct StatusCase {
    int code;
    const char* message;
    const char* expected;
};

TEST(ApiErrorFrom, StatusGivesCodeAndMessageOrTheCodeName)
{
    // With empty text the message is the code's name, except 14, which is wrapped in the
    // reachability sentence. Non-empty text replaces the name, and for 14 it is wrapped in the
    // same way.
    const StatusCase cases[] = {
        {1, "", "CANCELLED"},
        {2, "", "UNKNOWN"},
        {3, "", "INVALID_ARGUMENT"},
        {4, "", "DEADLINE_EXCEEDED"},
        {5, "", "NOT_FOUND"},
        {6, "", "ALREADY_EXISTS"},
        {7, "", "PERMISSION_DENIED"},
        {8, "", "RESOURCE_EXHAUSTED"},
        {9, "", "FAILED_PRECONDITION"},
        {10, "", "ABORTED"},
        {11, "", "OUT_OF_RANGE"},
        {12, "", "UNIMPLEMENTED"},
        {13, "", "INTERNAL"},
        {14, "", "Cannot reach the server (UNAVAILABLE)."},
        {15, "", "DATA_LOSS"},
        {16, "", "UNAUTHENTICATED"},
        // 17 lies outside the named codes but inside the enumeration's
        // range; a larger number would be undefined behaviour to build.
        {17, "", "UNKNOWN"},
        {7, "You may not do that.", "You may not do that."},
        {14, "Error connecting: refused", "Cannot reach the server (Error connecting: refused)."},
        {16, "Session expired", "Session expired"},
    };
    for (const StatusCase& c : cases) {
        // grpc::StatusCode(c.code) casts the plain number, so 17 reaches ApiError::from as an
        // unnamed enumerator.
        const ApiError error = ApiError::from(grpc::Status(grpc::StatusCode(c.code), c.message));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), QString(c.expected)) << "code " << c.code;
    }
}

TEST(ApiErrorFrom, TheStatusTextIsConvertedExactly)
{
    // The status text is a UTF-8 U+FEFF followed by "No."; the leading mark must survive as a
    // character rather than be dropped.
    const ApiError error = ApiError::from(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "\xEF\xBB\xBFNo."));
    EXPECT_EQ(error.message(), QString(QChar(0xFEFF)) + QStringLiteral("No."));
}

TEST(ApiErrorFrom, OtherFailuresAreCodeTwoWithTheirOwnText)
{
    // A thrown ApiError comes back with its own code and text unchanged.
    const ApiError original(grpc::StatusCode::ABORTED, "Changed by someone else");
    EXPECT_EQ(ApiError::from(std::make_exception_ptr(original)).message(), "Changed by someone else");
    EXPECT_EQ(ApiError::from(std::make_exception_ptr(original)).code(), grpc::StatusCode::ABORTED);

    // A std::runtime_error becomes UNKNOWN with its what() text as the message.
    const ApiError other = ApiError::from(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_EQ(other.code(), grpc::StatusCode::UNKNOWN);
    EXPECT_EQ(other.message(), "disk full");

    // A thrown value of no exception type still yields UNKNOWN and some non-empty message; the
    // wording is not pinned.
    const ApiError strange = ApiError::from(std::make_exception_ptr(42));
    EXPECT_EQ(strange.code(), grpc::StatusCode::UNKNOWN);
    EXPECT_FALSE(strange.message().isEmpty());
}

TEST(ApiError, DerivedTests)
{
    // Needs UNAUTHENTICATED plus the phrase "second factor" in any letter case. The same words
    // under PERMISSION_DENIED do not count.
    EXPECT_TRUE(ApiError(grpc::StatusCode::UNAUTHENTICATED, "A SECOND FACTOR is required").isSecondFactorRequired());
    EXPECT_TRUE(ApiError(grpc::StatusCode::UNAUTHENTICATED, "enter your second factor").isSecondFactorRequired());
    EXPECT_FALSE(ApiError(grpc::StatusCode::UNAUTHENTICATED, "wrong password").isSecondFactorRequired());
    EXPECT_FALSE(ApiError(grpc::StatusCode::PERMISSION_DENIED, "second factor").isSecondFactorRequired());
    // Of these two codes only ABORTED counts as a conflict.
    EXPECT_TRUE(ApiError(grpc::StatusCode::ABORTED, "").isConflict());
    EXPECT_FALSE(ApiError(grpc::StatusCode::FAILED_PRECONDITION, "").isConflict());
}

} // namespace
} // namespace quillane
