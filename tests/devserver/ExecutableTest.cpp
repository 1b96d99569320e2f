// The quillane-devserver program: it serves with the certificates of a PKI
// folder, reports its ports, stops on SIGTERM, names a busy port, refuses
// to start without keys, and prints accounts and codes.

#include "console/api/GrpcConsoleApi.h"
#include "console/state/Permissions.h"
#include "rpc/ApiError.h"
#include "support/TestPki.h"
#include "support/Wait.h"
#include "tools/devserver/DevServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace quillane::devserver::test {
namespace {

using quillane::test::waitUntil;

// One limit, in milliseconds, for launching, waiting on output and stopping the child process.
constexpr int processWaitMs = 20'000;

class ExecutableTest : public ::testing::Test {
protected:
    // Writes certificate and key PEM files for both services into the temporary folder that --pki
    // points at.
    ExecutableTest()
    {
        const auto& pki = quillane::test::TestPki::shared();
        write("console", pki.server("console.quillane.test"));
        write("identity", pki.server("identity.quillane.test"));
    }
    // Kills a server still running, for instance after a failed assertion, so it doesn't outlive
    // the test and keep its ports.
    ~ExecutableTest() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(processWaitMs);
        }
    }

    // Files are named <name>.crt and <name>.key; an ASSERT in this void helper returns from the
    // helper only, not from the test.
    void write(const QString& name, const quillane::test::PemPair& pem)
    {
        QFile certificate(dir.filePath(name + ".crt"));
        ASSERT_TRUE(certificate.open(QIODevice::WriteOnly));
        certificate.write(pem.certificatePem);
        QFile key(dir.filePath(name + ".key"));
        ASSERT_TRUE(key.open(QIODevice::WriteOnly));
        key.write(pem.privateKeyPem);
    }

    void start(QStringList arguments)
    {
        process.setProgram(QStringLiteral(QUILLANE_DEVSERVER_EXE));
        process.setArguments(arguments);
        process.start();
        // Fails the test when the program can't be launched within the limit.
        ASSERT_TRUE(process.waitForStarted(processWaitMs));
    }

    // Starts serving on free ports with its data in this test's folder;
    // yields the console's endpoint once the server reports it.
    Endpoint serve(QStringList arguments)
    {
        // Clears the previous run's text, which would otherwise still match the ready pattern with
        // the old ports.
        output.clear();
        // Port 0 lets the server pick free ports; the state file in the temporary folder is what a
        // later run restores sessions from.
        start(QStringList{"--pki", dir.path(), "--console-port", "0", "--identity-port", "0", "--state",
                          dir.filePath("state.json")}
              + arguments);
        // Collects standard output until the ready line appears or the process exits, so a server
        // that dies early doesn't wait out the full limit.
        EXPECT_TRUE(waitUntil(
            [&] {
                output += QString::fromUtf8(process.readAllStandardOutput());
                return output.contains("ready:") || process.state() == QProcess::NotRunning;
            },
            processWaitMs));
        const QRegularExpressionMatch ports =
            QRegularExpression("console 127\\.0\\.0\\.1:(\\d+) .*identity 127\\.0\\.0\\.1:(\\d+)").match(output);
        EXPECT_TRUE(ports.hasMatch()) << output.toStdString();
        // The third field is the host name the console certificate was issued for.
        return {"127.0.0.1", ports.captured(1).toInt(), "console.quillane.test"};
    }

    void stop()
    {
        // terminate sends SIGTERM on Unix; a clean stop is a normal exit with code 0.
        process.terminate();
        ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, processWaitMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    // Runs to the end; yields the exit code.
    int run(QStringList arguments)
    {
        start(std::move(arguments));
        // Both streams are read only after exit, so output and errors hold everything the run
        // printed.
        EXPECT_TRUE(process.waitForFinished(processWaitMs));
        output = QString::fromUtf8(process.readAllStandardOutput());
        errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    }

    QTemporaryDir dir;
    QProcess process;
    QString output;
    QString errors;
};

TEST_F(ExecutableTest, ServesReportsItsPortsAndStops)
{
    // Signs in over TLS trusting the test CA, then reuses the token for WhoAmI.
    const Endpoint console = serve({});
    GrpcConsoleApi api(quillane::test::TestPki::shared().caPem(), console, [] {});
    const cv1::LoginResponse login = quillane::test::await(api.login("olivia", "olivia-dev-pass", ""), processWaitMs);
    api.setToken(QString::fromStdString(login.token()));
    EXPECT_EQ(quillane::test::await(api.whoAmI(), processWaitMs).username(), "olivia");
    quillane::test::await(api.close(), processWaitMs);

    stop();
}

// Three runs on one state file: the second restores the session from the first, the third with
// --fresh does not.
TEST_F(ExecutableTest, ASecondRunRestoresTheSessionUnlessFresh)
{
    QString token;
    {
        GrpcConsoleApi api(quillane::test::TestPki::shared().caPem(), serve({}), [] {});
        token = QString::fromStdString(
            quillane::test::await(api.login("olivia", "olivia-dev-pass", ""), processWaitMs).token());
        quillane::test::await(api.close(), processWaitMs);
    }
    stop();
    // The state file must exist after the first stop for the second run to restore from it.
    ASSERT_TRUE(QFile::exists(dir.filePath("state.json")));

    {
        GrpcConsoleApi api(quillane::test::TestPki::shared().caPem(), serve({}), [] {});
        api.setToken(token);
        EXPECT_EQ(quillane::test::await(api.whoAmI(), processWaitMs).username(), "olivia");
        quillane::test::await(api.close(), processWaitMs);
    }
    stop();

    {
        GrpcConsoleApi api(quillane::test::TestPki::shared().caPem(), serve({"--fresh"}), [] {});
        api.setToken(token);
        // With --fresh the stored session is not restored, so the old token is refused as an
        // ApiError.
        EXPECT_THROW(quillane::test::await(api.whoAmI(), processWaitMs), ApiError);
        quillane::test::await(api.close(), processWaitMs);
    }
    stop();
}

TEST_F(ExecutableTest, NamesABusyPort)
{
    // Turns a PEM pair into the server's KeyPair of certificate and key strings.
    auto keys = [](const char* name) {
        const auto pem = quillane::test::TestPki::shared().server(name);
        return KeyPair{pem.certificatePem.toStdString(), pem.privateKeyPem.toStdString()};
    };
    // An in-process server takes a port first, so the port the program asks for is busy.
    DevServer holder(DevServer::Config::forTests(keys("console.quillane.test"), keys("identity.quillane.test")));
    holder.start();
    const QString port = QString::number(holder.consolePort());
    // Exit code 1 for a busy port, unlike 2 for missing keys and for an unknown option.
    EXPECT_EQ(run({"--pki", dir.path(), "--console-port", port, "--identity-port", "0"}), 1);
    EXPECT_TRUE(errors.contains("port " + port + " on 127.0.0.1 is in use")) << errors.toStdString();
    holder.stop();
}

TEST_F(ExecutableTest, RefusesToStartWithoutKeys)
{
    // Without the console key the PKI folder is incomplete: exit code 2 and no ready line.
    QFile::remove(dir.filePath("console.key"));
    EXPECT_EQ(run({"--pki", dir.path(), "--console-port", "0", "--identity-port", "0"}), 2);
    EXPECT_TRUE(errors.contains("no server certificates and keys")) << errors.toStdString();
    EXPECT_FALSE(output.contains("ready:"));
}

TEST_F(ExecutableTest, AccountsAndCodes)
{
    // Prints a header line, then one row per seeded account in seededAccounts order, which the
    // index arithmetic below relies on.
    ASSERT_EQ(run({"accounts"}), 0);
    for (const SeededAccount& account : seededAccounts())
        EXPECT_TRUE(output.contains(QString::fromStdString(account.username))) << account.username;
    EXPECT_TRUE(output.contains("Scheduler (EPG)"));
    // Every row keeps to the header's columns, and the longest roles (tess
    // holds all three tenant roles) end before the notes begin.
    const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(seededAccounts().size()) + 1);
    // Column starts are taken from the header; each row's password must begin at the same offset.
    const qsizetype passwordAt = lines[0].indexOf("password");
    const qsizetype rolesAt = lines[0].indexOf("roles");
    qsizetype notesAt = -1;
    for (size_t i = 0; i < seededAccounts().size(); ++i) {
        const SeededAccount& account = seededAccounts()[i];
        const QString& line = lines[qsizetype(i) + 1];
        EXPECT_EQ(line.indexOf(QString::fromStdString(account.password)), passwordAt) << account.username;
        if (account.note.empty())
            continue;
        // A note ends its row, so it starts at the row length minus the note length; every note
        // must start at the same column.
        const qsizetype noteAt = line.size() - qsizetype(account.note.size());
        EXPECT_TRUE(line.endsWith(QString::fromStdString(account.note))) << account.username;
        EXPECT_TRUE(notesAt < 0 || noteAt == notesAt) << account.username;
        notesAt = noteAt;
    }
    // A second pass because notesAt is known only after the first loop; accounts without roles are
    // skipped.
    for (size_t i = 0; i < seededAccounts().size(); ++i) {
        const SeededAccount& account = seededAccounts()[i];
        QStringList roles;
        for (cv1::Role role : account.roles)
            roles << roleLabel(role);
        const QString& line = lines[qsizetype(i) + 1];
        if (roles.isEmpty())
            continue;
        EXPECT_EQ(line.indexOf(roles.join(", ")), rolesAt) << account.username;
        // The joined roles must end before the notes column, which the widest role lists test most
        // tightly.
        EXPECT_LT(rolesAt + roles.join(", ").size(), notesAt) << account.username;
    }

    ASSERT_EQ(run({"code", "sofia"}), 0);
    // Prints only six digits and a newline for an account with a second factor.
    EXPECT_TRUE(QRegularExpression("^\\d{6}\\n$").match(output).hasMatch()) << "six digits (not shown)";
    // An account without a second factor exits 1 and prints nothing on standard output.
    EXPECT_EQ(run({"code", "olivia"}), 1);
    EXPECT_TRUE(output.isEmpty());
    // An unknown option exits 2.
    EXPECT_EQ(run({"--no-such-option"}), 2);
}

} // namespace
} // namespace quillane::devserver::test
