#pragma once
// The calls of the identity service: sign-in, and sign-out of a token.

#include "rpc/Connections.h"
#include "wire/Wire.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace quillane {

// A call that ended with a gRPC status other than OK.
class IdentityStatusError : public std::runtime_error {
public:
    IdentityStatusError(int code, QString message);

    int code() const { return m_code; }
    // As the status carried it; may be empty.
    const QString& message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

class IdentityTransport {
public:
    virtual ~IdentityTransport() = default;

    // Fails with IdentityStatusError when the service answers with an error
    // status; anything else it throws counts as a failure without a status.
    virtual QCoro::Task<iv1::LoginResponse> login(QString username, QString password, QString totp) = 0;
    virtual QCoro::Task<> logout(QString token) = 0;
};

// The identity service over one connection at a time, made by `makeChannel`
// and renewed as RenewingChannel does (after its lifetime, or when its
// connection attempts failed). Each call is independent; overlapping calls do
// not interfere.
class GrpcIdentityTransport final : public IdentityTransport {
public:
    static constexpr std::chrono::milliseconds defaultDeadline{20'000};

    explicit GrpcIdentityTransport(std::function<std::shared_ptr<grpc::Channel>()> makeChannel,
                                   std::chrono::milliseconds deadline = defaultDeadline);

    QCoro::Task<iv1::LoginResponse> login(QString username, QString password, QString totp) override;
    // A token that is not printable ASCII cannot travel in call metadata;
    // it counts as none and nothing is sent.
    QCoro::Task<> logout(QString token) override;

private:
    RenewingChannel m_channel;
    std::chrono::milliseconds m_deadline;
};

} // namespace quillane
