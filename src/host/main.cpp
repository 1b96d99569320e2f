// The console's executable: it makes the window, registers the native
// plug-ins and hands the window's content area to the application library.

#include "host/HostPluginRegistry.h"
#include "host/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAction>
#include <QLibrary>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <cstdio>

using namespace quillane;

namespace {

QString libraryPath()
{
    // The path is resolved from the executable's own directory, not the working directory, so the
    // library is found wherever the executable is started from.
    return QDir(QCoreApplication::applicationDirPath()).filePath("../Frameworks/libApp.so");
}

// Diagnostics for the host's own test: describe the window and quit.
void reportAndQuit(const MainWindow& window, const HostPluginRegistry& registry)
{
    // The report is one compact JSON line. x and y come from geometry(), which for a top-level
    // widget excludes the frame.
    QJsonObject report{
        {"title", window.windowTitle()},
        {"minimumWidth", window.minimumWidth()},
        {"minimumHeight", window.minimumHeight()},
        {"width", window.width()},
        {"height", window.height()},
        {"x", window.geometry().x()},
        {"y", window.geometry().y()},
        {"plugins", QJsonArray::fromStringList(registry.pluginNames())},
        {"contentChildren", int(window.contentArea()->children().size())},
    };
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    // The line is flushed before exiting, so a reader on the pipe gets it even though the process
    // ends right after.
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

// Diagnostics for the executable's end-to-end test and the start-up
// benchmark: waits for the console's first page to be drawn (sign-in,
// unreachable or shell), reports which and when (steady clock), then quits
// through the console's own Quit item.
class FirstPageProbe final : public QObject {
public:
    explicit FirstPageProbe(MainWindow& window) : QObject(&window), m_window(window)
    {
        // A filter on the application sees the paint events of every widget, so the page is caught
        // whichever widget draws first.
        qApp->installEventFilter(this);
        // If none of the three pages paints within 30 s, the probe prints an error line and the
        // process exits with status 4.
        QTimer::singleShot(30000, this, [] {
            std::fputs("{\"error\":\"no page was drawn within 30 s\"}\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(4);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        static const QSet<QString> pages{"login", "unreachable", "shell"};
        // Only the first paint of a widget named as one of the pages counts. Returning false
        // passes every event on unchanged, so the probe never alters drawing.
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType() ||
            !pages.contains(watched->objectName()))
            return false;
        m_seen = true;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const QJsonObject report{
            {"page", watched->objectName()},
            {"firstFrameNs", QString::number(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())},
        };
        // Reporting and quitting are deferred to the event loop, so the quit does not happen
        // inside the dispatch of the paint event.
        QTimer::singleShot(0, this, [this, report] { reportAndQuit(report); });
        return false;
    }

private:
    void reportAndQuit(const QJsonObject& report)
    {
        std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputs("\n", stdout);
        std::fflush(stdout);
        // The quit action is looked up by object name among the window's descendants. Without it
        // the process exits with status 3.
        if (auto* quit = m_window.findChild<QAction*>("menu-quit"))
            quit->trigger();
        else
            QCoreApplication::exit(3);
    }

    MainWindow& m_window;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillane");
    QApplication::setQuitOnLastWindowClosed(true);

    // The window exists before the plug-ins are registered, because registration is handed the
    // window.
    MainWindow window;
    HostPluginRegistry registry;
    registerGeneratedPlugins(registry, &window);

    QLibrary library(libraryPath());
    // A library that fails to load, or lacks the entry, ends the process with status 2 before any
    // window is shown.
    if (!library.load()) {
        std::fprintf(stderr, "Quillane: cannot load the application library %s: %s\n",
                     qPrintable(library.fileName()), qPrintable(library.errorString()));
        return 2;
    }
    // The resolved address is cast to the entry's function type, so the exported symbol must have
    // exactly that signature.
    auto entry = reinterpret_cast<EntryFunction>(library.resolve(entrySymbol));
    if (!entry) {
        std::fprintf(stderr, "Quillane: the application library %s has no entry %s\n",
                     qPrintable(library.fileName()), entrySymbol);
        return 2;
    }
    // The library builds the console inside the content area before show(), so the first frame
    // already holds it.
    entry(window.contentArea(), &registry);
    window.show();

    // QUILLANE_HOST_REPORT picks a diagnostic. "first-page" attaches the probe. Any other
    // non-empty value reports the window once the loop starts. Unset, the console runs normally.
    const QByteArray report = qgetenv("QUILLANE_HOST_REPORT");
    // The probe takes the window as its QObject parent, so it is not deleted here.
    if (report == "first-page")
        new FirstPageProbe(window);
    else if (!report.isEmpty())
        QTimer::singleShot(0, &window, [&] { reportAndQuit(window, registry); });
    return app.exec();
}
