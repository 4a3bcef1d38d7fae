#pragma once

#include "engine/core/enginepaths.h"
#include "engine/core/serialruns.h"
#include "engine/devices/devicediscoveryservice.h"
#include "engine/process/processinterfaces.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kestrival {

class AppState;
class SessionController;

/// @brief The device refresh part of the Flutter driver: lists the devices with a discovery and
/// publishes them in AppState, one run at a time. A request while one runs is answered by one more
/// run after it, which every further request meanwhile joins. Main thread only.
class DeviceRefresh : public QObject
{
    Q_OBJECT

public:
    /// `session` shows what it is doing again when a run finds the SDK that was missing.
    DeviceRefresh(AppState &state, std::shared_ptr<CommandRunner> commandRunner, EnginePaths paths,
                  SessionController &session, QObject *parent = nullptr);

    /// Ends once the run that covers this request has ended, or once the refresh is released.
    QCoro::Task<> refresh();
    /// No run starts from now on; one under way still publishes what it finds.
    void close();

private:
    /// One run: a device discovery, or at once the end of the run without an SDK.
    void startRun();
    /// Publishes what the run found, then ends it.
    void publish(const DeviceDiscoveryService::Discovery &found);

    AppState &m_state;
    EnginePaths m_paths;
    DeviceDiscoveryService m_discovery;
    SessionController &m_session;
    SerialRuns m_runs;
};

} // namespace kestrival
