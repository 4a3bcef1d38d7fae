#pragma once

#include <QByteArray>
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

} // namespace kestrival::bench
