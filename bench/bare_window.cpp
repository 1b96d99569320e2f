// The yardstick of the console's memory: a bare Qt Widgets window of the
// console's size, shown and left to settle as long as the console is before
// it is measured; prints its resident set size and quits.
//
//   RESULT rss_mib=<now> hwm_mib=<peak> anon_mib=<heap, stacks> file_mib=<mapped files>
//
// With --map it also prints its resident set by mapping, and what the
// allocator holds, to stderr.

#include "ProcessMemory.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1320, 820);
    window.setCentralWidget(new QLabel("Quillane"));
    window.show();
    const bool map = QCoreApplication::arguments().contains("--map");
    QTimer::singleShot(3000, [map] {
        using quillane::bench::statusMiB;
        if (map) {
            quillane::bench::printMappings();
            quillane::bench::printAllocator();
        }
        std::printf("RESULT rss_mib=%.1f hwm_mib=%.1f anon_mib=%.1f file_mib=%.1f\n", statusMiB("VmRSS"), statusMiB("VmHWM"),
                    statusMiB("RssAnon"), statusMiB("RssFile"));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}
