#include "update/Installer.h"

#include "core/AppIdentity.h"
#include "update/DownloadProgress.h"
#include "update/FileDigest.h"
#include "update/InstallerTexts.h"
#include "update/ToolRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>

#include <stdexcept>
#include <utility>

namespace quillane {

namespace texts = installer_texts;

namespace {

// The command lines are built by plain functions: GCC 12 rejects braced
// lists of QStringLiteral inside a co_await expression.
QStringList unpackArguments(const QString& archive, const QString& staging)
{
    return {QStringLiteral("-x"), QStringLiteral("-k"), archive, staging};
}

QStringList quarantineArguments(const QString& path)
{
    return {QStringLiteral("-dr"), QStringLiteral("com.apple.quarantine"), path};
}

QStringList plistArguments(const QString& appDir, const QString& key)
{
    return {QStringLiteral("-extract"), key, QStringLiteral("raw"), QStringLiteral("-o"), QStringLiteral("-"),
            appDir + QStringLiteral("/Contents/Info.plist")};
}

QStringList signatureArguments(const QString& appDir)
{
    return {QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), appDir};
}

QStringList chmodArguments(const QString& path)
{
    return {QStringLiteral("700"), path};
}

// The application folders directly in `staging`. A link named like an
// application is not one: only real folders count.
QStringList appsIn(const QString& staging)
{
    QStringList apps;
    const QFileInfoList entries =
        QDir(staging).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().endsWith(QLatin1String(".app")))
            apps.append(entry.absoluteFilePath());
    }
    return apps;
}

[[noreturn]] void failFileSystem(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

void makePath(const QString& path)
{
    if (!QDir().mkpath(path))
        failFileSystem(QStringLiteral("Cannot create the folder %1.").arg(path));
}

// Removes a file (or link) when one is there.
void removeFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (!QFile::remove(path))
        failFileSystem(QStringLiteral("Cannot delete %1.").arg(path));
}

// Removes whatever is at `path`, a folder with everything in it included.
// A link is removed itself, never followed.
void removeAll(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        if (!QDir(path).removeRecursively())
            failFileSystem(QStringLiteral("Cannot delete %1.").arg(path));
        return;
    }
    removeFile(path);
}

// How many names the write test tries before it gives up on a folder full
// of files that look like its own.
constexpr int probeAttempts = 8;

// Writes a probe file next to the bundle and deletes it again; false when
// the folder cannot be written. The probe is created exclusively, so an
// existing file or a link planted under its name is never opened, written
// or deleted: such a name is a retry under a random suffix.
bool writeProbe(const QString& folder)
{
    const QString base = folder + QStringLiteral("/.velmora-update-probe-")
        + QString::number(QCoreApplication::applicationPid());
    for (int attempt = 0; attempt < probeAttempts; ++attempt) {
        const QString path = attempt == 0
            ? base
            : base + QLatin1Char('-') + QString::number(QRandomGenerator::system()->generate64(), 36);
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QFileInfo existing(path);
            if (existing.exists() || existing.isSymLink())
                continue;
            return false;
        }
        // From here on the file is this call's own.
        const bool written = probe.write("x", 1) == 1 && probe.flush();
        probe.close();
        const bool removed = QFile::remove(path);
        return written && removed;
    }
    return false;
}

// Copies a tool that lives inside the bundle about to be replaced to
// `folder`, so that the helper script can still run it once the bundle has
// been moved aside. Tools elsewhere are used where they are.
QString toolOutside(const QString& tool, const QString& bundlePath, const QString& folder)
{
    const QString bundle = QFileInfo(bundlePath).absoluteFilePath() + QLatin1Char('/');
    if (!QFileInfo(tool).absoluteFilePath().startsWith(bundle))
        return tool;
    makePath(folder);
    const QString copy = folder + QLatin1Char('/') + QFileInfo(tool).fileName();
    removeFile(copy);
    if (!QFile::copy(tool, copy)
        || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        failFileSystem(QStringLiteral("Cannot copy %1 to %2.").arg(tool, copy));
    return copy;
}

void writeTextFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        failFileSystem(QStringLiteral("Cannot write %1 (%2).").arg(path, file.errorString()));
}

} // namespace

std::optional<QString> appPathFromExecutable(const QString& executablePath)
{
    const QStringList components = executablePath.split(QLatin1Char('/'));
    for (qsizetype i = components.size() - 1; i >= 0; --i) {
        if (!components[i].endsWith(QLatin1String(".app")))
            continue;
        if (i + 2 >= components.size() || components[i + 1] != QLatin1String("Contents"))
            return std::nullopt;
        return components.mid(0, i + 1).join(QLatin1Char('/'));
    }
    return std::nullopt;
}

std::optional<QString> installLocationProblem(const std::optional<QString>& appPath)
{
    if (!appPath)
        return QString::fromLatin1(texts::notFromBundle);
    if (appPath->startsWith(QLatin1String("/Volumes/")) || appPath->contains(QLatin1String("/AppTranslocation/")))
        return QString::fromLatin1(texts::moveToApplications);
    if (!writeProbe(QFileInfo(*appPath).path()))
        return QString::fromLatin1(texts::moveToApplications);
    return std::nullopt;
}

Installer::Installer(QString updateDirectory, InstallerSettings settings)
    : m_updateDirectory(std::move(updateDirectory)), m_settings(std::move(settings))
{
}

QString Installer::archivePathFor(qint64 build) const
{
    return m_updateDirectory + QLatin1Char('/') + QLatin1String(AppIdentity::appId) + QLatin1Char('-')
        + QString::number(build) + QStringLiteral(".zip");
}

QString Installer::stagingPath() const
{
    return m_updateDirectory + QStringLiteral("/staging");
}

QString Installer::previousPath() const
{
    return m_updateDirectory + QStringLiteral("/previous");
}

QString Installer::helperScriptPath() const
{
    return m_updateDirectory + QStringLiteral("/helper.sh");
}

QString Installer::helperLogPath() const
{
    return m_updateDirectory + QStringLiteral("/helper.log");
}

// Every task copies what it needs before its first wait, so the installer
// may go away while a task runs.

QCoro::Task<QString> Installer::download(Release release, Progress onProgress)
{
    const QUrl url(release.zipUrl);
    if (!isSecureAddress(url))
        throw UpdateException(texts::notSecureAddress);

    makePath(m_updateDirectory);
    const QString target = archivePathFor(release.build);
    const QString partial = target + QStringLiteral(".part");
    removeFile(partial);

    const HttpsGetter getter(m_settings.archiveTimeouts, m_settings.trustedRoots);
    DownloadProgress progress(std::move(onProgress), release.zipSize);
    QFile file(partial);
    qint64 received = 0;
    try {
        co_await getter.stream(url, [&](const QByteArray& chunk) {
            received += chunk.size();
            if (received > release.zipSize)
                throw UpdateException(texts::downloadTooLarge);
            if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                failFileSystem(QStringLiteral("Cannot write %1 (%2).").arg(partial, file.errorString()));
            if (file.write(chunk) != chunk.size())
                failFileSystem(QStringLiteral("Cannot write %1 (%2).").arg(partial, file.errorString()));
            progress.received(received);
        });
    } catch (const HttpsError& error) {
        file.close();
        throwHttpsFailure(error, texts::downloadWording);
    } catch (...) {
        file.close();
        throw;
    }
    const bool flushed = !file.isOpen() || file.flush();
    file.close();
    if (!flushed)
        failFileSystem(QStringLiteral("Cannot write %1.").arg(partial));
    if (received != release.zipSize)
        throw UpdateException(texts::downloadIncomplete(received, release.zipSize));

    const QString digest = co_await sha256OfFile(partial);
    if (digest != release.zipSha256.toLower()) {
        QFile::remove(partial);
        throw UpdateException(texts::checksumMismatch);
    }

    removeFile(target);
    if (!QFile::rename(partial, target))
        failFileSystem(QStringLiteral("Cannot rename %1 to %2.").arg(partial, target));
    co_return target;
}

QCoro::Task<QString> Installer::unpack(QString archivePath)
{
    const QString staging = stagingPath();
    const ToolPaths tools = m_settings.tools;
    removeAll(staging);
    makePath(staging);

    const ToolResult unpacked = co_await runTool(tools.ditto, unpackArguments(archivePath, staging));
    if (!unpacked.succeeded())
        throw UpdateException(texts::notUnpacked(firstLine(unpacked.standardError)));

    const QStringList apps = appsIn(staging);
    if (apps.size() != 1)
        throw UpdateException(texts::notExactlyOneApp);

    co_await runTool(tools.xattr, quarantineArguments(apps.first()));
    co_return apps.first();
}

namespace {

QCoro::Task<QString> readPlistKey(QString plutil, QString appDir, QString key)
{
    const ToolResult result = co_await runTool(plutil, plistArguments(appDir, key));
    if (!result.succeeded())
        throw UpdateException(texts::missingPlistKey(key));
    // plutil ends the value with a line break of its own. The value is
    // compared exactly: "com.velmora.quillane " is another identifier.
    QByteArray value = result.standardOutput;
    if (value.endsWith('\n'))
        value.chop(1);
    co_return QString::fromUtf8(value);
}

} // namespace

QCoro::Task<> Installer::check(QString appDir, AppEntry entry, Release release)
{
    const ToolPaths tools = m_settings.tools;
    const QString ownId = QString::fromLatin1(AppIdentity::bundleId);
    const QString identifierKey = QString::fromLatin1("CFBundleIdentifier");
    const QString versionKey = QString::fromLatin1("CFBundleVersion");

    // The helper script refuses a copy whose Info.plist is not a regular
    // file; refusing it here keeps that copy from ever being tried (and the
    // same update from being offered again after the script restored the
    // old application). A link is not read, so no key can be.
    const QFileInfo plist(appDir + QStringLiteral("/Contents/Info.plist"));
    if (plist.isSymLink() || !plist.isFile())
        throw UpdateException(texts::missingPlistKey(identifierKey));

    const QString identifier = co_await readPlistKey(tools.plutil, appDir, identifierKey);
    // Name the identifier that is wrong: the unpacked application's, or
    // else the one the manifest gave for this application.
    if (identifier != ownId)
        throw UpdateException(texts::anotherApp(identifier));
    if (entry.bundleId != ownId)
        throw UpdateException(texts::anotherApp(entry.bundleId));

    const QString version = co_await readPlistKey(tools.plutil, appDir, versionKey);
    if (version != QString::number(release.build))
        throw UpdateException(texts::wrongBuild(version, release.build));

    const ToolResult signature = co_await runTool(tools.codesign, signatureArguments(appDir));
    if (!signature.succeeded())
        throw UpdateException(texts::signatureFailed(firstLine(signature.standardError)));
}

QCoro::Task<> Installer::handOff(QString currentAppPath, QString newAppDir)
{
    const ToolPaths tools = m_settings.tools;
    const QString updateDir = m_updateDirectory;
    const QString script = helperScriptPath();
    const QString previous = previousPath();
    const QString log = helperLogPath();
    const qint64 pid = m_settings.processId.value_or(QCoreApplication::applicationPid());

    makePath(updateDir);
    const QString toolFolder = updateDir + QStringLiteral("/helper-tools");
    const HelperTools scriptTools{toolOutside(tools.ditto, currentAppPath, toolFolder),
                                  toolOutside(tools.xattr, currentAppPath, toolFolder)};
    const QString opener = toolOutside(tools.open, currentAppPath, toolFolder);
    writeTextFile(script, helperScriptText(scriptTools, m_settings.helperWait));

    co_await runTool(tools.chmod, chmodArguments(script));

    const QStringList arguments{script, QString::number(pid), currentAppPath, newAppDir, previous, opener, log};
    if (!QProcess::startDetached(tools.sh, arguments, updateDir))
        failFileSystem(QStringLiteral("Cannot start %1.").arg(tools.sh));
}

} // namespace quillane
