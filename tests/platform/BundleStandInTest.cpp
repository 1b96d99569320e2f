// The signature-check and opener stand-ins: both rest on the bundle's
// structure (Contents/Info.plist naming an executable in Contents/MacOS).

#include "StandIns.h"

#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace quillane::test;

namespace {

class BundleStandIn : public ::testing::Test {
protected:
    QString app() const { return m_dir.path() + QStringLiteral("/Quillane.app"); }

    void writeBundle(const QString& executableScript)
    {
        writeTestFile(app() + QStringLiteral("/Contents/Info.plist"), infoPlist(QStringLiteral("Quillane")));
        writeTestFile(app() + QStringLiteral("/Contents/MacOS/Quillane"), executableScript.toUtf8(), 0755);
    }

    // The temporary folder is removed with the fixture, so each test starts with an empty tree.
    QTemporaryDir m_dir;
};

// An unsigned bundle passes with exit 0. Stderr must still say that signatures cannot be verified
// and were NOT verified, so a caller cannot read the pass as a real verification.
TEST_F(BundleStandIn, SignatureCheckPassesAWellFormedBundleAndSaysItVerifiedNoSignature)
{
    writeBundle(QStringLiteral("#!/bin/sh\n"));

    const ToolRunResult result = runStandIn(QStringLiteral("codesign"), {QStringLiteral("--verify"), QStringLiteral("--deep"),
                                                                         QStringLiteral("--strict"), app()});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.error.contains("cannot verify code signatures")) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains("NOT verified")) << result.error.toStdString();
}

// A single way to damage the bundle. damage gets the bundle path and a folder beside it. reason is
// the exact text expected after "<bundle>: " on the first error line.
struct BrokenBundle {
    const char* name;
    std::function<void(const QString& app, const QString& outside)> damage;
    const char* reason;
};

class BrokenBundleStandIn : public BundleStandIn, public ::testing::WithParamInterface<BrokenBundle> {};

// One damaged bundle drives two checks: the signature check must fail with the expected reason,
// and the opener must refuse to start anything.
TEST_P(BrokenBundleStandIn, FailsTheSignatureCheckAndIsNotOpened)
{
    // The script creates "<its own path>.ran" when it runs, so a Quillane.ran file appears only if
    // something executed it.
    writeBundle(QStringLiteral("#!/bin/sh\ntouch \"$0.ran\"\n"));
    // outside lies next to the bundle in the same temporary folder. Only the link case writes
    // there.
    GetParam().damage(app(), m_dir.path() + QStringLiteral("/outside"));

    const ToolRunResult check = runStandIn(QStringLiteral("codesign"), {QStringLiteral("--verify"), QStringLiteral("--deep"),
                                                                        QStringLiteral("--strict"), app()});
    EXPECT_EQ(check.exitCode, 1);
    // Only the first stderr line is compared. If there is no newline, indexOf gives -1 and
    // left(-1) returns the whole text.
    const QByteArray firstLine = check.error.left(check.error.indexOf('\n'));
    EXPECT_EQ(QString::fromUtf8(firstLine), app() + QStringLiteral(": ") + QLatin1String(GetParam().reason));

    const ToolRunResult open = runStandIn(QStringLiteral("open"), {app()});
    EXPECT_EQ(open.exitCode, 1);
    // Lets events run before the marker check, so a program the opener started in spite of the
    // refusal would have had a chance to leave its marker.
    pumpEvents(100);
    EXPECT_FALSE(QFile::exists(app() + QStringLiteral("/Contents/MacOS/Quillane.ran")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenBundleStandIn,
    ::testing::Values(
        BrokenBundle{"NoInfoPlist",
                     [](const QString& app, const QString&) {
                         // The executable stays in place, so the missing plist is the only thing
                         // that can cause the refusal.
                         QFile::remove(app + QStringLiteral("/Contents/Info.plist"));
                     },
                     "the bundle has no Contents/Info.plist"},
        BrokenBundle{"NoExecutableNamed",
                     [](const QString& app, const QString&) {
                         // This plist has a CFBundleVersion key but no CFBundleExecutable key at
                         // all.
                         writeTestFile(app + QStringLiteral("/Contents/Info.plist"),
                                       "<plist><dict><key>CFBundleVersion</key><string>12</string></dict></plist>");
                     },
                     "Contents/Info.plist names no valid CFBundleExecutable"},
        BrokenBundle{"ExecutableNamedByAPath",
                     [](const QString& app, const QString&) {
                         // The name holds a path and still leads to the real executable. It counts
                         // as invalid all the same, with the same reason as a missing name.
                         writeTestFile(app + QStringLiteral("/Contents/Info.plist"),
                                       infoPlist(QStringLiteral("../MacOS/Quillane")));
                     },
                     "Contents/Info.plist names no valid CFBundleExecutable"},
        BrokenBundle{"ExecutableMissing",
                     [](const QString& app, const QString&) {
                         QFile::remove(app + QStringLiteral("/Contents/MacOS/Quillane"));
                     },
                     "Contents/MacOS/Quillane is not an executable file"},
        BrokenBundle{"ExecutableNotExecutable",
                     [](const QString& app, const QString&) {
                         // 0600 keeps owner read and write but clears every execute bit. A missing
                         // file and a non-executable file share one reason.
                         QFile::setPermissions(app + QStringLiteral("/Contents/MacOS/Quillane"),
                                               QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                     },
                     "Contents/MacOS/Quillane is not an executable file"},
        BrokenBundle{"ExecutableLeadsOutOfTheBundle",
                     [](const QString& app, const QString& outside) {
                         // The executable becomes a symlink to a runnable script beside the
                         // bundle. The target is valid and executable, so only its place outside
                         // the bundle can cause the refusal.
                         const QString executable = app + QStringLiteral("/Contents/MacOS/Quillane");
                         writeTestFile(outside + QStringLiteral("/tool"), "#!/bin/sh\ntouch \"$0.ran\"\n", 0755);
                         QFile::remove(executable);
                         QFile::link(outside + QStringLiteral("/tool"), executable);
                     },
                     "Contents/MacOS/Quillane lies outside the bundle"}),
    [](const auto& info) { return std::string(info.param.name); });

// link is a path relative to the bundle root, and target is stored in the link as written. A null
// refused means the check must pass.
struct LinkCase {
    const char* name;
    const char* link;   // inside the bundle
    const char* target; // as stored in the link
    const char* refused; // the link reported, or none when the bundle passes
};

class BundleLinks : public BundleStandIn, public ::testing::WithParamInterface<LinkCase> {};

// Links may point anywhere inside the bundle; one that leads out of it,
// even into a folder next to it that an update brings along, fails.
TEST_P(BundleLinks, ALinkThatLeavesTheBundleFailsTheSignatureCheck)
{
    const LinkCase& c = GetParam();
    writeBundle(QStringLiteral("#!/bin/sh\n"));
    writeTestFile(m_dir.path() + QStringLiteral("/beside/file"), "x");
    // Gives the links below a Resources folder to live in.
    QDir().mkpath(app() + QStringLiteral("/Contents/Resources"));
    // Every case also holds a harmless link, and one that only a chain
    // through it resolves.
    ASSERT_TRUE(QFile::link(QStringLiteral("."), app() + QStringLiteral("/Contents/here")));
    // Contents/Resources/tool resolves through .. to Contents/MacOS/Quillane, which is inside the
    // bundle and must not cause a refusal by itself.
    ASSERT_TRUE(QFile::link(QStringLiteral("../MacOS/Quillane"), app() + QStringLiteral("/Contents/Resources/tool")));
    // Relative targets resolve against the folder holding the link, not the bundle root.
    ASSERT_TRUE(QFile::link(QString::fromLatin1(c.target), app() + QLatin1Char('/') + QLatin1String(c.link)));

    const ToolRunResult check = runStandIn(QStringLiteral("codesign"), {QStringLiteral("--verify"), QStringLiteral("--deep"),
                                                                        QStringLiteral("--strict"), app()});

    if (!c.refused) {
        EXPECT_EQ(check.exitCode, 0) << check.error.toStdString();
        return;
    }
    EXPECT_EQ(check.exitCode, 1);
    const QByteArray firstLine = check.error.left(check.error.indexOf('\n'));
    // The reported link is named by its bundle-relative path, the same one the case lists as
    // refused.
    EXPECT_EQ(QString::fromUtf8(firstLine),
              app() + QStringLiteral(": ") + QLatin1String(c.refused) + QStringLiteral(" links to a place outside the bundle"));
}

// InsideThroughAChain: from Contents/Resources, .. is Contents, here is Contents again, and MacOS
// lands in Contents/MacOS, so it passes. ToAFolderBeside: ../../.. climbs from Contents/Resources
// past Quillane.app to the temporary folder, then enters beside. Loop points at itself and never
// resolves.
INSTANTIATE_TEST_SUITE_P(
    Cases, BundleLinks,
    ::testing::Values(LinkCase{"InsideThroughAChain", "Contents/Resources/up", "../here/MacOS", nullptr},
                      LinkCase{"ToAFolderBeside", "Contents/Resources/beside", "../../../beside", "Contents/Resources/beside"},
                      LinkCase{"Absolute", "Contents/Resources/absolute", "/tmp", "Contents/Resources/absolute"},
                      LinkCase{"DanglingOutside", "Contents/Resources/gone", "../../../nowhere/x", "Contents/Resources/gone"},
                      // Each step stays inside on paper; resolved, it leaves.
                      LinkCase{"ChainLeaving", "Contents/up", "here/../..", "Contents/up"},
                      LinkCase{"Loop", "Contents/loop", "loop", "Contents/loop"}),
    [](const auto& info) { return std::string(info.param.name); });

// The started program writes its process, parent and session ids; it must
// run in another session than the caller's, and not as the caller's child.
TEST_F(BundleStandIn, OpenerStartsTheExecutableDetached)
{
    // The record lies outside the bundle, so it does not depend on how the bundle's own folders
    // are handled.
    const QString record = m_dir.path() + QStringLiteral("/started");
    // After word splitting of /proc/$$/stat, $4 is the parent's id and $6 the session id. The
    // script writes a temporary file and then moves it into place, so the record appears complete
    // and is never read half-written.
    writeBundle(QStringLiteral("#!/bin/sh\n"
                               "read -r stat </proc/$$/stat\n"
                               "set -- $stat\n"
                               "printf '%s %s %s\\n' \"$$\" \"$4\" \"$6\" >\"$0.tmp\" && mv \"$0.tmp\" '")
                + record + QStringLiteral("'\n"));

    const ToolRunResult result = runStandIn(QStringLiteral("open"), {app()});

    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    // The program runs detached, so the test polls for the record, with 5000 as the limit, instead
    // of relying on the opener's exit.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(record); }, 5000));
    const QList<QByteArray> ids = readTestFile(record).trimmed().split(' ');
    ASSERT_EQ(ids.size(), 3);
    // The third field is the session id. It must differ from this test process's session.
    EXPECT_NE(ids[2].toLongLong(), static_cast<long long>(::getsid(0)));
    // The second field is the parent's id. It must not be this test process.
    EXPECT_NE(ids[1].toLongLong(), static_cast<long long>(::getpid()));
}

} // namespace
