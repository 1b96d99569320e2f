#include "console/api/GrpcConsoleApiCore.h"
#include "core/Async.h"

namespace quillane {

using namespace apicore;

namespace {

QCoro::Task<cv1::LoginResponse> checkedLogin(QCoro::Task<cv1::LoginResponse> task)
{
    cv1::LoginResponse reply = co_await std::move(task);
    // The token goes into the metadata of every later call.
    if (!rpc::isUsableToken(qs(reply.token())))
        throw ApiError(int(grpc::StatusCode::INTERNAL), GrpcConsoleApi::unusableTokenText);
    co_return reply;
}

QCoro::Task<QByteArray> fetchAsset(std::shared_ptr<Core> core, cv1::GetAssetRequest request)
{
    const std::chrono::milliseconds timeout = core->options.assetTimeout;
    return guarded<QByteArray>(std::move(core), timeout, [request = std::move(request)](
                                                             std::shared_ptr<grpc::Channel> channel,
                                                             rpc::CallOptions options) {
        // Counted before each append: a server that never stops sending
        // must not grow the buffer until an allocation fails.
        std::function<grpc::Status(QByteArray&, cv1::GetAssetResponse&&)> append =
            [](QByteArray& bytes, cv1::GetAssetResponse&& part) {
                if (part.content_case() != cv1::GetAssetResponse::kChunk)
                    return grpc::Status::OK;
                if (qsizetype(part.chunk().size()) > GrpcConsoleApi::maxAssetBytes - bytes.size())
                    return grpc::Status(grpc::StatusCode::INTERNAL, GrpcConsoleApi::assetTooLargeText);
                bytes.append(part.chunk().data(), qsizetype(part.chunk().size()));
                return grpc::Status::OK;
            };
        return rpc::collect(std::move(channel), methods::getAsset, request, std::move(options), std::move(append));
    });
}

QCoro::Task<cv1::UploadLogoResponse> sendLogo(std::shared_ptr<Core> core, std::vector<cv1::UploadLogoRequest> parts)
{
    const std::chrono::milliseconds timeout = core->options.assetTimeout;
    return guarded<cv1::UploadLogoResponse>(
        std::move(core), timeout,
        [parts = std::move(parts)](std::shared_ptr<grpc::Channel> channel, rpc::CallOptions options) {
            return rpc::call(std::move(channel), methods::uploadLogo, parts, std::move(options));
        });
}

// --- the change stream -----------------------------------------------------------

void postToMain(std::function<void()> action)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(action), Qt::QueuedConnection);
}

void deliverEnd(const std::shared_ptr<WatchState>& state, const grpc::Status& status)
{
    state->ticket.reset();
    if (std::exchange(state->cancelled, true))
        return;
    std::optional<ApiError> failure;
    if (!status.ok())
        failure = ApiError::from(status);
    if (state->handlers.onEnd)
        state->handlers.onEnd(failure);
}

// Starts the change stream on channelForCall's channel, unless the
// subscription was cancelled meanwhile. Fails nothing: it is not awaited.
QCoro::Task<> openStream(std::shared_ptr<Core> core, std::shared_ptr<WatchState> state, rpc::StreamHandlers stream)
{
    std::shared_ptr<grpc::Channel> channel;
    try {
        channel = co_await channelForCall(core, core->options.timings.connectTimeout);
    } catch (...) {
        // The client closed meanwhile (and cancelled the stream).
        deliverEnd(state, grpc::Status(grpc::StatusCode::UNAVAILABLE, GrpcConsoleApi::closedText));
        co_return;
    }
    if (state->cancelled) {
        state->ticket.reset();
        co_return;
    }
    std::vector<grpc::ByteBuffer> request;
    request.push_back(rpc::encode(cv1::WatchRequest()));
    state->call = rpc::startStream(channel, methods::watch.path, std::move(request), core->callOptions(std::nullopt),
                                   std::move(stream));
}

class Subscription final : public WatchSubscription {
public:
    explicit Subscription(std::shared_ptr<WatchState> state) : m_state(std::move(state)) {}
    ~Subscription() override { cancel(); }

    void cancel() override { cancelStream(m_state); }

private:
    std::shared_ptr<WatchState> m_state;
};

} // namespace

// A call queued on a channel whose connection attempt is under way fails
// with that attempt when it fails (calls do not wait for a ready
// connection), though the attempt began before the call: during an outage,
// say, while the server has come back since. So a call that finds an attempt
// under way waits until it has ended, and then starts on the channel as it is
// then: on the connection that attempt made, or, when it failed, on a fresh
// channel (current() replaces a failed one) whose own attempt begins with the
// call. The request reaches the library only then: it is handed over once,
// and no call is ever sent again.
QCoro::Task<std::shared_ptr<grpc::Channel>> apicore::channelForCall(std::shared_ptr<Core> core,
                                                                    std::chrono::milliseconds limit)
{
    std::shared_ptr<grpc::Channel> channel = core->channel.current();
    if (channel->GetState(false) != GRPC_CHANNEL_CONNECTING)
        co_return channel;
    const auto deadline = std::chrono::system_clock::now() + limit;
    co_await rpc::stateChange(channel, GRPC_CHANNEL_CONNECTING, deadline);
    if (core->closed)
        throw Core::closedError();
    co_return core->channel.current();
}

// --- construction and session -------------------------------------------------------

GrpcConsoleApi::GrpcConsoleApi(QByteArray caCertificate, Endpoint endpoint, std::function<void()> onExpired,
                               Options options)
{
    if (caCertificate.trimmed().isEmpty())
        throw PilotCaError("The certificate authority of the servers is empty.");
    m_core = std::make_shared<Core>(std::move(caCertificate), std::move(endpoint), std::move(onExpired), options);
}

GrpcConsoleApi::GrpcConsoleApi(QByteArray caCertificate, Endpoint endpoint, std::function<void()> onExpired)
    : GrpcConsoleApi(std::move(caCertificate), std::move(endpoint), std::move(onExpired), Options())
{
}

GrpcConsoleApi::~GrpcConsoleApi()
{
    m_core->shutDown();
}

void GrpcConsoleApi::setToken(QString token)
{
    m_core->token = rpc::isUsableToken(token) ? token : QString();
}

QString GrpcConsoleApi::token() const
{
    return m_core->token;
}

void GrpcConsoleApi::setOnCallSucceeded(std::function<void()> listener)
{
    m_core->onCallSucceeded = std::move(listener);
}

QCoro::Task<cv1::LoginResponse> GrpcConsoleApi::login(QString username, QString password, QString totp)
{
    cv1::LoginRequest request;
    request.set_username(utf8(username));
    request.set_password(utf8(password));
    request.set_totp(utf8(totp));
    return checkedLogin(unary(m_core, methods::login, std::move(request), true));
}

QCoro::Task<> GrpcConsoleApi::logout()
{
    return discarded(unary(m_core, methods::logout, cv1::LogoutRequest()));
}

QCoro::Task<cv1::User> GrpcConsoleApi::whoAmI()
{
    return mapped(unary(m_core, methods::whoAmI, cv1::WhoAmIRequest()),
                  [](cv1::WhoAmIResponse reply) { return std::move(*reply.mutable_user()); });
}

QCoro::Task<> GrpcConsoleApi::changePassword(QString oldPassword, QString newPassword)
{
    cv1::ChangePasswordRequest request;
    request.set_old_password(utf8(oldPassword));
    request.set_new_password(utf8(newPassword));
    return discarded(unary(m_core, methods::changePassword, std::move(request)));
}

QCoro::Task<QByteArray> GrpcConsoleApi::getAsset(QString assetId)
{
    cv1::GetAssetRequest request;
    request.set_asset_id(utf8(assetId));
    return fetchAsset(m_core, std::move(request));
}

std::unique_ptr<WatchSubscription> GrpcConsoleApi::watch(WatchHandlers handlers)
{
    auto state = std::make_shared<WatchState>();
    state->handlers = std::move(handlers);
    state->ticket = std::make_shared<CallTicket>(m_core);
    if (m_core->closed) {
        postToMain([state] { deliverEnd(state, grpc::Status(grpc::StatusCode::UNAVAILABLE, closedText)); });
        return std::make_unique<Subscription>(state);
    }

    rpc::StreamHandlers stream;
    // Decoded on the library's thread, delivered on the main thread unless
    // the subscription was cancelled in between.
    stream.onMessage = [state](grpc::ByteBuffer& bytes) {
        auto event = std::make_shared<cv1::ChangeEvent>();
        if (!rpc::decodeInto(bytes, *event))
            return rpc::unreadableReply();
        postToMain([state, event] {
            if (!state->cancelled && state->handlers.onEvent)
                state->handlers.onEvent(*event);
        });
        return grpc::Status::OK;
    };
    stream.onDone = [state](grpc::Status status, int) -> std::function<void()> {
        return [state, status] { deliverEnd(state, status); };
    };
    detach(openStream(m_core, state, std::move(stream)));
    std::erase_if(m_core->openStreams, [](const auto& stream) { return stream.expired(); });
    m_core->openStreams.push_back(state);
    return std::make_unique<Subscription>(state);
}

QCoro::Task<> GrpcConsoleApi::close()
{
    std::shared_ptr<Core> core = m_core;
    core->shutDown();
    while (core->running > 0) {
        auto idle = std::make_shared<rpc::Handoff<bool>>();
        core->idleWaiters.push_back(idle);
        co_await idle->wait();
    }
}


QCoro::Task<cv1::UploadLogoResponse> GrpcConsoleApi::uploadLogo(cv1::UploadLogoHeader header, QByteArray bytes)
{
    std::vector<cv1::UploadLogoRequest> parts(1);
    *parts.front().mutable_header() = std::move(header);
    for (qsizetype offset = 0; offset < bytes.size(); offset += uploadChunkBytes) {
        const qsizetype length = std::min(uploadChunkBytes, bytes.size() - offset);
        parts.emplace_back().set_chunk(bytes.constData() + offset, size_t(length));
    }
    return sendLogo(m_core, std::move(parts));
}


} // namespace quillane
