#pragma once

#include "engine/core/canceltoken.h"
#include "engine/core/enginepaths.h"
#include "engine/core/scheduler.h"
#include "engine/process/processinterfaces.h"
#include "engine/state/attachstatus.h"
#include "engine/state/deviceinfo.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrival {

class AppState;
class DeviceRefresh;
class SessionController;

/// @brief The boot part of the Flutter driver: boots a simulator or launches an emulator, polls
/// until it is up, then refreshes the devices. Main thread only; everything it does shows in AppState.
class DeviceBoots : public QObject
{
    Q_OBJECT

public:
    /// `refresh` lists the devices again once a booted device is up; `session` shows what it is
    /// doing again then.
    DeviceBoots(AppState &state, Scheduler &scheduler, std::shared_ptr<CommandRunner> commandRunner, EnginePaths paths,
                const SessionController &session, DeviceRefresh &refresh, QObject *parent = nullptr);

    /// True when the device is (now) booted. Cancelling `token` only drops the pauses between polls.
    [[nodiscard]] QCoro::Task<bool> bootIfNeeded(DeviceInfo device, CancelToken token);
    /// The device an attach to `device` goes to: the one the last boot of it brought up, under the
    /// id it runs as (an emulator's serial), else `device` itself. The last boot is forgotten.
    DeviceInfo takeDeviceToAttach(const DeviceInfo &device);
    /// No boot takes another step from now on.
    void close();

private:
    /// What the end of a boot polls for, and what it shows.
    struct BootWait
    {
        Scheduler::Duration interval;
        /// The listing polled; built at each poll.
        std::function<CommandSpec()> pollCommand;
        /// The device the listing shows up, if it does.
        std::function<std::optional<DeviceInfo>(const QString &output)> upDevice;
        /// The id the boot was asked for.
        QString bootID;
        /// The status of the wait, which becomes idle once the device is up (unless it changed).
        AttachStatus status;
        QString timeoutLog;
        QString timeoutError;
    };
    QCoro::Task<bool> bootSimulator(DeviceInfo device, CancelToken token);
    QCoro::Task<bool> bootEmulator(DeviceInfo device, CancelToken token);
    /// The end of both boots: polls every `interval` until the device is up (then refreshes the
    /// devices and clears the progress) or the polls run out (then logs and shows the time-out).
    QCoro::Task<bool> waitForBoot(BootWait wait, CancelToken token);

    AppState &m_state;
    Scheduler &m_scheduler;
    std::shared_ptr<CommandRunner> m_commandRunner;
    EnginePaths m_paths;
    const SessionController &m_session;
    DeviceRefresh &m_refresh;
    bool m_closed = false;
    struct BootedDevice
    {
        QString bootID;
        DeviceInfo device;
    };
    /// The device the last boot brought up, for the attach that follows it.
    std::optional<BootedDevice> m_bootedDevice;
};

} // namespace kestrival
