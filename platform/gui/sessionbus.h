#pragma once

#include <QDBusConnection>
#include <QString>

namespace kestrival {

/// The session bus when the environment names one, else a connection that is not connected.
/// Without a bus to find, asking for the session bus would make the bus library try to start one
/// (dbus-launch), only to find no portal either.
QDBusConnection sessionBusIfAny();

/// The freedesktop portal's service and object, shared by the settings and the file chooser.
inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace kestrival
