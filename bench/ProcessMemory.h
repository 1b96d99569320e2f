#pragma once
// The memory figures a process reports of itself.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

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
// the main heap and stack, or anonymous memory by the size of its mapping,
// which tells thread stacks (8 MiB), glibc's thread arenas (64 MiB
// reservations) and the allocators' other extents apart.
inline QByteArray mappingKind(const QByteArray& path, qulonglong sizeKiB)
{
    if (path.startsWith('/'))
        return QFileInfo(QString::fromUtf8(path)).fileName().toUtf8();
    if (!path.isEmpty())
        return path;
    if (sizeKiB == 8192)
        return "anon: 8 MiB (thread stack)";
    if (sizeKiB >= 60 * 1024 && sizeKiB <= 64 * 1024)
        return "anon: 64 MiB reservation (thread arena)";
    return sizeKiB >= 1024 ? "anon: 1 MiB or more" : "anon: under 1 MiB";
}

// Prints to stderr the resident set of this process by kind of mapping,
// largest first, one "MAP <MiB> <mappings> <kind>" line each.
inline void printMappings()
{
    QFile smaps("/proc/self/smaps");
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    std::map<QByteArray, std::pair<double, int>> byKind;
    QByteArray kind;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !line.startsWith("VmFlags")) {
            const QList<QByteArray> range = fields[0].split('-');
            const qulonglong sizeKiB = (range[1].toULongLong(nullptr, 16) - range[0].toULongLong(nullptr, 16)) / 1024;
            kind = mappingKind(fields.size() >= 6 ? fields.mid(5).join(' ') : QByteArray(), sizeKiB);
            ++byKind[kind].second;
        } else if (fields.size() >= 2 && fields[0] == "Rss:") {
            byKind[kind].first += fields[1].toDouble() / 1024.0;
        }
    }
    std::vector<std::pair<QByteArray, std::pair<double, int>>> sorted(byKind.begin(), byKind.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
    for (const auto& [name, figures] : sorted) {
        if (figures.first >= 0.05)
            std::fprintf(stderr, "MAP %7.2f %4d %s\n", figures.first, figures.second, name.constData());
    }
}

} // namespace quillane::bench
