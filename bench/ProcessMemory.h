#pragma once
// The memory figures a process reports of itself.

#include <QByteArray>
#include <QFile>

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

} // namespace quillane::bench
