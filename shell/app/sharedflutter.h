#pragma once

#include <QPointer>

namespace kestrival {

class FlutterProcessManager;

/// @brief The process-wide weak reference to the one process manager, for the quit path. It never
/// keeps the manager alive; it is empty before main() makes the manager and after it is gone.
inline QPointer<FlutterProcessManager> &sharedFlutterManager()
{
    static QPointer<FlutterProcessManager> manager;
    return manager;
}

} // namespace kestrival
