// The unpacking and copying stand-in: what a release archive holds arrives
// whole, and a hostile archive writes nothing outside its destination.

#include "StandIns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace quillane::test;

namespace {

// Each test gets a temporary folder laid out as outside/, update/quillane-12.zip and
// update/staging. The hostile cases check that nothing beyond these names appears.
class DittoStandIn : public ::testing::Test {
protected:
    // outside exists before any unpack, so hostile entries aim at a real folder, and the later
    // listing expects it.
    DittoStandIn() { QDir().mkpath(outside()); }

    QString outside() const { return m_dir.path() + QStringLiteral("/outside"); }
    QString staging() const { return m_dir.path() + QStringLiteral("/update/staging"); }
    QString archive() const { return m_dir.path() + QStringLiteral("/update/quillane-12.zip"); }

    // Creates staging, writes the entries as a zip at archive(), and runs "ditto -x -k archive
    // staging". start is passed on to runStandIn for the tests that set the working folder or the
    // environment.
    ToolRunResult unpack(const QList<ZipEntry>& entries, const StandInStart& start = {})
    {
        QDir().mkpath(staging());
        writeZip(archive(), entries);
        return runStandIn(QStringLiteral("ditto"), {QStringLiteral("-x"), QStringLiteral("-k"), archive(), staging()},
                          start);
    }

    int stagedMode(const QString& relative) const { return modeOf(staging() + QLatin1Char('/') + relative); }

    QTemporaryDir m_dir;
};

TEST_F(DittoStandIn, UnpacksABundleWithItsModesAndInnerLinks)
{
    // Self goes up two levels from Contents/MacOS to Quillane.app and back down to the executable.
    // Both links stay inside, so neither may be refused.
    const ToolRunResult result = unpack({
        zipFolder(QStringLiteral("Quillane.app/")),
        zipFile(QStringLiteral("Quillane.app/Contents/Info.plist"), infoPlist(QStringLiteral("Quillane"))),
        zipFile(QStringLiteral("Quillane.app/Contents/MacOS/Quillane"), "#!/bin/sh\n", 0755),
        zipLink(QStringLiteral("Quillane.app/Contents/Current"), QStringLiteral("MacOS")),
        zipLink(QStringLiteral("Quillane.app/Contents/MacOS/Self"), QStringLiteral("../../Contents/MacOS/Quillane")),
    });

    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    // The exact listing proves that nothing is missing and nothing extra was created, including
    // from the explicit folder entry.
    EXPECT_EQ(treeOf(staging()), (QStringList{"Quillane.app", "Quillane.app/Contents", "Quillane.app/Contents/Current",
                                              "Quillane.app/Contents/Info.plist", "Quillane.app/Contents/MacOS",
                                              "Quillane.app/Contents/MacOS/Quillane",
                                              "Quillane.app/Contents/MacOS/Self"}));
    const QString app = staging() + QStringLiteral("/Quillane.app");
    EXPECT_EQ(readTestFile(app + QStringLiteral("/Contents/Info.plist")), infoPlist(QStringLiteral("Quillane")));
    EXPECT_TRUE(QFileInfo(app + QStringLiteral("/Contents/MacOS/Quillane")).isExecutable());
    // symLinkTarget resolves the stored relative "MacOS" against Contents, which gives the
    // absolute path.
    EXPECT_EQ(QFileInfo(app + QStringLiteral("/Contents/Current")).symLinkTarget(),
              app + QStringLiteral("/Contents/MacOS"));
}

struct HostileCase {
    const char* name;
    // Given the folder outside the destination, the archive's entries.
    std::function<QList<ZipEntry>(const QString& outside)> entries;
};

class DittoHostileArchive : public DittoStandIn, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(DittoHostileArchive, IsRefusedAndWritesNothingOutside)
{
    // Entries are built from outside(), so the absolute cases can name that real folder.
    const ToolRunResult result = unpack(GetParam().entries(outside()));

    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.error.startsWith("ditto: refused ")) << result.error.toStdString();
    EXPECT_TRUE(treeOf(outside()).isEmpty()) << treeOf(outside()).join(QLatin1Char(' ')).toStdString();
    // A write that escaped would add a name at these levels. For example,
    // Quillane.app/../../../outside/up.txt climbs from staging/Quillane.app to staging, then
    // update, then the temporary root, and lands in outside. Any stray file beside update or
    // staging also shows up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"outside", "update"}));
    EXPECT_EQ(QDir(m_dir.path() + QStringLiteral("/update")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"quillane-12.zip", "staging"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DittoHostileArchive,
    ::testing::Values(
        HostileCase{"AbsolutePath",
                    [](const QString& outside) {
                        return QList<ZipEntry>{zipFile(QStringLiteral("Quillane.app/ok"), "ok"),
                                               zipFile(outside + QStringLiteral("/absolute.txt"), "x")};
                    }},
        HostileCase{"DotDot",
                    [](const QString&) {
                        // The .. steps are applied to the entry name before any file exists, so
                        // the name alone must cause the refusal.
                        return QList<ZipEntry>{zipFile(QStringLiteral("Quillane.app/../../../outside/up.txt"), "x")};
                    }},
        HostileCase{"LinkLeavingTheDestinationThenAWriteThroughIt",
                    [](const QString&) {
                        // The link climbs from staging/Quillane.app to the temporary root and into
                        // outside. The second entry would write through it.
                        return QList<ZipEntry>{zipLink(QStringLiteral("Quillane.app/out"), QStringLiteral("../../../outside")),
                                               zipFile(QStringLiteral("Quillane.app/out/through.txt"), "x")};
                    }},
        HostileCase{"AbsoluteLinkThenAWriteThroughIt",
                    [](const QString& outside) {
                        return QList<ZipEntry>{zipLink(QStringLiteral("Quillane.app/abs"), outside),
                                               zipFile(QStringLiteral("Quillane.app/abs/through.txt"), "x")};
                    }},
        // Each link stays inside on its own; together they lead out.
        HostileCase{"ChainOfLinks",
                    [](const QString&) {
                        // here resolves to staging itself, and up to here/.. becomes staging/..,
                        // which is update. The archive is refused even though nothing is written
                        // through the links.
                        return QList<ZipEntry>{zipLink(QStringLiteral("here"), QStringLiteral(".")),
                                               zipLink(QStringLiteral("up"), QStringLiteral("here/..")),
                                               zipFile(QStringLiteral("Quillane.app/ok"), "ok")};
                    }},
        HostileCase{"ChainOfLinksThenAWriteThroughIt",
                    [](const QString&) {
                        // Without the refusal, through.txt would land in update, where the listing
                        // check catches it.
                        return QList<ZipEntry>{zipLink(QStringLiteral("here"), QStringLiteral(".")),
                                               zipLink(QStringLiteral("up"), QStringLiteral("here/..")),
                                               zipFile(QStringLiteral("up/through.txt"), "x")};
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests run as root, where stored set-id bits would be restored as they are.
TEST_F(DittoStandIn, UnpackedModesGiveTheOwnerReadAndWriteAndOthersNoWriteNorSetIdBits)
{
    // Expected modes drop set-id and sticky bits and clear group and other write. They give the
    // owner read and write, plus search on folders. For example, 01777 becomes 0755, 02711 becomes
    // 0711, and 0 becomes 0700 for a folder or 0600 for a file. 0555 becomes 0755, and 0044
    // becomes 0644.
    const ToolRunResult result = unpack({
        ZipEntry{QStringLiteral("Quillane.app/"), ZipEntry::Kind::folder, {}, 01777},
        ZipEntry{QStringLiteral("Quillane.app/Shared/"), ZipEntry::Kind::folder, {}, 02775},
        zipFile(QStringLiteral("Quillane.app/setuid"), "#!/bin/sh\n", 04777),
        zipFile(QStringLiteral("Quillane.app/setgid"), "#!/bin/sh\n", 02711),
        zipFile(QStringLiteral("Quillane.app/everyone-writes"), "data", 0666),
        zipFile(QStringLiteral("Quillane.app/private-tool"), "#!/bin/sh\n", 0700),
        zipFile(QStringLiteral("Quillane.app/plain"), "data", 0644),
        // The owner always reads and writes, and searches folders: else an
        // ordinary user could not delete them before the next update.
        ZipEntry{QStringLiteral("Quillane.app/Locked/"), ZipEntry::Kind::folder, {}, 0},
        zipFile(QStringLiteral("Quillane.app/Locked/locked"), "data", 0),
        ZipEntry{QStringLiteral("Quillane.app/ReadOnly/"), ZipEntry::Kind::folder, {}, 0555},
        zipFile(QStringLiteral("Quillane.app/ReadOnly/tool"), "#!/bin/sh\n", 0555),
        zipFile(QStringLiteral("Quillane.app/others-only"), "data", 0044),
    });

    ASSERT_EQ(result.exitCode, 0) << result.error.toStdString();
    const QList<QPair<QString, int>> expected{{QStringLiteral("Quillane.app"), 0755},
                                              {QStringLiteral("Quillane.app/Shared"), 0755},
                                              {QStringLiteral("Quillane.app/setuid"), 0755},
                                              {QStringLiteral("Quillane.app/setgid"), 0711},
                                              {QStringLiteral("Quillane.app/everyone-writes"), 0644},
                                              {QStringLiteral("Quillane.app/private-tool"), 0700},
                                              {QStringLiteral("Quillane.app/plain"), 0644},
                                              {QStringLiteral("Quillane.app/Locked"), 0700},
                                              {QStringLiteral("Quillane.app/Locked/locked"), 0600},
                                              {QStringLiteral("Quillane.app/ReadOnly"), 0755},
                                              {QStringLiteral("Quillane.app/ReadOnly/tool"), 0755},
                                              {QStringLiteral("Quillane.app/others-only"), 0644}};
    // Each path is checked on its own, and a mismatch names the path.
    for (const auto& [path, mode] : expected)
        EXPECT_EQ(stagedMode(path), mode) << path.toStdString();
}

// The limits are lowered through the environment here; the shipped ones
// (1 GiB, 20,000 entries) work the same way. Each case is counted while
// writing, so the archive's own size claims do not matter.
struct LimitCase {
    const char* name;
    const char* variable;
    const char* limit;
    // The archive holds files entries of bytesPerFile zero bytes each, so it unpacks to files
    // times bytesPerFile bytes.
    int files;
    int bytesPerFile;
    const char* refusal; // none: the archive fits exactly
};

class DittoLimits : public DittoStandIn, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(DittoLimits, AnArchiveThatUnpacksToTooMuchIsRefused)
{
    const LimitCase& c = GetParam();
    QList<ZipEntry> entries;
    // Only file entries are written, with no folder entry, so the entry count equals files.
    for (int i = 0; i < c.files; ++i)
        entries.append(zipFile(QStringLiteral("Quillane.app/f%1").arg(i), QByteArray(c.bytesPerFile, '\0')));

    // The first member of the start settings stays empty. Only the limit variable is set in the
    // environment.
    const ToolRunResult result = unpack(entries, {{}, {{QString::fromLatin1(c.variable), QString::fromLatin1(c.limit)}}});

    if (!c.refusal) {
        EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
        return;
    }
    EXPECT_EQ(result.exitCode, 1);
    // The whole stderr text is compared, trailing newline included, so the limit must appear in
    // the message exactly as given.
    EXPECT_EQ(result.error, QByteArray("ditto: refused the archive: ") + c.refusal + "\n");
}

// 4 entries at a limit of 4 fit, while 5 are refused. 3 × 100000 = 300000 bytes fit a limit of
// 300000, and the same archive is refused at 299999.
INSTANTIATE_TEST_SUITE_P(
    Cases, DittoLimits,
    ::testing::Values(
        LimitCase{"EntriesAtTheLimit", "QUILLANE_UNPACK_MAX_ENTRIES", "4", 4, 1, nullptr},
        LimitCase{"OneEntryTooMany", "QUILLANE_UNPACK_MAX_ENTRIES", "4", 5, 1, "it holds more than 4 entries"},
        LimitCase{"BytesAtTheLimit", "QUILLANE_UNPACK_MAX_BYTES", "300000", 3, 100000, nullptr},
        // Zeros compress to almost nothing: the archive itself is tiny.
        LimitCase{"OneByteTooMany", "QUILLANE_UNPACK_MAX_BYTES", "299999", 3, 100000,
                  "it unpacks to more than 299999 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DittoStandIn, ARelativeArchivePathIsReadFromTheCallersFolder)
{
    QDir().mkpath(staging());
    writeZip(archive(), {zipFile(QStringLiteral("Quillane.app/Contents/Info.plist"), "plist")});

    // Run with update as the working folder, so the relative quillane-12.zip and staging resolve
    // to archive() and staging().
    const ToolRunResult result =
        runStandIn(QStringLiteral("ditto"),
                   {QStringLiteral("-x"), QStringLiteral("-k"), QStringLiteral("quillane-12.zip"), QStringLiteral("staging")},
                   {m_dir.path() + QStringLiteral("/update"), {}});

    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    EXPECT_EQ(readTestFile(staging() + QStringLiteral("/Quillane.app/Contents/Info.plist")), "plist");
}

TEST_F(DittoStandIn, SomethingThatIsNotAZipFails)
{
    QDir().mkpath(staging());
    // Plain text in place of a zip. The failure must leave staging empty, with no partly unpacked
    // entries.
    writeTestFile(archive(), "not a zip archive");

    const ToolRunResult result =
        runStandIn(QStringLiteral("ditto"), {QStringLiteral("-x"), QStringLiteral("-k"), archive(), staging()});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.error.startsWith("ditto: ")) << result.error.toStdString();
    EXPECT_TRUE(treeOf(staging()).isEmpty());
}

TEST_F(DittoStandIn, CopiesAFolderKeepingModesAndLinks)
{
    // The source is built directly on disk, not unpacked, so this tests ditto's copy mode on its
    // own.
    const QString source = m_dir.path() + QStringLiteral("/new/Quillane.app");
    writeTestFile(source + QStringLiteral("/Contents/Info.plist"), "plist");
    writeTestFile(source + QStringLiteral("/Contents/MacOS/Quillane"), "binary", 0755);
    QFile::link(QStringLiteral("MacOS"), source + QStringLiteral("/Contents/Current"));
    const QString target = m_dir.path() + QStringLiteral("/Applications/Quillane.app");
    // Only the parent is created. ditto must create Quillane.app itself.
    QDir().mkpath(m_dir.path() + QStringLiteral("/Applications"));

    // With two paths and no -x -k, ditto copies the folder instead of unpacking.
    const ToolRunResult result = runStandIn(QStringLiteral("ditto"), {source, target});

    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    // Equal trees cover the link entry. The later checks confirm that the content, the execute bit
    // and the link itself survive, rather than a copy of what the link points to.
    EXPECT_EQ(treeOf(target), treeOf(source));
    EXPECT_EQ(readTestFile(target + QStringLiteral("/Contents/MacOS/Quillane")), "binary");
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/Contents/MacOS/Quillane")).isExecutable());
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/Contents/Current")).isSymLink());
}

} // namespace
