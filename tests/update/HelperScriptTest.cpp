// The helper script under the real /bin/sh, in temporary folders, with
// fake tools. Every path holds blanks, quotes, a line break and shell
// syntax, so any path pasted into the script text or left unquoted shows.

#include "InstallerTestTools.h"

#include "support/Wait.h"

#include "update/HelperScript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace quillane;
using namespace quillane::test;

namespace {

// The name holds single and double quotes, both forms of command substitution, a backslash and a
// newline. If the script evaluated a path, "touch pwned" would leave a file that
// expectNothingRan() finds.
const QString hostileName = QStringLiteral("it's \"quoted\" $(touch pwned) `touch pwned` \\ new\nline");

class HelperScriptRun : public ::testing::Test {
protected:
    // Builds the hostile-named tree with the old app in place and the new one in staging. ditto
    // becomes a plain cp -R, and open appends the opened app's Info.plist marker to the opened
    // file, or "missing".
    HelperScriptRun()
    {
        m_root = m_dir.path() + QLatin1Char('/') + hostileName;
        writeApp(current(), "old");
        writeApp(newApp(), "new");
        m_tools = m_root + QStringLiteral("/tools");
        // The fake bin folder sits outside m_root. start() puts it first on PATH, so shadow() can
        // replace system commands such as mv or rm.
        m_fakeBin = m_dir.path() + QStringLiteral("/bin");
        QDir().mkpath(m_fakeBin);
        setDitto(QStringLiteral("cp -R \"$1\" \"$2\""));
        fakeTool(m_tools, QStringLiteral("xattr"));
        fakeTool(m_tools, QStringLiteral("open"),
                 QStringLiteral("cat \"$1/Contents/Info.plist\" >>%1 2>&1 || echo missing >>%1")
                     .arg(quoted(opened())));
    }

    // Ends the sleep started by liveProcessId() if a test stopped before ending it, so no process
    // is left behind.
    ~HelperScriptRun() override
    {
        if (m_live && m_live->state() != QProcess::NotRunning) {
            m_live->kill();
            m_live->waitForFinished();
        }
    }

    static void writeApp(const QString& path, const QByteArray& marker)
    {
        writeFile(path + QStringLiteral("/Contents/Info.plist"), marker);
        // The binary gets its own marker, so tests can see that MacOS/Quillane survives a failed
        // move.
        writeFile(path + QStringLiteral("/Contents/MacOS/Quillane"), marker + "-binary");
    }

    QString current() const { return m_root + QStringLiteral("/Applications/Quillane.app"); }
    QString newApp() const { return m_root + QStringLiteral("/update/staging/Quillane.app"); }
    QString previous() const { return m_root + QStringLiteral("/update/previous"); }
    QString kept() const { return previous() + QStringLiteral("/Quillane.app"); }
    QString log() const { return m_root + QStringLiteral("/update/helper.log"); }
    QString opened() const { return m_root + QStringLiteral("/opened"); }
    // Reads the app's Info.plist, which holds "old", "new" or "older" depending on where the app
    // came from.
    QString marker(const QString& app) const { return QString::fromUtf8(readFile(app + QStringLiteral("/Contents/Info.plist"))); }
    QString logText() const { return QString::fromUtf8(readFile(log())); }
    QString openedText() const { return QString::fromUtf8(readFile(opened())); }

    void setDitto(const QString& body) { fakeTool(m_tools, QStringLiteral("ditto"), body); }

    // A command that shadows a system one for the script.
    void shadow(const QString& command, const QString& body)
    {
        writeExecutable(m_fakeBin + QLatin1Char('/') + command, QStringLiteral("#!/bin/sh\n") + body + QLatin1Char('\n'));
    }

    // A process id that no process has any more (started and reaped).
    static qint64 endedProcessId()
    {
        QProcess process;
        process.start(QStringLiteral("/bin/true"), {});
        process.waitForStarted();
        const qint64 pid = process.processId();
        process.waitForFinished();
        return pid;
    }

    // A process that runs until the test ends it.
    qint64 liveProcessId()
    {
        m_live = std::make_unique<QProcess>();
        // Thirty seconds outlasts every wait in these tests, so the process stays up until
        // endLiveProcess() or the destructor ends it.
        m_live->start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        m_live->waitForStarted();
        return m_live->processId();
    }

    void endLiveProcess()
    {
        m_live->kill();
        m_live->waitForFinished(); // reaped, or kill -0 would still see it
    }

    std::unique_ptr<QProcess> start(qint64 pid, const HelperWait& wait)
    {
        const QString script = m_root + QStringLiteral("/update/helper.sh");
        // The script is written under the hostile path, so its own location also has to survive
        // quoting.
        writeFile(script, helperScriptText({m_tools + QStringLiteral("/ditto"), m_tools + QStringLiteral("/xattr")}, wait)
                              .toUtf8());
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), m_fakeBin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(m_dir.path());
        // A test can point "previous" at a path under a regular file, so that folder cannot be
        // created.
        const QString previousArgument = m_previousOverride.isEmpty() ? previous() : m_previousOverride;
        // Arguments in order: pid, current app, new app, previous folder, open tool, log. All
        // paths reach the script as separate arguments, never as script text.
        process->start(QStringLiteral("/bin/sh"), {script, QString::number(pid), current(), newApp(), previousArgument,
                                                   m_tools + QStringLiteral("/open"), log()});
        process->waitForStarted();
        return process;
    }

    // Runs the script to its end and gives its exit status.
    int run(qint64 pid, const HelperWait& wait = {200, QStringLiteral("0.05")})
    {
        const std::unique_ptr<QProcess> process = start(pid, wait);
        // A hung script is killed after 15 s. -1 keeps a hang or a crash apart from the script's
        // own exit codes 0, 1 and 2.
        if (!waitUntil([&] { return process->state() == QProcess::NotRunning; }, 15000)) {
            process->kill();
            process->waitForFinished();
            ADD_FAILURE() << "the script did not end";
            return -1;
        }
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    void expectNothingRan() const
    {
        // "touch pwned" would run either in the working folder m_dir or in m_root, so both are
        // checked.
        EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/pwned")));
        EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/pwned")));
    }

    // The current app is the old one, untouched, and was started again.
    void expectOldAppRestarted() const
    {
        EXPECT_EQ(marker(current()), QStringLiteral("old"));
        // Contents must hold exactly Info.plist and MacOS, so no leftovers from a failed copy,
        // such as "partial", remain.
        EXPECT_EQ(QDir(current() + QStringLiteral("/Contents")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("Info.plist"), QStringLiteral("MacOS")}));
        EXPECT_EQ(openedText(), QStringLiteral("old"));
        // The staging copy must be left as it was.
        EXPECT_EQ(marker(newApp()), QStringLiteral("new"));
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_tools;
    QString m_fakeBin;
    QString m_previousOverride;
    std::unique_ptr<QProcess> m_live;
};

TEST_F(HelperScriptRun, SwapsTheAppKeepsThePreviousOneAndOpensTheNewOne)
{
    // A kept copy marked "older" must end up replaced by "old".
    writeApp(kept(), "older"); // kept by an earlier update
    const qint64 pid = endedProcessId();

    EXPECT_EQ(run(pid), 0);

    EXPECT_EQ(marker(current()), QStringLiteral("new"));
    EXPECT_EQ(marker(kept()), QStringLiteral("old"));
    // The staging app must be gone after the swap.
    EXPECT_FALSE(QFileInfo::exists(newApp()));
    EXPECT_EQ(openedText(), QStringLiteral("new"));
    // One quarantine removal on the swapped app, with its path arriving as a single argument
    // despite the newline in it.
    EXPECT_EQ(callsOf(m_tools, QStringLiteral("xattr")),
              (QList<QStringList>{{QStringLiteral("-dr"), QStringLiteral("com.apple.quarantine"), current()}}));
    const QString text = logText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("== "))) << text.toStdString();
    // The pid and both paths must be logged exactly as given.
    EXPECT_TRUE(text.contains(QStringLiteral(" helper start pid=%1 cur=%2 new=%3\n").arg(pid).arg(current(), newApp())))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("swapped; opening\n== done\n"))) << text.toStdString();
    expectNothingRan();
}

// Fields: name becomes the test name, dittoBody replaces the fake ditto, and reason is the text
// the log must give after "restoring the previous app: ".
struct CopyFailure {
    const char* name;
    const char* dittoBody;
    const char* reason;
};

class HelperScriptCopyFailure : public HelperScriptRun, public ::testing::WithParamInterface<CopyFailure> {};

TEST_P(HelperScriptCopyFailure, PutsThePreviousAppBackAndStartsIt)
{
    setDitto(QString::fromUtf8(GetParam().dittoBody));

    // Exit status 1 means the old app was put back and started.
    EXPECT_EQ(run(endedProcessId()), 1);

    expectOldAppRestarted();
    // The old app came back out of "previous", and this test had no earlier kept copy, so nothing
    // is left there.
    EXPECT_FALSE(QFileInfo::exists(kept()));
    EXPECT_TRUE(logText().contains(QStringLiteral("restoring the previous app: ") + QLatin1String(GetParam().reason)))
        << logText().toStdString();
    expectNothingRan();
}

// The third case checks that a folder named Info.plist counts as missing. The lambda turns each
// case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperScriptCopyFailure,
    ::testing::Values(
        CopyFailure{"CopyFailsHalfWay",
                    "mkdir -p \"$2/Contents\" && echo half >\"$2/Contents/partial\"; exit 1", "ditto failed"},
        CopyFailure{"CopyHasNoInfoPlist", "cp -R \"$1\" \"$2\" && rm \"$2/Contents/Info.plist\"",
                    "the copy has no Info.plist"},
        CopyFailure{"CopyHasAFolderForInfoPlist",
                    "cp -R \"$1\" \"$2\" && rm \"$2/Contents/Info.plist\" && mkdir \"$2/Contents/Info.plist\"",
                    "the copy has no Info.plist"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fields: name is the test name; command and body make a shadowed command, or command is nullptr
// to use a previous folder that cannot be created; logged is expected log text; previousKept marks
// cases where the copy in "previous" is the only whole one.
struct MoveAsideFailure {
    const char* name;
    const char* command; // shadowed for the script, or nullptr
    const char* body;
    const char* logged;
    bool previousKept; // the copy in "previous" must survive
};

class HelperScriptMoveAsideFailure : public HelperScriptRun,
                                     public ::testing::WithParamInterface<MoveAsideFailure> {};

TEST_P(HelperScriptMoveAsideFailure, LeavesTheCurrentAppAndStartsItAgain)
{
    const MoveAsideFailure& c = GetParam();
    writeApp(kept(), "older"); // kept by an earlier update
    // Each case breaks the move aside in a different way, either through a shadowed command or
    // through a previous path under a regular file.
    if (c.command) {
        shadow(QString::fromLatin1(c.command), QString::fromUtf8(c.body));
    } else {
        writeFile(m_root + QStringLiteral("/update/not-a-folder"), "x");
        m_previousOverride = m_root + QStringLiteral("/update/not-a-folder/previous");
    }

    EXPECT_EQ(run(endedProcessId()), 1);

    EXPECT_TRUE(logText().contains(QLatin1String(c.logged))) << logText().toStdString();
    // The failure comes before any copy, so ditto must never run.
    EXPECT_EQ(callsOf(m_tools, QStringLiteral("ditto")), QList<QStringList>{});
    // Some app is opened in every case.
    EXPECT_FALSE(openedText().isEmpty());
    // An app nested inside the kept copy would mean the app was moved into an existing folder.
    EXPECT_FALSE(QFileInfo::exists(kept() + QStringLiteral("/Quillane.app")));
    if (c.previousKept) {
        // The current app is incomplete; "previous" holds the only whole copy.
        EXPECT_EQ(marker(kept()), QStringLiteral("old"));
        EXPECT_TRUE(QFileInfo::exists(kept() + QStringLiteral("/Contents/MacOS/Quillane")));
    } else {
        expectOldAppRestarted();
        // In these cases the kept copy must not be the old app: the failed attempt did not take
        // its place.
        EXPECT_NE(marker(kept()), QStringLiteral("old"));
    }
    expectNothingRan();
}

// The rm shadow fails only for a path ending in previous/Quillane.app and passes every other call
// to the real /bin/rm.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperScriptMoveAsideFailure,
    ::testing::Values(
        MoveAsideFailure{"PreviousCannotBeCreated", nullptr, nullptr, "cannot create ", false},
        // A move across file systems that failed while copying: the current
        // app is whole, so the half copy goes.
        MoveAsideFailure{"MoveFailsWhileCopying", "mv",
                         "mkdir -p \"$2/Contents\" && echo half >\"$2/Contents/Info.plist\"; exit 1",
                         "cannot move the current app; nothing changed", false},
        // It copied everything and failed while deleting the original: the
        // copy is the only whole one and stays.
        MoveAsideFailure{"MoveFailsWhileDeleting", "mv",
                         "cp -R \"$1\" \"$2\" && rm \"$1/Contents/Info.plist\"; exit 1",
                         "cannot move the current app; nothing changed", true},
        // An older previous copy that cannot be removed would swallow the
        // current app (mv into an existing folder).
        MoveAsideFailure{"OldPreviousCannotBeRemoved", "rm",
                         "case \"$2\" in */previous/Quillane.app) exit 1;; esac; exec /bin/rm \"$@\"",
                         "cannot remove ", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelperScriptRun, WaitsForTheConsoleToQuitThenSwaps)
{
    // The live process stands in for a console that has not quit yet.
    const qint64 pid = liveProcessId();
    const std::unique_ptr<QProcess> script = start(pid, {200, QStringLiteral("0.05")});

    // For 400 ms the script must keep waiting, with nothing swapped and nothing opened.
    pumpEvents(400);
    EXPECT_EQ(script->state(), QProcess::Running);
    EXPECT_EQ(marker(current()), QStringLiteral("old"));
    EXPECT_TRUE(openedText().isEmpty());

    endLiveProcess();
    // Once that process is gone, the script must finish within 3 s.
    ASSERT_TRUE(waitUntil([&] { return script->state() == QProcess::NotRunning; }, 3000));
    EXPECT_EQ(script->exitCode(), 0);
    EXPECT_EQ(marker(current()), QStringLiteral("new"));
}

TEST_F(HelperScriptRun, GivesUpWithoutChangingAnythingWhenTheConsoleStaysUp)
{
    const qint64 pid = liveProcessId();
    QElapsedTimer elapsed;
    elapsed.start();

    // Exit status 2 means the script gave up and changed nothing.
    EXPECT_EQ(run(pid, {4, QStringLiteral("0.05")}), 2);

    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_TRUE(logText().endsWith(QStringLiteral("app still running after 60 s; nothing changed\n")))
        << logText().toStdString();
    EXPECT_EQ(marker(current()), QStringLiteral("old"));
    EXPECT_EQ(marker(newApp()), QStringLiteral("new"));
    // Giving up must happen before the previous folder is even created.
    EXPECT_FALSE(QFileInfo::exists(previous()));
    EXPECT_TRUE(openedText().isEmpty());
}

TEST(HelperScriptText, QuotedWordsReachTheShellUnchanged)
{
    // The samples cover empty text, single quotes alone and in a row, every kind of expansion, a
    // backslash with a double quote, a newline, a glob and command separators.
    for (const QString& text : {QString(), QStringLiteral("plain"), QStringLiteral("it's"), QStringLiteral("'''"),
                                QStringLiteral("$(echo no) `echo no` $HOME ${x:-y}"), QStringLiteral("a\\b\"c"),
                                QStringLiteral("two\nlines"), QStringLiteral("*; rm -rf x &")}) {
        QProcess shell;
        // printf '%s' prints its argument without reading escapes, so the output equals the text
        // only if the shell got it unchanged.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' ") + shellQuote(text)});
        ASSERT_TRUE(shell.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), text) << text.toStdString();
    }
}

TEST(HelperScriptText, RefusesAWaitThatIsNotANumber)
{
    // A wait with shell syntax in it, or a negative count, throws before any script text is built.
    EXPECT_THROW(helperScriptText({}, {600, QStringLiteral("0.1; reboot")}), std::invalid_argument);
    EXPECT_THROW(helperScriptText({}, {-1, QStringLiteral("0.1")}), std::invalid_argument);
}

} // namespace
