/*
 * Returns the session bus only when DBUS_SESSION_BUS_ADDRESS is set or XDG_RUNTIME_DIR holds a
 * "bus" entry; otherwise it returns a named connection that was never opened.
 */
#include "platform/gui/sessionbus.h"

#include <QFileInfo>

namespace kestrival {

QDBusConnection sessionBusIfAny()
{
    const QString runtimeBus = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") || !QFileInfo::exists(runtimeBus)))
        return QDBusConnection(QStringLiteral("kestrival-no-session-bus"));
    return QDBusConnection::sessionBus();
}

} // namespace kestrival
