// Start-up and sign-in figures of the console, medians of several runs:
//
//   cold start to the first frame   a fresh process each run, from its start
//                                   to the first paint: a minimal Qt Widgets
//                                   window; the real executable (sign-in
//                                   screen, no saved session); the console
//                                   root with a saved session (shell)
//   "Sign in" to the shell          in this process, from the click to the
//                                   shell's first paint, against the local
//                                   development server
//   20,000 channels                 the shell's refresh when the catalogue
//                                   notifies, and the longest the UI thread
//                                   was held while the large seed loaded
//
// The cold starts of the executable and the minimal window alternate, and
// with valgrind installed each also runs once under callgrind for its
// instruction count.
//
// Run by hand from a Release build:
//   <build>/bench/console_start [--runs N] [--cold-start-only]
// The development server runs in this process with the test PKI; children
// get its address and CA path as arguments and a session token on stdin.

#include "console/api/GrpcConsoleApi.h"
#include "console/Startup.h"
#include "console/ui/ConsoleApp.h"
#include "console/ui/LoginScreen.h"
#include "console/ui/Root.h"
#include "console/ui/Shell.h"
#include "core/Async.h"
#include "kit/Button.h"
#include "kit/Navigator.h"
#include "kit/Sidebar.h"
#include "kit/TextField.h"
#include "support/MemoryKeychain.h"
#include "support/TestPki.h"
#include "support/Wait.h"
#include "tools/devserver/DevServer.h"

#include "Median.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace quillane;
using quillane::bench::median;
using namespace std::chrono_literals;

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void line(const char* what, const std::vector<double>& ms)
{
    if (ms.empty()) {
        std::printf("%-58s no run completed\n", what);
        std::fflush(stdout);
        return;
    }
    std::printf("%-58s median %8.2f ms  (min %.2f, max %.2f, %zu runs)\n", what, median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), ms.size());
    std::fflush(stdout);
}

// Calls `onFrame` at the first paint of a widget named `name`.
class FirstPaint final : public QObject {
public:
    FirstPaint(QString name, std::function<void()> onFrame) : m_name(std::move(name)), m_onFrame(std::move(onFrame))
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_onFrame && event->type() == QEvent::Paint && watched->objectName() == m_name)
            std::exchange(m_onFrame, {})();
        return false;
    }

private:
    QString m_name;
    std::function<void()> m_onFrame;
};

// The window as the executable makes it, with the console root inside.
struct ConsoleWindow {
    QMainWindow window;
    ConsoleApp* app = nullptr;

    ConsoleWindow()
    {
        window.resize(1320, 820);
        auto* content = new QWidget;
        content->setLayout(new QVBoxLayout);
        content->layout()->setContentsMargins(0, 0, 0, 0);
        window.setCentralWidget(content);
    }
    void show(SessionController* controller)
    {
        app = new ConsoleApp(controller, window.centralWidget());
        window.centralWidget()->layout()->addWidget(app);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the window was not shown\n");
    }
};

StartupSettings settingsFor(const QString& caPath, const Endpoint& console, const Endpoint& identity)
{
    StartupSettings settings;
    settings.caPath = caPath;
    settings.session.endpoint = console;
    settings.identityEndpoint = identity;
    settings.installUpdater = nullptr;
    return settings;
}

// --- the child: the console root with a saved session, to the shell ---

int runSavedChild(const QStringList& args)
{
    // args: caPath consolePort identityPort; the token arrives on stdin.
    QTextStream in(stdin);
    const QString token = in.readLine().trimmed();
    test::MemoryKeychain keychain;
    keychain.items.insert(KeychainSessionStore::key, SavedSession{"olivia", token, false}.toJson());
    ConsoleWindow console;
    FirstPaint probe("shell", [] {
        std::printf("{\"firstFrameNs\":\"%lld\"}\n", static_cast<long long>(steadyNs()));
        std::fflush(stdout);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    });
    const Endpoint consoleEndpoint{"127.0.0.1", args.value(1).toInt(), "console.quillane.test"};
    const Endpoint identityEndpoint{"127.0.0.1", args.value(2).toInt(), "identity.quillane.test"};
    StartupSettings settings = settingsFor(args.value(0), consoleEndpoint, identityEndpoint);
    QPointer<QObject> owner(&console.window);
    detach([](ConsoleWindow* window, QPointer<QObject> owner, test::MemoryKeychain* keychain,
              StartupSettings settings) -> QCoro::Task<> {
        SessionController* controller = co_await startSession(owner, keychain, std::move(settings));
        if (controller)
            window->show(controller);
    }(&console, owner, &keychain, std::move(settings)));
    QTimer::singleShot(30000, [] { QCoreApplication::exit(4); });
    return QApplication::exec();
}

// --- the driver ---

// A program to start cold: what it runs, with what environment and input.
struct ColdProgram {
    QString program;
    QStringList args;
    QProcessEnvironment env;
    QByteArray input;
};

// Starts `cold` once; its first frame's steady time from the start, if it
// printed one.
std::optional<double> coldStart(const ColdProgram& cold)
{
    QProcess process;
    process.setProcessEnvironment(cold.env);
    const qint64 started = steadyNs();
    process.start(cold.program, cold.args);
    if (!cold.input.isEmpty()) {
        process.write(cold.input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const QByteArray out = process.readAllStandardOutput();
    for (const QByteArray& text : out.split('\n')) {
        const QJsonObject report = QJsonDocument::fromJson(text).object();
        if (report.contains("firstFrameNs"))
            return (report["firstFrameNs"].toString().toLongLong() - started) / 1e6;
    }
    return std::nullopt;
}

// Starts each program in turn, `runs` rounds, so that a change of load on
// the machine weighs on all of them alike.
std::vector<std::vector<double>> alternatingColdStarts(const std::vector<ColdProgram>& programs, int runs)
{
    std::vector<std::vector<double>> ms(programs.size());
    for (int i = 0; i < runs; ++i) {
        for (size_t p = 0; p < programs.size(); ++p) {
            if (const std::optional<double> frame = coldStart(programs[p]))
                ms[p].push_back(*frame);
        }
    }
    return ms;
}

// The instructions (callgrind) that `cold` runs from exec to its exit right
// after the first frame; nothing without valgrind.
std::optional<double> instructions(const ColdProgram& cold, const QString& valgrind)
{
    QTemporaryDir dir;
    QProcess process;
    process.setProcessEnvironment(cold.env);
    process.start(valgrind, QStringList{"--tool=callgrind", "--callgrind-out-file=" + dir.filePath("out.%p")}
                                << cold.program << cold.args);
    if (!process.waitForStarted())
        return std::nullopt;
    const qint64 pid = process.processId();
    if (!process.waitForFinished(300000))
        return std::nullopt;
    // A child that the program forks reports a count of its own.
    const QRegularExpression collected(QStringLiteral("==%1== Collected : (\\d+)").arg(pid));
    const QRegularExpressionMatch match = collected.match(QString::fromUtf8(process.readAllStandardError()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

void ratioLine(const char* what, double value, double yardstick)
{
    std::printf("%-58s %.2f\n", what, yardstick > 0 ? value / yardstick : 0.0);
    std::fflush(stdout);
}

// The executable to the sign-in screen beside the minimal window: times,
// alternating, and instructions when valgrind is installed.
void coldStartBesideMinimal(const QProcessEnvironment& env, int runs)
{
    QProcessEnvironment exeEnv = env;
    exeEnv.insert("QUILLANE_HOST_REPORT", "first-page");
    const ColdProgram minimal{MINIMAL_WINDOW_EXE, {}, env, {}};
    const ColdProgram exe{QUILLANE_HOST_EXE, {}, exeEnv, {}};
    const std::vector<std::vector<double>> ms = alternatingColdStarts({minimal, exe}, runs);
    line("cold start: minimal Qt Widgets window", ms[0]);
    line("cold start: executable to the sign-in screen", ms[1]);
    ratioLine("cold start: executable / minimal window (medians)", median(ms[1]), median(ms[0]));
    const QString valgrind = QStandardPaths::findExecutable("valgrind");
    if (valgrind.isEmpty())
        return;
    const std::optional<double> minimalIr = instructions(minimal, valgrind);
    const std::optional<double> exeIr = instructions(exe, valgrind);
    if (!minimalIr || !exeIr) {
        std::printf("%-58s no count\n", "cold start instructions");
        return;
    }
    std::printf("%-58s %.1f M / %.1f M\n", "cold start instructions: minimal window / executable", *minimalIr / 1e6,
                *exeIr / 1e6);
    ratioLine("cold start instructions: executable / minimal window", *exeIr, *minimalIr);
}

devserver::KeyPair keyPair(const test::PemPair& pem)
{
    return {pem.certificatePem.toStdString(), pem.privateKeyPem.toStdString()};
}

std::unique_ptr<devserver::DevServer> startServer(devserver::SeedSize seed)
{
    const test::TestPki& pki = test::TestPki::shared();
    auto config = devserver::DevServer::Config::forTests(keyPair(pki.server("console.quillane.test")),
                                                         keyPair(pki.server("identity.quillane.test")));
    config.seed = seed;
    auto server = std::make_unique<devserver::DevServer>(config);
    server->start();
    return server;
}

std::string passwordOf(const std::string& username)
{
    for (const devserver::SeededAccount& account : devserver::seededAccounts()) {
        if (account.username == username)
            return account.password;
    }
    return {};
}

QString tokenFor(const QByteArray& ca, const devserver::DevServer& server, const std::string& username)
{
    GrpcConsoleApi api(ca, server.consoleEndpoint(), [] {});
    const cv1::LoginResponse reply = test::await(
        api.login(QString::fromStdString(username), QString::fromStdString(passwordOf(username)), {}), 20000);
    return QString::fromStdString(reply.token());
}

// The product's start-up against `server`, with the root in a window.
struct InProcessConsole {
    test::MemoryKeychain keychain;
    QObject owner;
    std::unique_ptr<SessionController> controller;
    ConsoleWindow console;

    InProcessConsole(const QString& caPath, const devserver::DevServer& server)
    {
        controller.reset(test::await(
            startSession(&owner, &keychain, settingsFor(caPath, server.consoleEndpoint(), server.identityEndpoint())),
            20000));
        controller->setParent(nullptr);
        console.show(controller.get());
    }
    ~InProcessConsole()
    {
        delete console.app; // the root before the controller it follows
    }
};

// Signs in through the screen `runs` times: the click to the shell's first paint.
std::vector<double> signInToShell(SessionController* controller, ConsoleWindow& console, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (!test::waitUntil([&] { return console.app->root()->page() == RootPage::signIn; }, 20000)) {
            std::fprintf(stderr, "no sign-in page\n");
            break;
        }
        auto* login = qobject_cast<LoginScreen*>(console.app->root()->currentPage());
        // Typed, as the fields hear only the user's edits (over the name
        // that a later screen offers again).
        login->userField()->lineEdit()->selectAll();
        QTest::keyClicks(login->userField()->lineEdit(), "olivia");
        QTest::keyClicks(login->passwordField()->lineEdit(), QString::fromStdString(passwordOf("olivia")));
        std::optional<qint64> frame;
        FirstPaint probe("shell", [&] { frame = steadyNs(); });
        const qint64 clicked = steadyNs();
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        if (!test::waitUntil([&] { return frame.has_value(); }, 20000)) {
            std::fprintf(stderr, "no shell frame (page %d)\n", int(console.app->root()->page()));
            break;
        }
        ms.push_back((*frame - clicked) / 1e6);
        test::await(controller->signOut(), 20000);
    }
    return ms;
}

// The longest gap between the turns of the UI thread's event loop while it runs.
class StallProbe final : public QObject {
public:
    StallProbe()
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = steadyNs();
            if (m_last)
                m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    double longestMs() const { return m_longest / 1e6; }

private:
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void largeCatalogue(const QString& caPath, int runs)
{
    auto server = startServer(devserver::SeedSize::large());
    InProcessConsole running(caPath, *server);
    SessionController* controller = running.controller.get();
    ConsoleWindow& console = running.console;
    std::vector<double> loads, refreshes, stalls;
    for (int i = 0; i < runs; ++i) {
        if (!test::waitUntil([&] { return console.app->root()->page() == RootPage::signIn; }, 20000))
            return;
        StallProbe stall;
        const qint64 started = steadyNs();
        test::await(controller->signIn("olivia", QString::fromStdString(passwordOf("olivia")), {}), 60000);
        auto badge = [&] {
            auto* shell = qobject_cast<Shell*>(console.app->root()->currentPage());
            VelmoraSidebarRow* row = shell ? shell->sidebar()->row("channels") : nullptr;
            return row ? row->item().badge : QString();
        };
        if (!test::waitUntil([&] { return badge() == "20000"; }, 120000))
            return;
        loads.push_back((steadyNs() - started) / 1e6);
        stalls.push_back(stall.longestMs());
        // The shell's own refresh at 20,000 channels, as a catalogue
        // notification triggers it.
        CatalogStore& catalog = controller->workspace()->catalog();
        for (int k = 0; k < 5; ++k) {
            QElapsedTimer timer;
            timer.start();
            Q_EMIT catalog.changed();
            refreshes.push_back(timer.nsecsElapsed() / 1e6);
        }
        test::await(controller->signOut(), 20000);
    }
    line("20,000 channels: sign-in to the counts in the sidebar", loads);
    line("20,000 channels: shell refresh on a catalogue notification", refreshes);
    line("20,000 channels: longest UI-thread hold during the load", stalls);
}

int runDriver(int runs, bool coldStartOnly)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen"));
    coldStartBesideMinimal(env, runs);
    if (coldStartOnly)
        return 0;

    QTemporaryDir dir;
    const QString caPath = dir.filePath("velmora-ca.crt");
    const QByteArray ca = test::TestPki::shared().caPem();
    QFile caFile(caPath);
    if (!caFile.open(QIODevice::WriteOnly) || caFile.write(ca) != ca.size())
        return 2;
    caFile.close();
    auto server = startServer(devserver::SeedSize::standard());
    const QByteArray token = tokenFor(ca, *server, "olivia").toUtf8() + "\n";
    const ColdProgram saved{QCoreApplication::applicationFilePath(),
                            {"--saved-child", caPath, QString::number(server->consolePort()),
                             QString::number(server->identityPort())},
                            env, token};
    line("cold start: saved session to the shell (300 channels)", alternatingColdStarts({saved}, runs)[0]);

    {
        InProcessConsole running(caPath, *server);
        line("\"Sign in\" to the shell's first frame",
             signInToShell(running.controller.get(), running.console, runs));
    }
    server->stop();
    largeCatalogue(caPath, std::max(3, runs / 2));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.value(0) == "--saved-child")
        return runSavedChild(args.mid(1));
    VelmoraRoute::setTransitionOverride(0);
    const qsizetype runsAt = args.indexOf("--runs");
    const int runs = runsAt >= 0 ? std::max(1, args.value(runsAt + 1).toInt()) : 7;
    return runDriver(runs, args.contains("--cold-start-only"));
}
