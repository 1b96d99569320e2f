// Starts the real executable, which loads the real application library.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What one run of the executable left behind: how it ended, its exit code and everything it wrote
// to standard output and standard error.
struct HostRun {
    QProcess::ExitStatus exitStatus;
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// The offscreen platform with one screen of `size` and no window frame.
QString offscreenWithScreen(const QTemporaryDir& dir, QSize size)
{
    // A DPI of 96 and a device pixel ratio of 1 make logical and device pixels equal, so the sizes
    // the executable reports compare directly with `size`.
    const QJsonObject screen{{"name", "screen"}, {"x", 0},          {"y", 0},
                             {"width", size.width()}, {"height", size.height()}, {"logicalDpi", 96},
                             {"logicalBaseDpi", 96}, {"dpr", 1}};
    // Without frame margins the window's position is its content's position, which is why the
    // centred case expects exactly (300, 130).
    const QJsonObject config{{"windowFrameMargins", false}, {"screens", QJsonArray{screen}}};
    const QString path = dir.filePath("screens.json");
    QFile file(path);
    // EXPECT rather than ASSERT because the function returns a value; a failed open is recorded
    // and the path is still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson());
    // A QT_QPA_PLATFORM value: the platform plugin name, then its option after the colon.
    return "offscreen:configfile=" + path;
}

HostRun runHost(const QString& exe, const QString& platform = "offscreen",
                const QList<std::pair<QString, QString>>& extraEnv = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    // Set on every run: the tests parse standard output as one JSON object with the window's
    // title, geometry, plugins and content.
    env.insert("QUILLANE_HOST_REPORT", "1");
    // Extra variables go in after the defaults, so they can replace them.
    for (const auto& [name, value] : extraEnv)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(exe, {});
    // On a timeout the failure is recorded and whatever output exists is still read.
    EXPECT_TRUE(process.waitForFinished(30000)) << "host did not finish";
    return {process.exitStatus(), process.exitCode(), process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// A copy of the executable in a bundle layout of its own, with `library`
// (or nothing) where the application library belongs.
QString bundleCopy(const QTemporaryDir& dir, const QByteArray* library)
{
    const QString contents = dir.filePath("Quillane.app/Contents");
    QDir().mkpath(contents + "/MacOS");
    QDir().mkpath(contents + "/Frameworks");
    const QString exe = contents + "/MacOS/Quillane";
    // The copy looks for its library inside this temporary bundle, not beside the built
    // executable.
    EXPECT_TRUE(QFile::copy(QUILLANE_HOST_EXE, exe));
    // A null `library` leaves Frameworks empty: the missing-library case.
    if (library) {
        QFile lib(contents + "/Frameworks/libApp.so");
        EXPECT_TRUE(lib.open(QIODevice::WriteOnly));
        lib.write(*library);
    }
    return exe;
}

TEST(Host, OpensTheWindowAndRegistersBothPluginsInOrder)
{
    QTemporaryDir dir;
    const HostRun run = runHost(QUILLANE_HOST_EXE, offscreenWithScreen(dir, QSize(1920, 1080)));
    ASSERT_EQ(run.exitStatus, QProcess::NormalExit) << run.err.constData();
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();

    // trimmed drops the trailing newline; output that is not JSON yields an empty object, so each
    // field check fails instead of the test crashing.
    const QJsonObject report = QJsonDocument::fromJson(run.out.trimmed()).object();
    EXPECT_EQ(report["title"].toString(), "Quillane");
    EXPECT_EQ(report["minimumWidth"].toInt(), 1040);
    EXPECT_EQ(report["minimumHeight"].toInt(), 680);
    EXPECT_EQ(report["width"].toInt(), 1320);
    EXPECT_EQ(report["height"].toInt(), 820);
    // (1920 − 1320) / 2 = 300 and (1080 − 820) / 2 = 130.
    EXPECT_EQ(QPoint(report["x"].toInt(), report["y"].toInt()), QPoint(300, 130)) << "centred";
    // The array comparison is order-sensitive, so the registration order is checked too.
    EXPECT_EQ(report["plugins"].toArray(), QJsonArray({"file_chooser", "keychain"}));
    EXPECT_GT(report["contentChildren"].toInt(), 1) << "the library put nothing in the window";
}

TEST(Host, TheLibraryFindsEverySymbolItCallsWhenOpened)
{
    // The executable gives the library the abseil, protobuf and re2 symbols
    // it calls. Bound when the library is opened rather than at each first
    // call, a symbol that nothing gives fails the load instead of passing
    // unnoticed until the console calls it.
    QTemporaryDir dir;
    const HostRun run =
        runHost(QUILLANE_HOST_EXE, offscreenWithScreen(dir, QSize(1920, 1080)), {{"LD_BIND_NOW", "1"}});
    ASSERT_EQ(run.exitStatus, QProcess::NormalExit) << run.err.constData();
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_GT(QJsonDocument::fromJson(run.out.trimmed()).object()["contentChildren"].toInt(), 1);
}

TEST(Host, TheFirstWindowStaysWithinASmallerScreen)
{
    const struct {
        QSize screen;
        QSize window;
        QSize minimum;
    } cases[] = {
        {QSize(1280, 800), QSize(1280, 800), QSize(1040, 680)},
        {QSize(1000, 600), QSize(1000, 600), QSize(1000, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.width());
        QTemporaryDir dir;
        const HostRun run = runHost(QUILLANE_HOST_EXE, offscreenWithScreen(dir, c.screen));
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QJsonObject report = QJsonDocument::fromJson(run.out.trimmed()).object();
        EXPECT_EQ(QSize(report["width"].toInt(), report["height"].toInt()), c.window);
        EXPECT_EQ(QSize(report["minimumWidth"].toInt(), report["minimumHeight"].toInt()), c.minimum);
        // A window as large as the screen can only sit at its origin.
        EXPECT_EQ(QPoint(report["x"].toInt(), report["y"].toInt()), QPoint(0, 0));
    }
}

TEST(Host, BundleLayoutHoldsInfoPlist)
{
    // QUILLANE_BUNDLE_DIR joins the literal at compile time.
    QFile plist(QUILLANE_BUNDLE_DIR "/Contents/Info.plist");
    ASSERT_TRUE(plist.open(QIODevice::ReadOnly));
    const QByteArray text = plist.readAll();
    EXPECT_TRUE(text.contains("<string>com.velmora.quillane</string>"));
    // The checks include the newline and tab between key and value, so a plist laid out with other
    // whitespace fails them.
    EXPECT_TRUE(text.contains("<key>CFBundleVersion</key>\n\t<string>10</string>"));
    EXPECT_TRUE(text.contains("<key>CFBundleShortVersionString</key>\n\t<string>1.0.0</string>"));
    EXPECT_TRUE(text.contains("<key>CFBundleExecutable</key>\n\t<string>Quillane</string>"));
}

TEST(Host, MissingOrBrokenLibraryIsReportedNotACrash)
{
    const QByteArray broken("this is not a shared library");
    for (const QByteArray* library : {static_cast<const QByteArray*>(nullptr), &broken}) {
        QTemporaryDir dir;
        const HostRun run = runHost(bundleCopy(dir, library));
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
        // A normal exit with a non-zero code means the executable ended itself with an error
        // rather than crashing.
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains("cannot load the application library")) << run.err.constData();
    }
}

} // namespace
