#include "engine/session/devicerefresh.h"

#include "engine/session/sessioncontroller.h"
#include "engine/session/sessionsteps.h"
#include "engine/state/appstate.h"

#include <algorithm>

namespace kestrival {

DeviceRefresh::DeviceRefresh(AppState &state, std::shared_ptr<CommandRunner> commandRunner, EnginePaths paths,
                             SessionController &session, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_paths(std::move(paths))
    , m_discovery(std::move(commandRunner), m_paths.xcrun)
    , m_session(session)
    , m_runs([this] { startRun(); })
{
}

// One refresh at a time: with a tool that hangs, refreshes started side by side would pile up its
// processes.
QCoro::Task<> DeviceRefresh::refresh()
{
    return m_runs.request();
}

void DeviceRefresh::close()
{
    m_runs.close();
}

void DeviceRefresh::startRun()
{
    const std::optional<QString> executable = selectedFlutterExecutable(m_state, m_paths);
    if (!executable) {
        m_state.setStatus(AttachStatus::error(sdkNotFoundText()));
        m_runs.runEnded();
        return;
    }
    m_session.sdkFoundAgain();
    // The discovery works on copies; its result is dropped when the refresh has gone meanwhile.
    QCoro::connect(m_discovery.discover(*executable, selectedProjectFolder(m_state)), this,
                   [this](DeviceDiscoveryService::Discovery found) { publish(found); });
}

void DeviceRefresh::publish(const DeviceDiscoveryService::Discovery &found)
{
    for (const QString &failure : found.failures)
        m_state.appendLog(failure);
    m_state.setDeviceScanFailed(!found.failures.isEmpty());
    m_state.setDevices(found.devices);

    const auto isBooted = [](const DeviceInfo &d) { return d.isBooted; };
    if (std::count_if(found.devices.cbegin(), found.devices.cend(), isBooted) == 1)
        m_state.setSelectedDeviceID(std::find_if(found.devices.cbegin(), found.devices.cend(), isBooted)->id);
    // Last: a caller let go may release the refresh.
    m_runs.runEnded();
}

} // namespace kestrival
