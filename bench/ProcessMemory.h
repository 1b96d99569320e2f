#pragma once
// The memory figures a process reports of itself.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace quillane::bench {

// A field of /proc/self/status given in kB ("VmRSS" now, "VmHWM" at the
// peak), in MiB; 0 when it cannot be read.
inline double statusMiB(const QByteArray& field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// What a mapping of /proc/self/smaps is counted as: a file by its name
// (a shared library's code and its relocated data both count under it),
// the main heap and stack, or anonymous memory by the size of its mapping:
// threads' stacks are 8 MiB mappings (so are some of jemalloc's extents),
// glibc's thread arenas and jemalloc's extents are the other large ones.
inline QByteArray mappingKind(const QByteArray& path, qulonglong sizeKiB)
{
    if (path.startsWith('/'))
        return QFileInfo(QString::fromUtf8(path)).fileName().toUtf8();
    if (!path.isEmpty())
        return path;
    if (sizeKiB == 8192)
        return "anon: 8 MiB (thread stacks, allocator extents)";
    return sizeKiB >= 1024 ? "anon: 1 MiB or more (arenas, extents, images)" : "anon: under 1 MiB";
}

// Prints the resident set of this process by kind of mapping, largest
// first, one "MAP <MiB> <written MiB> <mappings> <kind>" line each;
// the written part (Private_Dirty) of a library is its relocated and written
// data, the rest its code and read-only data as read from the file.
inline void printMappings()
{
    QFile smaps("/proc/self/smaps");
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    struct Figures {
        double rss = 0;
        double written = 0;
        int mappings = 0;
    };
    std::map<QByteArray, Figures> byKind;
    QByteArray kind;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !line.startsWith("VmFlags")) {
            const QList<QByteArray> range = fields[0].split('-');
            const qulonglong sizeKiB = (range[1].toULongLong(nullptr, 16) - range[0].toULongLong(nullptr, 16)) / 1024;
            kind = mappingKind(fields.size() >= 6 ? fields.mid(5).join(' ') : QByteArray(), sizeKiB);
            ++byKind[kind].mappings;
        } else if (fields.size() >= 2 && fields[0] == "Rss:") {
            byKind[kind].rss += fields[1].toDouble() / 1024.0;
        } else if (fields.size() >= 2 && fields[0] == "Private_Dirty:") {
            byKind[kind].written += fields[1].toDouble() / 1024.0;
        }
    }
    std::vector<std::pair<QByteArray, Figures>> sorted(byKind.begin(), byKind.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.rss > b.second.rss; });
    for (const auto& [name, figures] : sorted) {
        if (figures.rss >= 0.05)
            std::printf("MAP %7.2f %7.2f %4d %s\n", figures.rss, figures.written, figures.mappings, name.constData());
    }
}

// Prints what the allocator holds, in MiB, on one "ALLOC" line:
// jemalloc's figures when it is linked in (looked up at run time, so that
// the same source serves both builds), else glibc's.
inline void printAllocator()
{
    using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);
    const auto mallctl = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    constexpr double mib = 1024.0 * 1024.0;
    if (!mallctl) {
        const struct mallinfo2 info = mallinfo2();
        std::printf("ALLOC glibc in_use=%.2f free_in_heap=%.2f mmapped=%.2f\n", double(info.uordblks) / mib,
                    double(info.fordblks) / mib, double(info.hblkhd) / mib);
        return;
    }
    uint64_t epoch = 1;
    size_t length = sizeof(epoch);
    mallctl("epoch", &epoch, &length, &epoch, length);
    const auto value = [&](const char* name) {
        size_t v = 0;
        size_t size = sizeof(v);
        return mallctl(name, &v, &size, nullptr, 0) == 0 ? double(v) : -1.0;
    };
    // Dirty and muzzy pages are counted over all arenas (4096 is jemalloc's
    // MALLCTL_ARENAS_ALL).
    const double page = value("arenas.page");
    std::printf("ALLOC jemalloc allocated=%.2f active=%.2f metadata=%.2f resident=%.2f mapped=%.2f "
                "retained=%.2f dirty=%.2f muzzy=%.2f\n",
                value("stats.allocated") / mib, value("stats.active") / mib, value("stats.metadata") / mib,
                value("stats.resident") / mib, value("stats.mapped") / mib, value("stats.retained") / mib,
                value("stats.arenas.4096.pdirty") * page / mib, value("stats.arenas.4096.pmuzzy") * page / mib);
}

} // namespace quillane::bench
