#pragma once
// The four steps of installing a release, as the updater drives them. The
// real steps are the installer's; tests put their own in their place.

#include "update/AppEntry.h"
#include "update/Installer.h"
#include "update/Release.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace quillane {

class InstallSteps {
public:
    // Hears (bytes received, announced size) after every chunk written.
    using Progress = std::function<void(qint64 received, qint64 total)>;

    virtual ~InstallSteps() = default;

    // Downloads the release's archive and returns the checked file.
    virtual QCoro::Task<QString> download(Release release, Progress onProgress) = 0;
    // Unpacks the archive and returns the one application directory in it.
    virtual QCoro::Task<QString> unpack(QString archive) = 0;
    // Completes when the unpacked application is this application at the
    // release's build, with a valid signature.
    virtual QCoro::Task<> check(QString app, AppEntry entry, Release release) = 0;
    // Starts the helper that swaps `currentApp` for `newApp` once this
    // process has ended; completes when it has been started.
    virtual QCoro::Task<> handOff(QString currentApp, QString newApp) = 0;
};

// Makes the steps for one installation into the given update directory.
using InstallStepsFactory = std::function<std::unique_ptr<InstallSteps>(const QString& updateDirectory)>;

// The installer of this program, with the given settings.
InstallStepsFactory realInstallSteps(InstallerSettings settings = {});

} // namespace quillane
