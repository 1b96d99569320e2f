/*
 * Signs in and revokes tokens at the identity service through an IdentityTransport, and turns
 * every reply or failure into one IdentityResult. The public methods hand their work to free
 * coroutines, which each keep their own shared pointer to the transport. signIn classifies
 * failures, using refusal for error statuses. The grpc factories build a transport whose channel
 * is made only when first needed, from the certificate and endpoint they capture.
 */
#include "identity/IdentitySignIn.h"

#include "rpc/ApiError.h"
#include "rpc/Connections.h"

namespace quillane {

namespace {

// Coroutines below hold the transport themselves, so that they never reach
// back into an IdentitySignIn that may be gone by the time they resume.

QCoro::Task<> revoke(std::shared_ptr<IdentityTransport> transport, QString token)
{
    try {
        co_await transport->logout(std::move(token));
    } catch (...) {
        // A token that cannot be revoked is simply abandoned.
    }
}

QCoro::Task<IdentityResult> signIn(std::shared_ptr<IdentityTransport> transport, QString username,
                                   QString password, QString totp)
{
    iv1::LoginResponse reply;
    try {
        reply = co_await transport->login(std::move(username), std::move(password), std::move(totp));
    } catch (const IdentityStatusError& error) {
        // Status-carrying failures split in two. Unavailable and deadline exceeded become
        // IdentityUnavailable; any other status becomes a refusal. An exception without a status
        // also becomes IdentityUnavailable, so login never throws.
        if (error.code() == grpc::StatusCode::UNAVAILABLE || error.code() == grpc::StatusCode::DEADLINE_EXCEEDED)
            co_return IdentityUnavailable{};
        co_return IdentitySignIn::refusal(error.code(), error.message());
    } catch (...) {
        co_return IdentityUnavailable{};
    }
    // Revocation is awaited before reporting the restriction. revoke swallows its own failures, so
    // this path cannot throw either.
    if (reply.must_change_password() || reply.needs_enrolment()) {
        // The token is of no use to the console: give it back at once.
        co_await revoke(transport, qs(reply.token()));
        co_return IdentityRestricted{};
    }
    co_return IdentityOk{qs(reply.token()), std::chrono::seconds(reply.idle_timeout_seconds())};
}

} // namespace

IdentitySignIn::IdentitySignIn(std::shared_ptr<IdentityTransport> transport)
    : m_transport(std::move(transport))
{
}

std::unique_ptr<IdentitySignIn> IdentitySignIn::grpc(const QByteArray& caCertificate)
{
    return grpc(caCertificate, identityEndpoint());
}

std::unique_ptr<IdentitySignIn> IdentitySignIn::grpc(const QByteArray& caCertificate, const Endpoint& endpoint)
{
    // The lambda holds copies of the certificate and endpoint, so the channel can be made at the
    // first call, after the caller's values are gone.
    auto makeChannel = [caCertificate, endpoint] { return createIdentityChannel(caCertificate, endpoint); };
    return std::make_unique<IdentitySignIn>(std::make_shared<GrpcIdentityTransport>(std::move(makeChannel)));
}

QCoro::Task<IdentityResult> IdentitySignIn::login(QString username, QString password, QString totp)
{
    // The task gets its own reference to the transport, so it keeps working if this IdentitySignIn
    // is destroyed while the call is pending.
    return signIn(m_transport, std::move(username), std::move(password), std::move(totp));
}

QCoro::Task<> IdentitySignIn::logout(QString token)
{
    return revoke(m_transport, std::move(token));
}

IdentityRefused IdentitySignIn::refusal(int code, const QString& message)
{
    IdentityRefused refused;
    // An empty status message is replaced by the code's name, so the refusal always carries some
    // text.
    refused.message = message.isEmpty() ? ApiError::statusName(code) : message;
    // The message is lowercased before matching. For example, status 16 with "Second Factor
    // required" sets the flag, while status 16 without that phrase does not.
    refused.secondFactorRequired = code == grpc::StatusCode::UNAUTHENTICATED && message.toLower().contains("second factor");
    refused.consoleFallback = code == grpc::StatusCode::NOT_FOUND || code == grpc::StatusCode::UNIMPLEMENTED;
    return refused;
}

} // namespace quillane
