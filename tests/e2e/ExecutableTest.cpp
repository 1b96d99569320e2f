// The real executable: it loads the application library, draws the
// sign-in screen (no saved session on this machine) and stops through the
// console's own Quit item with status 0.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(Executable, StartsOnTheSignInScreenAndQuitsFromItsMenu)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILLANE_HOST_REPORT", "first-page");
    process.setProcessEnvironment(env);
    process.start(QUILLANE_HOST_EXE, {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const bool finished = process.waitForFinished(40000);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    ASSERT_TRUE(finished) << "the console did not stop";
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.constData();
    EXPECT_EQ(process.exitCode(), 0) << err.constData();
    const QJsonObject report = QJsonDocument::fromJson(process.readAllStandardOutput().trimmed()).object();
    EXPECT_EQ(report["page"].toString(), "login");
    EXPECT_FALSE(report["firstFrameNs"].toString().isEmpty());
}

} // namespace
