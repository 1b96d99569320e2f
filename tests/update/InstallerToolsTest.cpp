// Unpacking, checking and handing off, against fake system tools that
// record how they were called.

#include "InstallerTestTools.h"

#include "support/Wait.h"

#include "update/HelperScript.h"
#include "update/Installer.h"
#include "update/InstallerTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace quillane;
using namespace quillane::test;
namespace texts = quillane::installer_texts;

namespace {

// Fixture with a temporary root whose name holds a single quote, double quotes and $HOME, and with
// fake tools for xattr, chmod, open and codesign already in place; ditto, plutil and sh are
// written by the tests that need them.
class InstallerTools : public ::testing::Test {
protected:
    InstallerTools()
    {
        // Blanks and quotes in every path: each must reach the tools as one
        // argument, unchanged.
        m_root = m_dir.path() + QStringLiteral("/it's a \"home\" $HOME");
        m_toolDir = m_root + QStringLiteral("/tools");
        m_updateDir = m_root + QStringLiteral("/Library/Application Support/update");
        QDir().mkpath(m_toolDir);
        // Starts from the standIns paths for this folder, then points chmod and sh into it as
        // well.
        m_tools = ToolPaths::standIns(m_toolDir);
        m_tools.chmod = m_toolDir + QStringLiteral("/chmod");
        m_tools.sh = m_toolDir + QStringLiteral("/sh");
        // Each fake is named after the file name of its configured path, so its calls land in the
        // .calls record that calls() reads.
        for (const QString* tool : {&m_tools.xattr, &m_tools.chmod, &m_tools.open, &m_tools.codesign})
            fakeTool(m_toolDir, QFileInfo(*tool).fileName());
    }

    Installer installer() const
    {
        InstallerSettings settings;
        settings.tools = m_tools;
        // A fixed process id, which the hand-off passes to the helper script right after the
        // script's path.
        settings.processId = 4242;
        return Installer(m_updateDir, settings);
    }

    QString staging() const { return m_updateDir + QStringLiteral("/staging"); }
    QList<QStringList> calls(const char* tool) const { return callsOf(m_toolDir, QString::fromLatin1(tool)); }

    // A fake ditto that runs `body` with the staging folder as "$4".
    void fakeDitto(const QString& body) { fakeTool(m_toolDir, QStringLiteral("ditto"), body); }

    QString unpackFailure(const QString& archive)
    {
        // Only UpdateException becomes a text; anything else propagates.
        try {
            await(installer().unpack(archive));
        } catch (const UpdateException& error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_toolDir;
    QString m_updateDir;
    ToolPaths m_tools;
};

TEST_F(InstallerTools, UnpacksIntoAnEmptiedStagingFolderAndClearsTheQuarantine)
{
    // Leftovers from an earlier unpack: a bundle folder and a stray file.
    QDir().mkpath(staging() + QStringLiteral("/Quillane.app/Contents")); // from an earlier unpack
    writeFile(staging() + QStringLiteral("/stale.txt"), "old");
    // The fake ditto records what staging held when it started, writing that list beside staging
    // so it does not count itself, then creates an app whose name has a blank.
    fakeDitto(QStringLiteral("ls -A \"$4\" >\"$4/../seen-by-ditto\"; mkdir -p \"$4/Quillane 11.app/Contents\""));
    const QString archive = m_root + QStringLiteral("/quillane-11.zip");

    const QString app = await(installer().unpack(archive));

    EXPECT_EQ(app, staging() + QStringLiteral("/Quillane 11.app"));
    // An empty listing shows staging was emptied before ditto ran.
    EXPECT_EQ(readFile(m_updateDir + QStringLiteral("/seen-by-ditto")), "");
    // ditto -x -k gets the archive and staging each as a single argument despite the blanks and
    // quotes.
    EXPECT_EQ(calls("ditto"), (QList<QStringList>{{"-x", "-k", archive, staging()}}));
    // The quarantine attribute is removed recursively from the app that was found.
    EXPECT_EQ(calls("xattr"), (QList<QStringList>{{"-dr", "com.apple.quarantine", app}}));
}

struct UnpackCase {
    const char* name;
    const char* dittoBody; // shell commands; "$4" is the staging folder
    const char* expectedApp; // relative to staging, or nullptr
    // Expected text when unpacking fails; empty when an app is expected.
    QString expectedFailure;
};

class InstallerUnpack : public InstallerTools, public ::testing::WithParamInterface<UnpackCase> {};

TEST_P(InstallerUnpack, KeepsExactlyOneAppFolder)
{
    const UnpackCase& c = GetParam();
    fakeDitto(QString::fromUtf8(c.dittoBody));
    const QString archive = m_root + QStringLiteral("/quillane-11.zip");
    if (c.expectedApp) {
        EXPECT_EQ(await(installer().unpack(archive)), staging() + QLatin1Char('/') + QLatin1String(c.expectedApp));
    } else {
        EXPECT_EQ(unpackFailure(archive).toStdString(), c.expectedFailure.toStdString());
        // A failed unpack never reaches xattr.
        EXPECT_TRUE(calls("xattr").isEmpty());
    }
}

// Only folders directly in staging whose names end in .app count, hidden ones included; files and
// links named .app and folders further down do not. When ditto fails, the text carries the first
// non-empty line of its error output, with the surrounding blanks and the carriage return removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerUnpack,
    ::testing::Values(
        UnpackCase{"TwoApps", "mkdir -p \"$4/A.app\" \"$4/B.app\"", nullptr, texts::notExactlyOneApp},
        UnpackCase{"NoApp", "mkdir -p \"$4/Quillane\"; echo x >\"$4/readme.txt\"", nullptr, texts::notExactlyOneApp},
        UnpackCase{"AppsOnlyBelowTheTop", "mkdir -p \"$4/Folder/Quillane.app\"", nullptr, texts::notExactlyOneApp},
        UnpackCase{"FilesAndLinksNamedLikeAppsDoNotCount",
                   "mkdir -p \"$4/Real.app\"; echo x >\"$4/File.app\"; ln -s Real.app \"$4/Link.app\"",
                   "Real.app", {}},
        UnpackCase{"HiddenAppStillCounts", "mkdir -p \"$4/Quillane.app\" \"$4/.Hidden.app\"", nullptr,
                   texts::notExactlyOneApp},
        UnpackCase{"UnpackerFails",
                   "printf '\\n  ditto: Couldn'\\''t read PKZip signature\\r\\nsecond line\\n' >&2; exit 1",
                   nullptr, texts::notUnpacked(QStringLiteral("ditto: Couldn't read PKZip signature"))},
        UnpackCase{"OneAppBesideOtherEntries", "mkdir -p \"$4/Quillane.app\" \"$4/__MACOSX\"; echo x >\"$4/notes\"",
                   "Quillane.app", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallerTools, QuarantineRemovalFailureIsIgnored)
{
    fakeDitto(QStringLiteral("mkdir -p \"$4/Quillane.app\""));
    fakeTool(m_toolDir, QStringLiteral("xattr"), QStringLiteral("echo 'No such xattr' >&2; exit 1"));
    // xattr exits 1 with an error, yet the unpack still returns the app.
    EXPECT_EQ(await(installer().unpack(m_root + QStringLiteral("/a.zip"))), staging() + QStringLiteral("/Quillane.app"));
}

TEST_F(InstallerTools, AToolThatCannotStartIsNotAnUpdateFailureText)
{
    // No ditto was written. Starting it fails, which is not one of the
    // installer's texts: the updater reports it with its own prefix.
    bool updateFailure = false;
    bool otherFailure = false;
    try {
        await(installer().unpack(m_root + QStringLiteral("/a.zip")));
    } catch (const UpdateException&) {
        updateFailure = true;
    } catch (const std::runtime_error&) {
        // Reached only for failures that are not UpdateException, since that clause is tried
        // first.
        otherFailure = true;
    }
    EXPECT_FALSE(updateFailure);
    EXPECT_TRUE(otherFailure);
}

// What the fake plutil and codesign answer for one check.
struct CheckCase {
    const char* name;
    std::optional<QString> identifier; // none: plutil fails for the key
    std::optional<QString> version;
    const char* manifestBundleId;
    // The build the release announces; CFBundleVersion must equal it as text.
    qint64 releaseBuild;
    // Body of the fake codesign; an empty body exits 0.
    const char* codesignBody;
    QString expectedFailure; // empty: every check passes
    // Whether codesign must have been run, which the cases expect only once identifier and build
    // have both passed.
    bool signatureChecked;
};

class InstallerCheck : public InstallerTools, public ::testing::WithParamInterface<CheckCase> {};

// Shell lines that answer only when the second argument, the key after -extract, is `key`: they
// print the value with one line break and exit 0, or, with no value, write an error and exit 1.
QString plutilAnswer(const char* key, const std::optional<QString>& value)
{
    return QStringLiteral("if [ \"$2\" = %1 ]; then %2; fi\n")
        .arg(QLatin1String(key),
             value ? QStringLiteral("printf '%s\\n' %1; exit 0").arg(quoted(*value))
                   : QStringLiteral("echo 'Could not extract value' >&2; exit 1"));
}

TEST_P(InstallerCheck, ChecksIdentifierBuildAndSignatureInTurn)
{
    const CheckCase& c = GetParam();
    // Keys other than the two answered fall through to exit 3.
    fakeTool(m_toolDir, QStringLiteral("plutil"),
             plutilAnswer("CFBundleIdentifier", c.identifier) + plutilAnswer("CFBundleVersion", c.version)
                 + QStringLiteral("exit 3"));
    fakeTool(m_toolDir, QStringLiteral("codesign"), QString::fromUtf8(c.codesignBody));
    const QString app = staging() + QStringLiteral("/Quillane.app");
    // The fake plutil answers; the file only has to be there.
    writeFile(app + QStringLiteral("/Contents/Info.plist"), "<plist/>");
    AppEntry entry;
    entry.bundleId = QString::fromUtf8(c.manifestBundleId);
    Release release;
    release.build = c.releaseBuild;

    QString failure;
    try {
        await(installer().check(app, entry, release));
    } catch (const UpdateException& error) {
        failure = error.message();
    }

    EXPECT_EQ(failure, c.expectedFailure);
    const QString plist = app + QStringLiteral("/Contents/Info.plist");
    ASSERT_FALSE(calls("plutil").isEmpty());
    // The first plutil call reads the identifier as raw output to standard output.
    EXPECT_EQ(calls("plutil").first(), (QStringList{"-extract", "CFBundleIdentifier", "raw", "-o", "-", plist}));
    const QList<QStringList> expectedSignatureCalls =
        c.signatureChecked ? QList<QStringList>{{"--verify", "--deep", "--strict", app}} : QList<QStringList>{};
    EXPECT_EQ(calls("codesign"), expectedSignatureCalls);
}

// The identifier the unpacked app reports in the cases where it is right.
const QString ownId = QStringLiteral("com.velmora.quillane");

// Identifier and build are compared exactly as plutil prints them, minus its one trailing line
// break, so blanks, a tab, an extra line break or 12.0 against 12 all fail. codesign runs only
// when both pass, and its failure text ends with the first line of its error output, which is
// empty when it is killed before writing any.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerCheck,
    ::testing::Values(
        CheckCase{"AllPass", ownId, QStringLiteral("12"), "com.velmora.quillane", 12, "", {}, true},
        // Only the line break that plutil adds ends the value; anything
        // else around it is part of it, and compared.
        CheckCase{"IdentifierWithATrailingBlank", QStringLiteral("com.velmora.quillane "), QStringLiteral("12"),
                  "com.velmora.quillane", 12, "", texts::anotherApp(QStringLiteral("com.velmora.quillane ")), false},
        CheckCase{"IdentifierWithATrailingLineBreak", QStringLiteral("com.velmora.quillane\n"), QStringLiteral("12"),
                  "com.velmora.quillane", 12, "", texts::anotherApp(QStringLiteral("com.velmora.quillane\n")), false},
        CheckCase{"IdentifierWithALeadingTab", QStringLiteral("\tcom.velmora.quillane"), QStringLiteral("12"),
                  "com.velmora.quillane", 12, "", texts::anotherApp(QStringLiteral("\tcom.velmora.quillane")), false},
        CheckCase{"BuildWithBlanks", ownId, QStringLiteral(" 12 "), "com.velmora.quillane", 12, "",
                  texts::wrongBuild(QStringLiteral(" 12 "), 12), false},
        CheckCase{"UnpackedAppIsAnother", QStringLiteral("com.example.other"), QStringLiteral("12"),
                  "com.velmora.quillane", 12, "", texts::anotherApp(QStringLiteral("com.example.other")), false},
        // The unpacked app is right but the manifest names another one:
        // the text names what is wrong, the manifest's identifier.
        CheckCase{"ManifestNamesAnother", ownId, QStringLiteral("12"), "com.example.manifest", 12, "",
                  QStringLiteral("The update is for another app (com.example.manifest), not com.velmora.quillane."),
                  false},
        CheckCase{"NoIdentifier", std::nullopt, QStringLiteral("12"), "com.velmora.quillane", 12, "",
                  QStringLiteral("The update has no CFBundleIdentifier."), false},
        CheckCase{"OlderBuild", ownId, QStringLiteral("11"), "com.velmora.quillane", 12, "",
                  QStringLiteral("The update is build 11, not the announced build 12."), false},
        CheckCase{"BuildComparedAsText", ownId, QStringLiteral("12.0"), "com.velmora.quillane", 12, "",
                  QStringLiteral("The update is build 12.0, not the announced build 12."), false},
        CheckCase{"NoVersion", ownId, std::nullopt, "com.velmora.quillane", 12, "",
                  QStringLiteral("The update has no CFBundleVersion."), false},
        CheckCase{"SignatureRefused", ownId, QStringLiteral("12"), "com.velmora.quillane", 12,
                  "printf 'Quillane.app: a sealed resource is missing or invalid\\nfile modified: x\\n' >&2; exit 1",
                  QStringLiteral("The update failed its signature check: "
                                 "Quillane.app: a sealed resource is missing or invalid"),
                  true},
        CheckCase{"SignatureToolCrashes", ownId, QStringLiteral("12"), "com.velmora.quillane", 12, "kill -KILL $$",
                  QStringLiteral("The update failed its signature check: "), true}),
    [](const auto& info) { return std::string(info.param.name); });

class InstallerHandOff : public InstallerTools {
protected:
    QString currentApp() const { return m_root + QStringLiteral("/Applications/Quillane.app"); }
    QString newApp() const { return staging() + QStringLiteral("/Quillane.app"); }
    // Where the hand-off writes the helper script.
    QString script() const { return m_updateDir + QStringLiteral("/helper.sh"); }

    // The fake sh is started detached, so its record arrives on its own time.
    QList<QStringList> shCalls() const
    {
        // Waits until the detached fake sh has written at least one record.
        waitUntil([this] { return !calls("sh").isEmpty(); });
        return calls("sh");
    }
};

TEST_F(InstallerHandOff, WritesTheScriptAndStartsItWithEveryPathAsAnArgument)
{
    fakeTool(m_toolDir, QStringLiteral("sh"));
    // An older script is overwritten, not kept.
    writeFile(script(), "an older script");

    await(installer().handOff(currentApp(), newApp()));

    // The script text depends only on the ditto and xattr paths it is given.
    EXPECT_EQ(QString::fromUtf8(readFile(script())), helperScriptText({m_tools.ditto, m_tools.xattr}));
    // chmod 700 is run on the script, with its path as a separate argument.
    EXPECT_EQ(calls("chmod"), (QList<QStringList>{{"700", script()}}));
    // sh receives, in order: the script, the process id, the current app, the new app, a folder
    // for the previous copy, the open tool and a log path, each path as one argument.
    EXPECT_EQ(shCalls(), (QList<QStringList>{{script(), "4242", currentApp(), newApp(),
                                             m_updateDir + QStringLiteral("/previous"), m_tools.open,
                                             m_updateDir + QStringLiteral("/helper.log")}}));
}

// Where the tools live inside the bundle being replaced (the stand-ins do),
// the script must not lose them when it moves that bundle aside.
TEST_F(InstallerHandOff, ToolsInsideTheCurrentBundleAreCopiedOutFirst)
{
    fakeTool(m_toolDir, QStringLiteral("sh"));
    const QString helpers = currentApp() + QStringLiteral("/Contents/Helpers");
    QDir().mkpath(helpers);
    for (const char* tool : {"ditto", "xattr", "open"})
        fakeTool(helpers, QString::fromLatin1(tool), QStringLiteral("echo %1").arg(QLatin1String(tool)));
    m_tools.ditto = helpers + QStringLiteral("/ditto");
    m_tools.xattr = helpers + QStringLiteral("/xattr");
    m_tools.open = helpers + QStringLiteral("/open");

    await(installer().handOff(currentApp(), newApp()));

    // The copies go to helper-tools in the update folder, outside the bundle the script moves
    // aside.
    const QString copies = m_updateDir + QStringLiteral("/helper-tools");
    EXPECT_EQ(QString::fromUtf8(readFile(script())),
              helperScriptText({copies + QStringLiteral("/ditto"), copies + QStringLiteral("/xattr")}));
    ASSERT_EQ(shCalls().size(), 1);
    // Position 5 of the sh call is the open tool, here its copy.
    EXPECT_EQ(shCalls().first().at(5), copies + QStringLiteral("/open"));
    for (const char* tool : {"ditto", "xattr", "open"}) {
        const QString copy = copies + QLatin1Char('/') + QLatin1String(tool);
        EXPECT_EQ(readFile(copy), readFile(helpers + QLatin1Char('/') + QLatin1String(tool))) << tool;
        // The copies keep their execute permission.
        EXPECT_TRUE(QFileInfo(copy).isExecutable()) << tool;
    }
}

} // namespace
