#include "console/Startup.h"

#include "console/api/GrpcConsoleApi.h"
#include "update/Updater.h"

#include <QCoreApplication>

#include <QPointer>

namespace quillane {

void installProductUpdater(QObject*)
{
    // The updater lives as long as the process, not as long as a view.
    Updater::install({}, QCoreApplication::instance());
}

QCoro::Task<SessionController*> startSession(QObject* owner, KeychainPlugin* keychain, StartupSettings settings)
{
    QPointer<QObject> guard(owner);

    // First of all, before anything can talk to a server.
    if (settings.installUpdater)
        settings.installUpdater(owner);

    // Read once, before anything talks to a server; kept for the whole run.
    // Its certificates are decoded when the first connection is made, not
    // before the first frame.
    const QByteArray ca = readPilotCa(settings.caPath);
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
