#pragma once
// Turns an offered release into a replaced application: downloads and
// checks the archive, unpacks it, checks the unpacked application and hands
// the swap to the helper script, which runs after the console has quit.

#include "update/AppEntry.h"
#include "update/HelperScript.h"
#include "update/HttpsGetter.h"
#include "update/Release.h"
#include "update/ToolPaths.h"
#include "update/UpdateDirectory.h"
#include "update/UpdateException.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace quillane {

// The bundle path (".../Name.app") that contains the executable at
// `executablePath`: the last component ending in ".app", which must be
// followed by "Contents" and at least one more component. None otherwise.
std::optional<QString> appPathFromExecutable(const QString& executablePath);

// Why the application at `appPath` cannot replace itself, or none. Runs a
// small synchronous write test in the folder that holds the bundle each
// time it is asked.
std::optional<QString> installLocationProblem(const std::optional<QString>& appPath);

struct InstallerSettings {
    // The tools that unpack, read, check, copy and open applications.
    ToolPaths tools = ToolPaths::forThisProcess();
    // The archive download: connect 15 s, response head 30 s, 60 s between
    // chunks of the body.
    HttpsTimeouts archiveTimeouts{std::chrono::seconds(15), std::chrono::seconds(30),
                                  std::chrono::seconds(60)};
    // Roots to trust for the download instead of the platform's ordinary
    // root store (tests only).
    HttpsGetter::TrustedRoots trustedRoots;
    // The process the helper script waits for; this process when unset.
    std::optional<qint64> processId;
    HelperWait helperWait;
};

class Installer {
public:
    // Hears (bytes received, announced size) as the archive arrives; at most
    // once per whole percent, and always for the last chunk.
    using Progress = std::function<void(qint64 received, qint64 size)>;

    explicit Installer(QString updateDirectory = updateDirFor(), InstallerSettings settings = {});

    const QString& updateDirectory() const { return m_updateDirectory; }
    const InstallerSettings& settings() const { return m_settings; }

    // Downloads the release's archive to "<app id>-<build>.zip" in the
    // update directory and checks its size and SHA-256 digest. Gives the
    // archive's path. Fails with UpdateException; failures of the file
    // system are other exceptions.
    QCoro::Task<QString> download(Release release, Progress onProgress = {});

    // Unpacks the archive into the (emptied) staging folder and gives the
    // path of the one application in it.
    QCoro::Task<QString> unpack(QString archivePath);

    // Checks the unpacked application's bundle identifier, build and code
    // signature against this application, the manifest entry and the
    // release. Completes when every check passed.
    QCoro::Task<> check(QString appDir, AppEntry entry, Release release);

    // Writes the helper script and starts it, detached, to swap
    // `currentAppPath` for `newAppDir` once this process has ended.
    // Completes once the script has been started.
    QCoro::Task<> handOff(QString currentAppPath, QString newAppDir);

    // The paths in the update directory.
    QString archivePathFor(qint64 build) const;
    QString stagingPath() const;
    QString previousPath() const;
    QString helperScriptPath() const;
    QString helperLogPath() const;

private:
    QString m_updateDirectory;
    InstallerSettings m_settings;
};

} // namespace quillane
