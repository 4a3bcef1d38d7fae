#pragma once

#include <QDBusConnection>

namespace kestrival {

/// The session bus when the environment names one, else a connection that is not connected.
/// Without a bus to find, asking for the session bus would make the bus library try to start one
/// (dbus-launch), only to find no portal either.
QDBusConnection sessionBusIfAny();

} // namespace kestrival
