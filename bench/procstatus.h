#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace kestrival::bench {

/// The number after `key` (as "VmRSS:") in a /proc status file, 0 when absent.
inline qint64 procStatusValue(const QString &file, const QByteArray &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

/// Voluntary context switches of all threads of a process ("self" or a process id): each wake-up
/// from a wait ends in one. Threads that ended are not counted.
inline qint64 voluntarySwitches(const QString &process = QStringLiteral("self"))
{
    const QString tasks = QStringLiteral("/proc/") + process + QStringLiteral("/task/");
    qint64 sum = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sum += procStatusValue(tasks + task + QStringLiteral("/status"), "voluntary_ctxt_switches:");
    return sum;
}

} // namespace kestrival::bench
