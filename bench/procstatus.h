#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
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

/// Voluntary context switches of each thread of a process, by thread id.
inline QMap<QString, qint64> voluntarySwitchesByThread(const QString &process)
{
    const QString tasks = QStringLiteral("/proc/") + process + QStringLiteral("/task/");
    QMap<QString, qint64> byThread;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        byThread.insert(task, procStatusValue(tasks + task + QStringLiteral("/status"), "voluntary_ctxt_switches:"));
    return byThread;
}

/// The wake-ups between two readings of voluntarySwitchesByThread: of the threads in both, and all
/// of those that started in between (a thread that ended in between is not counted).
inline qint64 wakeUpsBetween(const QMap<QString, qint64> &before, const QMap<QString, qint64> &after)
{
    qint64 sum = 0;
    for (auto thread = after.cbegin(); thread != after.cend(); ++thread)
        sum += thread.value() - before.value(thread.key(), 0);
    return sum;
}

/// Resident memory of a process by where it is mapped from, read from /proc/<pid>/smaps: each
/// file by its base name, "[anonymous]" for the heap, stacks and unnamed mappings, and other
/// kernel-named areas ("[vdso]", ...) as named. Values in kB.
struct ResidentMap
{
    QMap<QString, qint64> byMapping;
    /// In the heap, stacks and unnamed mappings.
    qint64 anonymousKb = 0;
    /// The pages of mapped files that the process wrote to (relocations, data): its own copies,
    /// counted as anonymous memory by the kernel.
    qint64 writtenFileKb = 0;
    /// The pages of mapped files as read from them (shared with other processes that map them).
    qint64 fileKb = 0;
};

inline ResidentMap residentMap(const QString &process)
{
    ResidentMap map;
    QFile f(QStringLiteral("/proc/") + process + QStringLiteral("/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return map;
    QString mapping;
    bool anonymous = false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // A mapping's head line starts with its address range, "start-end perms offset dev inode [path]".
        const char first = line.at(0);
        const bool head = ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) && line.indexOf('-') > 0
            && line.indexOf('-') < line.indexOf(' ');
        if (head) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QString path = fields.size() > 5 ? QString::fromLocal8Bit(fields.mid(5).join(' ')) : QString();
            anonymous = path.isEmpty() || path == QLatin1String("[heap]") || path.startsWith(QLatin1String("[stack"))
                || path.startsWith(QLatin1String("[anon"));
            mapping = anonymous ? QStringLiteral("[anonymous]") : path.section(QLatin1Char('/'), -1);
            continue;
        }
        if (line.startsWith("Rss:")) {
            const qint64 kb = line.mid(4).trimmed().split(' ').first().toLongLong();
            map.byMapping[mapping] += kb;
            (anonymous ? map.anonymousKb : map.fileKb) += kb;
        } else if (line.startsWith("Anonymous:") && !anonymous) {
            const qint64 kb = line.mid(10).trimmed().split(' ').first().toLongLong();
            map.writtenFileKb += kb;
            map.fileKb -= kb;
        }
    }
    return map;
}

} // namespace kestrival::bench
