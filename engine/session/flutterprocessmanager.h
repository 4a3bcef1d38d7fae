#pragma once

#include "engine/core/canceltoken.h"
#include "engine/core/enginepaths.h"
#include "engine/core/scheduler.h"
#include "engine/process/processinterfaces.h"
#include "engine/session/deviceboots.h"
#include "engine/session/devicerefresh.h"
#include "engine/session/sessioncontrol.h"
#include "engine/session/sessioncontroller.h"
#include "engine/state/appstate.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kestrival {

/// @brief The one driver of the Flutter tool, as the views see it: the session (attach, reload,
/// restart, stop), the device refresh and the boots, each a part of its own, composed over one
/// process factory and one command runner. Main thread only; everything it does shows in AppState.
class FlutterProcessManager : public QObject, public SessionControl
{
    Q_OBJECT

public:
    FlutterProcessManager(AppState &state, Scheduler &scheduler, std::shared_ptr<ProcessFactory> processFactory,
                          std::shared_ptr<CommandRunner> commandRunner, EnginePaths paths, QObject *parent = nullptr);
    ~FlutterProcessManager() override;

    /// A manager on the real process runner: spawned children, or terminal scripts inside an app
    /// sandbox. The runner's delayed kill runs on `scheduler`, which must outlive the manager.
    static std::unique_ptr<FlutterProcessManager> create(AppState &state, Scheduler &scheduler, EnginePaths paths,
                                                         QObject *parent = nullptr);

    /// Stops any session and starts `flutter attach` for `project` on `device`; returns once started.
    QCoro::Task<> attach(ProjectInfo project, DeviceInfo device) override;
    void hotReload() override;
    void hotRestart() override;
    void stop() override;
    void shutdown() override;
    /// Publishes what a device discovery finds (one refresh at a time).
    QCoro::Task<> refreshDevices() override;
    [[nodiscard]] QCoro::Task<bool> bootIfNeeded(DeviceInfo device, CancelToken token = {}) override;

    SessionController &session() { return m_session; }
    const SessionController &session() const { return m_session; }

private:
    std::shared_ptr<CommandRunner> m_commandRunner;
    // In this order: each part may use the ones before it, and goes before them.
    SessionController m_session;
    DeviceRefresh m_refresh;
    DeviceBoots m_boots;
};

} // namespace kestrival
