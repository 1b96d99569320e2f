#pragma once
// The session's concrete client: the 32 store operations plus the session
// operations that only the session controller, the workspace, the watcher
// and two screens call. GrpcConsoleApi implements it; tests use fakes.

#include "console/api/ConsoleApi.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

// A running change stream. After cancel() nothing more is delivered, not
// even events already on their way; destroying the subscription cancels it.
class WatchSubscription {
public:
    virtual ~WatchSubscription() = default;
    virtual void cancel() = 0;
};

struct WatchHandlers {
    std::function<void(const cv1::ChangeEvent&)> onEvent;
    // Called once when the stream ends on its own: nullopt when the server
    // closed it cleanly, else the failure (already mapped by ApiError::from).
    std::function<void(std::optional<ApiError>)> onEnd;
};

class ConsoleClient : public ConsoleApi {
public:
    // The bearer token for every later call; empty means none.
    virtual void setToken(QString token) = 0;
    virtual QString token() const = 0;
    // Runs on the main thread each time a call succeeds (before its caller
    // resumes): the server is reachable. The change stream is not a call.
    // One listener; an empty function removes it.
    virtual void setOnCallSucceeded(std::function<void()> listener) = 0;

    virtual QCoro::Task<cv1::LoginResponse> login(QString username, QString password, QString totp) = 0;
    virtual QCoro::Task<> logout() = 0;
    virtual QCoro::Task<cv1::User> whoAmI() = 0;
    virtual QCoro::Task<> changePassword(QString oldPassword, QString newPassword) = 0;
    virtual QCoro::Task<QByteArray> getAsset(QString assetId) = 0;
    virtual std::unique_ptr<WatchSubscription> watch(WatchHandlers handlers) = 0;
    // Completes when the connection has shut down; later calls fail at once.
    virtual QCoro::Task<> close() = 0;
};

} // namespace quillane
