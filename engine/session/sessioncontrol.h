#pragma once

#include "engine/core/canceltoken.h"
#include "engine/state/deviceinfo.h"
#include "engine/state/projectinfo.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace kestrival {

/// @brief What the windows ask of the Flutter session: the one seam between the views and the
/// engine. FlutterProcessManager implements it; view tests fake it. Main thread only.
class SessionControl
{
public:
    virtual ~SessionControl() = default;

    /// Lists the devices again and publishes them in AppState.
    virtual QCoro::Task<> refreshDevices() = 0;
    /// Boots a simulator or launches an emulator when it is not running; true once it is up.
    [[nodiscard]] virtual QCoro::Task<bool> bootIfNeeded(DeviceInfo device, CancelToken token = {}) = 0;
    /// Stops any session and attaches to (or, failing that, runs) the app of `project` on `device`:
    /// every command line of the session, the fallback's too, comes from this one record, run in
    /// its `path`.
    virtual QCoro::Task<> attach(ProjectInfo project, DeviceInfo device) = 0;
    virtual void hotReload() = 0;
    virtual void hotRestart() = 0;
    /// Ends the session; returns at once.
    virtual void stop() = 0;
    /// Ends the session for good before the process exits: returns once the session's process
    /// group is gone, killing it when it outlives the grace period.
    virtual void shutdown() = 0;
};

} // namespace kestrival
