// The whole update of a copy of the real program, on this platform: the
// check against a local HTTPS update store, the download, the checks of
// the unpacked build, the hand-off, the helper script's swap once the
// "console" has quit, and the relaunch, all through the platform's tools.

#include "LocalHttpsServer.h"
#include "ManifestSigner.h"

#include "support/TestPki.h"
#include "support/Wait.h"
#include "update/HttpsGetter.h"
#include "update/InstallSteps.h"
#include "update/ManifestFetch.h"
#include "update/Updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <signal.h>
#include <sys/stat.h>

using namespace quillane;
using namespace quillane::test;

namespace {

// The built program the test copies, fixed at build time by the QUILLANE_BUNDLE_DIR macro; the
// test checks for its executable and helper before using it.
const QString bundleDir = QStringLiteral(QUILLANE_BUNDLE_DIR);

QList<QSslCertificate> pinnedRoots()
{
    return QSslCertificate::fromData(TestPki::shared().caPem(), QSsl::Pem);
}

// Matches the updater's fetch signature but builds its own getter pinned to the test roots, so the
// manifest travels over real HTTPS from the local server; the getter lives in the coroutine frame
// until the fetch ends.
QCoro::Task<QString> fetchWithTestRoots(QUrl address)
{
    const HttpsGetter getter(manifest_fetch::timeouts(), pinnedRoots());
    co_return co_await manifest_fetch::fetchText(getter, address);
}

// An unreadable or missing file gives an empty array, so a log that does not exist yet simply
// contains nothing.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The destination's parent folders are made first because a recursive copy does not create them;
// copy_symlinks keeps links as links instead of copying what they point to.
bool copyTree(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(to.toStdString()).parent_path(), error);
    std::filesystem::copy(from.toStdString(), to.toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          error);
    return !error;
}

// Takes the string after the CFBundleVersion key with a regular expression;
// "<key>CFBundleVersion</key>\n<string>10</string>" gives "10", and a missing plist or key gives
// an empty string.
QString bundleBuild(const QString& app)
{
    const QRegularExpression version(R"(<key>CFBundleVersion</key>\s*<string>([^<]*)</string>)");
    return version.match(QString::fromUtf8(readAll(app + "/Contents/Info.plist"))).captured(1);
}

// Only the value between the string tags changes, the key and tags being put back through the \1
// and \2 references: with build "11", <string>10</string> becomes <string>11</string>. The whole
// plist is then rewritten, and an empty text counts as failure.
bool setBundleBuild(const QString& app, const QString& build)
{
    const QString plist = app + "/Contents/Info.plist";
    QString text = QString::fromUtf8(readAll(plist));
    text.replace(QRegularExpression(R"((<key>CFBundleVersion</key>\s*<string>)[^<]*(</string>))"),
                 "\\1" + build + "\\2");
    QFile file(plist);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) > 0;
}

// A zip of `root`/`top` with paths relative to `root`, modes kept.
bool zipFolder(const QString& root, const QString& top, const QString& zipPath)
{
    // archive_write_free runs on every return, including the early failures below.
    std::unique_ptr<archive, decltype(&archive_write_free)> zip(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(zip.get());
    if (archive_write_open_filename(zip.get(), QFile::encodeName(zipPath).constData()) != ARCHIVE_OK)
        return false;
    // The top folder is listed first so its entry comes before its contents; the iterator then
    // adds everything beneath it, hidden and system entries included.
    QStringList paths{root + "/" + top};
    QDirIterator it(root + "/" + top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    for (const QString& path : paths) {
        struct stat info {};
        // lstat sees a symbolic link as itself, and any link in the tree makes the whole zip fail
        // rather than being followed or stored.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
            return false;
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        // Names are relative to `root`: with root ".../release" and top "Quillane.app", every
        // entry begins "Quillane.app", so the archive unpacks into that one folder.
        archive_entry_set_pathname(entry.get(), QDir(root).relativeFilePath(path).toUtf8().constData());
        // Copying the stat carries each entry's mode into the zip, so the executable keeps its
        // execute bits.
        archive_entry_copy_stat(entry.get(), &info);
        if (archive_write_header(zip.get(), entry.get()) != ARCHIVE_OK)
            return false;
        // Only regular files carry data; folders are written as headers alone.
        if (S_ISREG(info.st_mode)) {
            const QByteArray bytes = readAll(path);
            // Each file is read whole and written in one call, and a short write counts as
            // failure.
            if (archive_write_data(zip.get(), bytes.constData(), size_t(bytes.size())) != bytes.size())
                return false;
        }
    }
    // Closing writes the zip's central directory, so the file is complete only once this succeeds.
    return archive_write_close(zip.get()) == ARCHIVE_OK;
}

// Whether process `pid` runs the executable at `path` (an absolute path).
bool runs(qint64 pid, const QString& path)
{
    // The exe link of the process names the executable it runs; it is empty when the process is
    // gone or cannot be read, and an empty target never matches.
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    return !target.isEmpty() && target == path;
}

// The processes running the executable at `path` (an absolute path).
QList<qint64> processesOf(const QString& path)
{
    QList<qint64> found;
    // Each process has a numeric folder here; other entries fail the number check and are skipped.
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (number && runs(pid, path))
            found << pid;
    }
    return found;
}

} // namespace

TEST(UpdaterEndToEnd, ACopyOfTheProgramIsReplacedByTheNewBuildAndRestarted)
{
    // Without the built program and its helper the test reports a failure and stops instead of
    // updating a partial copy.
    if (!QFile::exists(bundleDir + "/Contents/MacOS/Quillane") || !QFile::exists(bundleDir + "/Contents/Helpers/ditto")) {
        ADD_FAILURE() << "build the program and its platform tools first (" << bundleDir.toStdString() << ")";
        return;
    }
    QTemporaryDir root;
    const QString current = root.filePath("Applications/Quillane.app");
    const QString updateDir = root.filePath("update");
    ASSERT_TRUE(copyTree(bundleDir, current));
    // The copy starts at build 10, which the manifest's build 11 must exceed.
    ASSERT_EQ(bundleBuild(current), "10");

    // The new build: the same program, numbered 11, zipped.
    const QString newBuild = root.filePath("release/Quillane.app");
    ASSERT_TRUE(copyTree(bundleDir, newBuild));
    ASSERT_TRUE(setBundleBuild(newBuild, "11"));
    const QString zipPath = root.filePath("quillane-11.zip");
    ASSERT_TRUE(zipFolder(root.filePath("release"), "Quillane.app", zipPath));
    const QByteArray zip = readAll(zipPath);

    LocalHttpsServer server(TestPki::shared().server("127.0.0.1"));
    ManifestSigner signer;
    // The release entry is built from the zip's own bytes, so its hash and size match exactly what
    // the server sends.
    nlohmann::json payload = samplePayload(3);
    payload["apps"]["quillane"]["latest"] = {
        {"zip_sha256", QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex().toStdString()},
        {"zip_size", zip.size()},
        {"version", "1.0.1"},
        {"build", 11},
        {"zip_url", server.url("/quillane-11.zip").toString().toStdString()},
        {"notes", "Faster."},
    };
    const QByteArray manifest = QByteArray::fromStdString(signer.signedText(payload));
    // Requests are told apart by the start of their request line; any other path gets an empty
    // 404.
    server.onRequest = [&server, &manifest, &zip](QSslSocket& socket) {
        const QByteArray head = server.requestHead();
        if (head.startsWith("GET /manifest.json "))
            LocalHttpsServer::respond(socket, 200, manifest);
        else if (head.startsWith("GET /quillane-11.zip "))
            LocalHttpsServer::respond(socket, 200, zip);
        else
            LocalHttpsServer::respond(socket, 404, "");
    };

    // The running console stands in as a process that ends when it quits.
    QProcess console;
    // Sleep gives a real process id the helper can wait on; its 120 seconds outlast the waits
    // below, 15 + 60 + 30 = 105 seconds.
    console.start("/bin/sleep", {"120"});
    ASSERT_TRUE(console.waitForStarted());

    InstallerSettings settings;
    settings.tools = ToolPaths::standIns(current + "/Contents/Helpers");
    settings.trustedRoots = pinnedRoots();
    // The console's id is the process whose end the installer waits for before the swap.
    settings.processId = console.processId();
    UpdaterSetup setup;
    setup.manifestAddress = server.url("/manifest.json");
    setup.updateDirectory = updateDir;
    setup.trustedKeys = signer.table();
    setup.fetchManifest = fetchWithTestRoots;
    setup.installer = realInstallSteps(settings);
    setup.executablePath = current + "/Contents/MacOS/Quillane";
    int quits = 0;
    // Ending the sleep and waiting for it here means the process is gone when quitting returns,
    // which lets the helper go on with the swap.
    setup.onQuit = [&] {
        ++quits;
        console.kill();
        console.waitForFinished();
    };
    Updater updater(setup);

    updater.checkAtLaunch();
    // The check runs against the local server; a build 11 offer against build 10 is expected to be
    // optional, not mandatory.
    ASSERT_TRUE(waitUntil([&] { return !updater.checkRunning(); }, 15000));
    ASSERT_EQ(updater.error(), std::nullopt);
    ASSERT_EQ(updater.decision().need, UpdateNeed::optional);

    updater.installNow();
    // Waits for either a quit or a return to idle; idle means the installation gave up, which the
    // error and quit count below then reveal.
    ASSERT_TRUE(waitUntil([&] { return quits > 0 || updater.phase() == UpdatePhase::idle; }, 60000));
    ASSERT_EQ(updater.error(), std::nullopt);
    ASSERT_EQ(quits, 1);
    // After the hand-off the updater stays in the installing phase; the swap and relaunch belong
    // to the helper.
    EXPECT_EQ(updater.phase(), UpdatePhase::installing);

    // The helper swaps the builds once the console has ended, then opens it.
    const QString log = updateDir + "/helper.log";
    // An absolute path, because runs compares it exactly with the process's exe link.
    const QString program = QFileInfo(current + "/Contents/MacOS/Quillane").absoluteFilePath();
    ASSERT_FALSE(program.isEmpty());
    QList<qint64> restarted;
    // The restarted processes are looked up once, as soon as the log says the swap is done, and
    // the wait ends only when the log also says "== done" and at least one was found, within 30
    // seconds.
    const bool done = waitUntil(
        [&] {
            if (restarted.isEmpty() && readAll(log).contains("swapped; opening"))
                restarted = processesOf(program);
            return readAll(log).contains("== done") && !restarted.isEmpty();
        },
        30000);
    // Only the restarted program is ended, checked once more just before.
    for (qint64 pid : restarted) {
        // A process that no longer runs the program is left alone, since its id may now belong to
        // something else.
        if (runs(pid, program))
            ::kill(pid_t(pid), SIGKILL);
    }
    // Asserted only after the kill, so a failure does not leave the restarted program running; the
    // log is shown on failure.
    ASSERT_TRUE(done) << readAll(log).toStdString();

    EXPECT_EQ(bundleBuild(current), "11");
    // The helper keeps the replaced build under previous/ in the update folder, and no "restoring"
    // in the log means no rollback happened.
    EXPECT_EQ(bundleBuild(updateDir + "/previous/Quillane.app"), "10") << "the old build is kept";
    EXPECT_TRUE(readAll(log).contains("swapped; opening"));
    EXPECT_FALSE(readAll(log).contains("restoring"));
    EXPECT_EQ(restarted.size(), 1) << "the swapped program was started once";
}
