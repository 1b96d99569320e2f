#pragma once
// The identity service of the tests, without a network: each sign-in is
// answered by `onLogin` (return a reply, or throw IdentityStatusError for a
// status, anything else for a failure without one) on a later turn of the
// event loop. Sign-ins and sign-outs are recorded. Lives behind a shared
// pointer, so calls still running never outlive what they record into.

#include "identity/IdentityTransport.h"

#include <functional>
#include <vector>

namespace quillane::test {

class FakeIdentityTransport final : public IdentityTransport {
public:
    struct Login {
        QString username;
        QString password;
        QString totp;
    };

    // Default: the service cannot be reached (status 14).
    std::function<iv1::LoginResponse(const Login&)> onLogin;
    // Set: every sign-out fails; `logoutFailsAtOnce` makes it throw before
    // returning a task.
    bool logoutFails = false;
    bool logoutFailsAtOnce = false;

    std::vector<Login> logins;
    std::vector<QString> logouts; // the tokens, in order

    QCoro::Task<iv1::LoginResponse> login(QString username, QString password, QString totp) override;
    QCoro::Task<> logout(QString token) override;

    // A reply that signs the user in with `token`.
    static iv1::LoginResponse signedIn(const QString& token, qint64 idleTimeoutSeconds = 900);
};

} // namespace quillane::test
