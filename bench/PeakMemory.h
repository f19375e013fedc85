#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The peak resident set size of this process (VmHWM in /proc/self/status), in kB; -1 when it
// cannot be read. The benchmarks' memory figures come from child processes that print it.
inline long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}
