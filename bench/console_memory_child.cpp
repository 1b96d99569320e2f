// The console of the memory benchmark (see console_memory.cpp): the window
// as the executable makes it, with the console root inside, restored from a
// saved session against the driver's development server. It waits for the
// catalogue, opens every section in turn, lets the allocator settle, and
// prints its resident set size:
//
//   RESULT rss_mib=<now> hwm_mib=<peak> anon_mib=<heap, stacks> file_mib=<mapped files>
//          channels=<count>
//
// Arguments: CA path, console port, identity port, then
//   --map          to print the resident set by mapping and what the
//                  allocator holds as well, and each section's time to appear
//   --no-teardown  to end at once after the figures, so that a heap profiler
//                  reports what was live when they were taken as left at the
//                  end
// and the token on stdin.
// Built twice, with the C library's allocator and with the console's.

#include "console/Startup.h"
#include "console/state/SavedSession.h"
#include "console/state/Navigation.h"
#include "console/ui/ConsoleApp.h"
#include "console/ui/Root.h"
#include "console/ui/Shell.h"
#include "core/Async.h"
#include "support/MemoryKeychain.h"
#include "support/Wait.h"

#include "ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

using namespace quillane;

namespace {

QCoro::Task<> openConsole(QPointer<QMainWindow> window, test::MemoryKeychain* keychain, StartupSettings settings,
                          ConsoleApp** app)
{
    SessionController* controller = co_await startSession(window, keychain, std::move(settings));
    if (!controller || !window)
        co_return;
    *app = new ConsoleApp(controller, window->centralWidget());
    window->centralWidget()->layout()->addWidget(*app);
}

Shell* shellOf(ConsoleApp* app)
{
    return app ? qobject_cast<Shell*>(app->root()->currentPage()) : nullptr;
}

// Deletes what was left to deleteLater(), such as the screen of the section
// shown before. The executable's event loop does that when control returns
// to it; this program waits in processEvents(), which never does, so every
// screen it opened would otherwise stay alive and count.
void deleteLeftScreens()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows `section`, leaving it time to load what it lists. With `report`,
// prints to stderr how long its screen took to appear and the resident set
// while it is shown: what keeping it built would hold, against what making
// it again costs.
bool showSection(ConsoleApp* app, Section section, bool report)
{
    QElapsedTimer shown;
    shown.start();
    app->navigation()->go(section);
    if (!test::waitUntil([&] { return shellOf(app) && shellOf(app)->screenSection() == section; }, 20000)) {
        std::fprintf(stderr, "section %s did not open\n", qPrintable(sectionName(section)));
        return false;
    }
    const qint64 shownMs = shown.elapsed();
    test::pumpEvents(1500);
    deleteLeftScreens();
    if (report)
        std::fprintf(stderr, "section %-9s shown in %4lld ms, resident set %.1f MiB\n",
                     qPrintable(sectionName(section)), shownMs, bench::statusMiB("VmRSS"));
    return true;
}

// Shows every section in turn.
bool openEverySection(ConsoleApp* app, bool report)
{
    for (Section section : {Section::channels, Section::bundles, Section::packages, Section::publish,
                            Section::audit, Section::users}) {
        if (!showSection(app, section, report))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: console_memory_child CA-PATH CONSOLE-PORT IDENTITY-PORT < token\n");
        return 2;
    }
    QTextStream in(stdin);
    const QString token = in.readLine().trimmed();
    test::MemoryKeychain keychain;
    keychain.items.insert(KeychainSessionStore::key, SavedSession{"olivia", token, false}.toJson());

    QMainWindow window;
    window.resize(1320, 820);
    window.setCentralWidget(new QWidget);
    window.centralWidget()->setLayout(new QVBoxLayout);
    window.centralWidget()->layout()->setContentsMargins(0, 0, 0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;

    StartupSettings settings;
    settings.caPath = args[0];
    settings.session.endpoint = Endpoint{"127.0.0.1", args[1].toInt(), "console.quillane.test"};
    settings.identityEndpoint = Endpoint{"127.0.0.1", args[2].toInt(), "identity.quillane.test"};
    settings.installUpdater = nullptr;
    ConsoleApp* app = nullptr;
    detach(openConsole(&window, &keychain, std::move(settings), &app));

    const auto catalogLoaded = [&] {
        Workspace* workspace = shellOf(app) ? app->session()->workspace() : nullptr;
        return workspace && workspace->catalog().loaded();
    };
    if (!test::waitUntil(catalogLoaded, 120000)) {
        std::fprintf(stderr, "the catalogue did not load\n");
        return 4;
    }
    if (!openEverySection(app, args.contains("--map")))
        return 5;
    // Freed pages go back to the system a little after they were last used.
    deleteLeftScreens();
    test::pumpEvents(3000);
    if (args.contains("--map")) {
        bench::printMappings();
        bench::printAllocator();
    }
    std::printf("RESULT rss_mib=%.1f hwm_mib=%.1f anon_mib=%.1f file_mib=%.1f channels=%d\n", bench::statusMiB("VmRSS"),
                bench::statusMiB("VmHWM"), bench::statusMiB("RssAnon"), bench::statusMiB("RssFile"),
                int(app->session()->workspace()->catalog().channels()->size()));
    std::fflush(stdout);
    // The first section was shown at sign-in: how long showing it again takes.
    if (args.contains("--map") && !showSection(app, Section::channels, true))
        return 5;
    if (args.contains("--no-teardown"))
        std::_Exit(0);
    return 0;
}
