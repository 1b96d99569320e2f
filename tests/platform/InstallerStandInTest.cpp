// The installer's unpack and check steps running the shipped stand-ins:
// a release archive as the update store would serve it, and archives that
// must be refused.

#include "StandIns.h"

#include "support/Wait.h"

#include "core/AppIdentity.h"
#include "update/Installer.h"
#include "update/InstallerTexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::test;

namespace {

// Builds the two entries of a minimal app bundle under `name`: an Info.plist with the given
// identifier and build, and an executable script with mode 0755. Tests index into this list, with
// entry 0 as the plist and entry 1 as the executable, so the order must stay as it is.
QList<ZipEntry> releaseBundle(const QString& name, const QString& identifier = QStringLiteral("com.velmora.quillane"),
                              const QString& version = QStringLiteral("12"))
{
    return {
        zipFile(name + QStringLiteral("/Contents/Info.plist"), infoPlist(QStringLiteral("Quillane"), identifier, version)),
        zipFile(name + QStringLiteral("/Contents/MacOS/Quillane"), "#!/bin/sh\n", 0755),
    };
}

class InstallerWithStandIns : public ::testing::Test {
protected:
    Installer installer() const
    {
        InstallerSettings settings;
        settings.tools = ToolPaths::standIns(helpersDir());
        return Installer(m_dir.path() + QStringLiteral("/update"), settings);
    }

    // Every call writes to the same quillane-12.zip path, replacing any archive an earlier call
    // made in the same test.
    QString archive(const QList<ZipEntry>& entries) const
    {
        const QString path = m_dir.path() + QStringLiteral("/quillane-12.zip");
        writeZip(path, entries);
        return path;
    }

    // Runs the task with a 20-second limit and returns the message of the UpdateException it
    // throws. It returns an empty string when the task succeeds; other exception types reach the
    // test unchanged.
    QString failureOf(QCoro::Task<QString>&& task)
    {
        try {
            await(std::move(task), 20000);
        } catch (const UpdateException& error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir m_dir;
};

// The test passes only if neither await throws. The unpacked path must be the staging copy named
// after the bundle folder in the archive.
TEST_F(InstallerWithStandIns, AReleaseArchiveUnpacksAndPassesEveryCheck)
{
    const QString app = await(installer().unpack(archive(releaseBundle(QStringLiteral("Quillane.app")))), 20000);
    EXPECT_EQ(app, m_dir.path() + QStringLiteral("/update/staging/Quillane.app"));

    AppEntry entry;
    entry.bundleId = QLatin1String(AppIdentity::bundleId);
    Release release;
    release.build = 12;
    await(installer().check(app, entry, release), 20000);
}

// The archive's file name and the announced release both say 12, so the 11 in the expected message
// can only have been read from the plist inside the unpacked bundle.
TEST_F(InstallerWithStandIns, TheChecksReadTheUnpackedInfoPlist)
{
    const QString app = await(
        installer().unpack(archive(releaseBundle(QStringLiteral("Quillane.app"), QStringLiteral("com.velmora.quillane"),
                                                 QStringLiteral("11")))),
        20000);
    AppEntry entry;
    entry.bundleId = QLatin1String(AppIdentity::bundleId);
    Release release;
    release.build = 12;
    try {
        await(installer().check(app, entry, release), 20000);
        // ADD_FAILURE records a failure without ending the test; reaching it means check returned
        // normally.
        ADD_FAILURE() << "an older build passed the check";
    } catch (const UpdateException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The update is build 11, not the announced build 12."));
    }
}

// Bundles that unpack cleanly (every link stays inside the staging folder)
// but must not be installed.
struct RefusedBundle {
    // Used as the test instance's name through the lambda below, so it must be a valid gtest name.
    const char* name;
    // Entries appended after the bundle's own ones (and after any link swap).
    QList<ZipEntry> extra;
    // When true, the plist is stored as Real.plist and Info.plist becomes a relative link to it.
    bool plistIsALink;
    // A "%1" in the text is replaced with the unpacked application's path before comparing.
    const char* failure; // after the application's path
};

class InstallerRefusesBundle : public InstallerWithStandIns, public ::testing::WithParamInterface<RefusedBundle> {};

TEST_P(InstallerRefusesBundle, TheCheckFailsBeforeAnythingIsInstalled)
{
    const RefusedBundle& c = GetParam();
    QList<ZipEntry> entries = releaseBundle(QStringLiteral("Quillane.app"));
    // The link target is relative and stays inside Contents, so unpacking accepts it; only check
    // must refuse the bundle.
    if (c.plistIsALink) {
        entries[0].path = QStringLiteral("Quillane.app/Contents/Real.plist");
        entries.append(zipLink(QStringLiteral("Quillane.app/Contents/Info.plist"), QStringLiteral("Real.plist")));
    }
    entries += c.extra;
    const QString app = await(installer().unpack(archive(entries)), 20000);
    AppEntry entry;
    entry.bundleId = QLatin1String(AppIdentity::bundleId);
    Release release;
    release.build = 12;

    try {
        await(installer().check(app, entry, release), 20000);
        ADD_FAILURE() << "the bundle passed every check";
    } catch (const UpdateException& error) {
        // Only messages holding %1 get the path filled in; the link-plist case is compared exactly
        // as written.
        QString expected = QString::fromUtf8(c.failure);
        if (expected.contains(QLatin1String("%1")))
            expected = expected.arg(app);
        EXPECT_EQ(error.message(), expected);
    }
}

// In LinkLeavesTheApp, "../../elsewhere" seen from Quillane.app/Contents resolves to
// staging/elsewhere, which the archive also fills. The link therefore passes unpacking and is
// caught only by the check, whose message begins with the application's path.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerRefusesBundle,
    ::testing::Values(
        // The helper script would refuse the copy and restore the old
        // application, and the same update would be offered again.
        RefusedBundle{"InfoPlistIsALink", {}, true, "The update has no CFBundleIdentifier."},
        // Inside the staging folder, but after the swap it would point next
        // to the installed application.
        RefusedBundle{"LinkLeavesTheApp",
                      {zipFile(QStringLiteral("elsewhere/payload"), "x"),
                       zipLink(QStringLiteral("Quillane.app/Contents/Resources"), QStringLiteral("../../elsewhere"))},
                      false,
                      "The update failed its signature check: %1: Contents/Resources links to a place outside the bundle"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two bundle folders at the top of the archive make unpack itself fail, before any check can run.
TEST_F(InstallerWithStandIns, TwoAppsAreRefused)
{
    QList<ZipEntry> entries = releaseBundle(QStringLiteral("Quillane.app"));
    entries += releaseBundle(QStringLiteral("Other.app"));
    EXPECT_EQ(failureOf(installer().unpack(archive(entries))),
              QString::fromLatin1(installer_texts::notExactlyOneApp));
}

// An absolute link target is refused while unpacking; the message names the entry and the reason.
TEST_F(InstallerWithStandIns, AHostileArchiveIsNotUnpacked)
{
    QList<ZipEntry> entries = releaseBundle(QStringLiteral("Quillane.app"));
    entries.append(zipLink(QStringLiteral("Quillane.app/Contents/Resources"), QStringLiteral("/etc")));

    const QString failure = failureOf(installer().unpack(archive(entries)));

    EXPECT_EQ(failure, QStringLiteral("The update could not be unpacked: ditto: refused "
                                      "Quillane.app/Contents/Resources: link to an absolute path"));
}

// The whole hand-off with the shipped tools living inside the bundle that
// is being replaced, as they do in an installed copy: the script must still
// copy, clear and open once that bundle has been moved aside.
TEST_F(InstallerWithStandIns, HandOffSwapsTheBundleUsingToolsFromInsideIt)
{
    const QString current = m_dir.path() + QStringLiteral("/Applications/Quillane.app");
    const QString helpers = current + QStringLiteral("/Contents/Helpers");
    QDir().mkpath(helpers);
    for (const char* tool : {"ditto", "xattr", "open"}) {
        const QString name = QString::fromLatin1(tool);
        ASSERT_TRUE(QFile::copy(helpersDir() + QLatin1Char('/') + name, helpers + QLatin1Char('/') + name));
    }
    writeTestFile(current + QStringLiteral("/Contents/Info.plist"), infoPlist(QStringLiteral("Quillane")));
    writeTestFile(current + QStringLiteral("/Contents/MacOS/Quillane"), "#!/bin/sh\n", 0755);

    const QString started = m_dir.path() + QStringLiteral("/new-build-started");
    QList<ZipEntry> entries = releaseBundle(QStringLiteral("Quillane.app"));
    // Entry 1 is the executable; the new build now creates `started` when it runs, which shows
    // that it was opened after the swap.
    entries[1].content = QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(started).toUtf8();
    // Stored without any rights: installed, the owner can still delete them.
    entries.append(ZipEntry{QStringLiteral("Quillane.app/Contents/Resources/"), ZipEntry::Kind::folder, {}, 0});
    // With this mode-0 file and the mode-0 folder above, the asserts at the end expect 0700 for
    // the folder and 0600 for the file once installed.
    entries.append(zipFile(QStringLiteral("Quillane.app/Contents/Resources/data"), "data", 0));
    const QString app = await(installer().unpack(archive(entries)), 20000);

    // The console's stand-in: a process that has ended and been reaped.
    QProcess ended;
    // Waiting for the process to finish also reaps it, so the pid given to the installer belongs
    // to no running process.
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    InstallerSettings settings;
    settings.tools = ToolPaths::standIns(helpers);
    settings.processId = endedPid;
    settings.helperWait = {100, QStringLiteral("0.05")};
    await(Installer(m_dir.path() + QStringLiteral("/update"), settings).handOff(current, app), 20000);

    const QString log = m_dir.path() + QStringLiteral("/update/helper.log");
    // Waits up to 15 seconds for the helper's log to end with its "== done" line, and prints the
    // log when it does not.
    ASSERT_TRUE(waitUntil([&] { return readTestFile(log).endsWith("== done\n"); }, 15000))
        << readTestFile(log).toStdString();
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(started); }, 5000));
    // After the swap, the installed bundle holds the new executable and no Helpers folder, since
    // the new bundle has none. The old bundle, tools included, sits under update/previous, and the
    // staging copy is gone.
    EXPECT_EQ(readTestFile(current + QStringLiteral("/Contents/MacOS/Quillane")), entries[1].content);
    EXPECT_EQ(modeOf(current + QStringLiteral("/Contents/Resources")), 0700);
    EXPECT_EQ(modeOf(current + QStringLiteral("/Contents/Resources/data")), 0600);
    EXPECT_FALSE(QFile::exists(current + QStringLiteral("/Contents/Helpers")));
    EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/update/previous/Quillane.app/Contents/Helpers/ditto")));
    EXPECT_FALSE(QFile::exists(app));
}

} // namespace
