#pragma once

// What the tests of the process runner look at from outside: a process's state and the members of
// a process group, read from /proc.

#include <QDir>
#include <QFile>
#include <QList>

#include <sys/types.h>

namespace kestrival::testing {

/// State letter ('R', 'S', 'Z', ...) and process group of a process; false when there is none.
inline bool processStat(qint64 pid, char *state, qint64 *pgrp)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 3 || fields[0].isEmpty())
        return false;
    *state = fields[0].at(0);
    *pgrp = fields[2].toLongLong();
    return true;
}

/// Gone: no such process, or a zombie waiting for whoever reaps it.
inline bool isGone(qint64 pid)
{
    char state = 0;
    qint64 pgrp = 0;
    return !processStat(pid, &state, &pgrp) || state == 'Z';
}

/// A zombie: ended, not reaped yet.
inline bool isZombie(qint64 pid)
{
    char state = 0;
    qint64 pgrp = 0;
    return processStat(pid, &state, &pgrp) && state == 'Z';
}

/// The processes of group `pgid` that are not zombies.
inline QList<qint64> liveMembers(qint64 pgid)
{
    QList<qint64> members;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        char state = 0;
        qint64 pgrp = 0;
        if (number && processStat(pid, &state, &pgrp) && pgrp == pgid && state != 'Z' && state != 'X')
            members << pid;
    }
    return members;
}

} // namespace kestrival::testing
