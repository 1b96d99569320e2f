#pragma once
// The console's start-up: the long-lived objects of a run, made in order.

#include "console/state/SessionController.h"
#include "host_api/PluginRegistry.h"
#include "rpc/Connections.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace quillane {

void installProductUpdater(QObject* owner);

struct StartupSettings {
    QString caPath = pilotCaPath();
    Endpoint identityEndpoint = quillane::identityEndpoint();
    SessionOptions session = SessionOptions::product();
    // Installs the process's one updater and starts its silent launch check;
    // tests that must not reach an update store leave it empty.
    std::function<void(QObject* owner)> installUpdater = installProductUpdater;
};

// Reads the pinned certificate authority, builds the identity sign-in
// client on it, the saved-session store on `keychain` and the session
// controller (a child of `owner`) whose clients trust that same authority.
// Fails with PilotCaError when the certificate authority cannot be read or
// is empty; a connection checks its certificates before it is made (the
// caller may check them sooner with loadPilotCa). Yields null when `owner`
// went away meanwhile. The caller shows the application root, which
// restores the saved session.
//
// No default for `settings`: the compiler in use destroys a braced default
// argument of a coroutine twice when the call sits in a co_await.
QCoro::Task<SessionController*> startSession(QObject* owner, KeychainPlugin* keychain, StartupSettings settings);

} // namespace quillane
