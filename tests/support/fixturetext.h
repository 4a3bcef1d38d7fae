#pragma once

#include <QFile>
#include <QString>

// Fixture files carry a provenance header ending in this marker line; the payload follows it.
inline QString fixtureText(const QString &relativePath)
{
    QFile file(QStringLiteral(KESTRIVAL_TEST_FIXTURES "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relativePath));
    const QString text = QString::fromUtf8(file.readAll());
    static const QString marker = QStringLiteral("# ---8<--- payload below (verbatim unless stated) ---8<---\n");
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? text : text.mid(at + marker.size());
}
