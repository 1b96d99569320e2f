// The console's executable: it makes the window, registers the native
// plug-ins and hands the window's content area to the application library.

#include "host/HostPluginRegistry.h"
#include "host/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QTimer>

#include <cstdio>

using namespace quillane;

namespace {

QString libraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath("../Frameworks/libApp.so");
}

// Diagnostics for the host's own test: describe the window and quit.
void reportAndQuit(const MainWindow& window, const HostPluginRegistry& registry)
{
    QJsonObject report{
        {"title", window.windowTitle()},
        {"minimumWidth", window.minimumWidth()},
        {"minimumHeight", window.minimumHeight()},
        {"width", window.width()},
        {"height", window.height()},
        {"plugins", QJsonArray::fromStringList(registry.pluginNames())},
        {"contentChildren", int(window.contentArea()->children().size())},
    };
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillane");
    QApplication::setQuitOnLastWindowClosed(true);

    MainWindow window;
    HostPluginRegistry registry;
    registerGeneratedPlugins(registry, &window);

    QLibrary library(libraryPath());
    if (!library.load()) {
        std::fprintf(stderr, "Quillane: cannot load the application library %s: %s\n",
                     qPrintable(library.fileName()), qPrintable(library.errorString()));
        return 2;
    }
    auto entry = reinterpret_cast<EntryFunction>(library.resolve(entrySymbol));
    if (!entry) {
        std::fprintf(stderr, "Quillane: the application library %s has no entry %s\n",
                     qPrintable(library.fileName()), entrySymbol);
        return 2;
    }
    entry(window.contentArea(), &registry);
    window.show();

    if (qEnvironmentVariableIsSet("QUILLANE_HOST_REPORT"))
        QTimer::singleShot(0, &window, [&] { reportAndQuit(window, registry); });
    return app.exec();
}
