#pragma once

// What a spy on FileEventSource::batch has recorded.

#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace kestrival::test {

/// Whether any batch the spy recorded names `path`.
inline bool anyBatchNames(const QSignalSpy &batches, const QString &path)
{
    for (const QList<QVariant> &batch : std::as_const(batches)) {
        if (batch.at(0).toStringList().contains(path))
            return true;
    }
    return false;
}

} // namespace kestrival::test
