/*
 * Lets Qt Test tables carry device records and kinds, and prints them readably when a QCOMPARE
 * fails: kindName spells out each kind, and the toString overloads hand Qt Test heap copies made
 * with qstrdup, which it frees itself.
 */
#pragma once

#include "engine/state/deviceinfo.h"

#include <QMetaType>
#include <QTest>

namespace kestrival {

// Any value outside the four listed kinds falls through the switch and is printed as "?".
inline const char *kindName(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::iosSimulator: return "iosSimulator";
    case DeviceKind::androidEmulator: return "androidEmulator";
    case DeviceKind::realDevice: return "realDevice";
    case DeviceKind::other: return "other";
    }
    return "?";
}

inline char *toString(const DeviceKind &kind) { return qstrdup(kindName(kind)); }

inline char *toString(const DeviceInfo &d)
{
    const QString text = QStringLiteral("{%1, %2, %3, booted=%4, boot=%5, available=%6}")
                             .arg(d.id, d.name, QLatin1StringView(kindName(d.kind)))
                             .arg(d.isBooted)
                             .arg(d.bootCommandID.value_or(QStringLiteral("<none>")))
                             .arg(d.isAvailable);
    return qstrdup(text.toUtf8().constData());
}

/// Terse builder for expected devices.
inline DeviceInfo device(const QString &id, const QString &name, DeviceKind kind, bool booted,
                         std::optional<QString> boot, bool available)
{
    return DeviceInfo{id, name, kind, booted, std::move(boot), available};
}

} // namespace kestrival

// Registering the types lets QTest::addColumn and QFETCH carry them, optional devices included.
Q_DECLARE_METATYPE(kestrival::DeviceInfo)
Q_DECLARE_METATYPE(std::optional<kestrival::DeviceInfo>)
Q_DECLARE_METATYPE(kestrival::DeviceKind)
