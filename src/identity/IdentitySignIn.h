#pragma once
// Sign-in at the identity service: every possible answer is classified
// into one of the four outcomes; nothing is thrown.

#include "identity/IdentityResult.h"
#include "identity/IdentityTransport.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>

namespace quillane {

struct Endpoint;

class IdentitySignIn {
public:
    explicit IdentitySignIn(std::shared_ptr<IdentityTransport> transport);

    // The product's client: the identity connection that trusts only
    // `caCertificate`, to the built-in identity endpoint unless given.
    // Its connection is made at the first call; with an unusable certificate
    // authority (see checkPilotCa) none is made and every sign-in ends as
    // unavailable.
    static std::unique_ptr<IdentitySignIn> grpc(const QByteArray& caCertificate);
    static std::unique_ptr<IdentitySignIn> grpc(const QByteArray& caCertificate, const Endpoint& endpoint);

    // The user name and code come trimmed, the password as typed; the code
    // may be empty. Never fails.
    QCoro::Task<IdentityResult> login(QString username, QString password, QString totp);
    // Revokes `token`; completes once the service has answered or failed.
    // Every failure is swallowed.
    QCoro::Task<> logout(QString token);

    // The outcome of a refused sign-in with `code` and `message`.
    static IdentityRefused refusal(int code, const QString& message);

private:
    std::shared_ptr<IdentityTransport> m_transport;
};

} // namespace quillane
