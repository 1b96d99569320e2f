/*
 * Implements the identity calls over gRPC. Each call sets the transport's deadline in its options
 * and takes the renewing channel's current connection. It then awaits a shared unary helper, which
 * throws IdentityStatusError for any non-OK status and otherwise returns the reply.
 */
#include "identity/IdentityTransport.h"

#include "rpc/RpcCall.h"

namespace quillane {

IdentityStatusError::IdentityStatusError(int code, QString message)
    : std::runtime_error("identity call failed with status " + std::to_string(code))
    , m_code(code)
    , m_message(std::move(message))
{
}

GrpcIdentityTransport::GrpcIdentityTransport(std::function<std::shared_ptr<grpc::Channel>()> makeChannel,
                                             std::chrono::milliseconds deadline)
    : m_channel(std::move(makeChannel))
    , m_deadline(deadline)
{
    // The channel is made at the first call: making it starts the library's
    // threads, which start-up does not need.
}

namespace {

template <class Request, class Reply>
QCoro::Task<Reply> unary(std::shared_ptr<grpc::Channel> channel, rpc::Unary<Request, Reply> method,
                         Request request, rpc::CallOptions options)
{
    rpc::Outcome<Reply> outcome = co_await rpc::call(std::move(channel), method, request, std::move(options));
    // Every non-OK status becomes an exception here, which is how IdentitySignIn tells refusals
    // apart from replies.
    if (!outcome.status.ok())
        throw IdentityStatusError(int(outcome.status.error_code()),
                                  qs(outcome.status.error_message()));
    co_return std::move(outcome.reply);
}

} // namespace

QCoro::Task<iv1::LoginResponse> GrpcIdentityTransport::login(QString username, QString password, QString totp)
{
    iv1::LoginRequest request;
    request.set_username(utf8(username));
    request.set_password(utf8(password));
    request.set_totp(utf8(totp));
    rpc::CallOptions options;
    options.timeout = m_deadline;
    return unary(m_channel.current(), rpc::identity::login, std::move(request), std::move(options));
}

QCoro::Task<> GrpcIdentityTransport::logout(QString token)
{
    // An unusable token ends the call at once: nothing is sent and no error is raised.
    if (!rpc::isUsableToken(token))
        co_return;
    rpc::CallOptions options;
    options.timeout = m_deadline;
    // The token travels only as a bearer credential in the call metadata; the logout request
    // itself is empty.
    rpc::addBearer(options, token);
    co_await unary(m_channel.current(), rpc::identity::logout, iv1::LogoutRequest(), std::move(options));
}

} // namespace quillane
