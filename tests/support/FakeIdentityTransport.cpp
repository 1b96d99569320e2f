/*
 * Plays the identity service: each sign-in and sign-out is recorded before its answer, and replies
 * come after a zero sleep.
 */
#include "support/FakeIdentityTransport.h"

#include "core/Async.h"

#include <stdexcept>

namespace quillane::test {

QCoro::Task<iv1::LoginResponse> FakeIdentityTransport::login(QString username, QString password, QString totp)
{
    // Built once, so the recorded entry and the answer see the same values.
    const Login request{username, password, totp};
    logins.push_back(request);
    // Copied before the suspension, so replacing onLogin while this call waits does not change its
    // answer.
    auto answer = onLogin ? onLogin : [](const Login&) -> iv1::LoginResponse {
        throw IdentityStatusError(14, QStringLiteral("connection refused"));
    };
    co_await sleepFor(0);
    co_return answer(request);
}

namespace {

QCoro::Task<> answerLogout(bool fails)
{
    co_await sleepFor(0);
    if (fails)
        throw IdentityStatusError(14, QStringLiteral("connection refused"));
}

} // namespace

QCoro::Task<> FakeIdentityTransport::logout(QString token)
{
    // Not a coroutine: a failure to start the call is thrown right here.
    if (logoutFailsAtOnce)
        throw std::runtime_error("sign-out could not be started");
    // Recorded before the task runs, so a sign-out that later fails still appears in logouts.
    logouts.push_back(token);
    return answerLogout(logoutFails);
}

iv1::LoginResponse FakeIdentityTransport::signedIn(const QString& token, qint64 idleTimeoutSeconds)
{
    iv1::LoginResponse reply;
    reply.set_token(utf8(token));
    reply.set_idle_timeout_seconds(idleTimeoutSeconds);
    return reply;
}

} // namespace quillane::test
