#include "console/state/Startup.h"

#include "console/api/GrpcConsoleApi.h"

#include <QPointer>

namespace quillane {

QCoro::Task<SessionController*> startSession(QObject* owner, KeychainPlugin* keychain, StartupSettings settings)
{
    QPointer<QObject> guard(owner);

    // >>> Self-updater seam: install the updater here and start its silent
    // launch check (not awaited). The updater is not part of this build yet.

    // Read once, before anything talks to a server; kept for the whole run.
    const QByteArray ca = co_await loadPilotCa(settings.caPath);
    if (!guard)
        co_return nullptr;

    std::shared_ptr<IdentitySignIn> identity = IdentitySignIn::grpc(ca, settings.identityEndpoint);
    auto store = std::make_shared<KeychainSessionStore>(std::make_shared<SecureStore>(keychain));
    SessionController::ApiFactory apiFactory = [ca](const Endpoint& endpoint, std::function<void()> onExpired) {
        return std::make_unique<GrpcConsoleApi>(ca, endpoint, std::move(onExpired));
    };
    co_return new SessionController(std::move(apiFactory), std::move(identity), std::move(store),
                                    std::move(settings.session), owner);
}

} // namespace quillane
