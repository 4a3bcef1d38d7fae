#pragma once

#include "engine/core/canceltoken.h"
#include "engine/core/enginepaths.h"
#include "engine/core/scheduledcall.h"
#include "engine/core/scheduler.h"
#include "engine/devices/devicediscoveryservice.h"
#include "engine/process/outputlinequeue.h"
#include "engine/process/processinterfaces.h"
#include "engine/session/sessioncontrol.h"
#include "engine/state/appstate.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrival {

/// @brief The one driver of the Flutter tool: device refresh, booting a simulator or emulator,
/// attaching (falling back once to `flutter run`), following the session's output into AppState,
/// hot reload and restart, stop. Main thread only; everything it does shows in AppState.
class FlutterProcessManager : public QObject, public SessionControl
{
    Q_OBJECT

public:
    enum class StreamMode { attach, run };

    FlutterProcessManager(AppState &state, Scheduler &scheduler, std::shared_ptr<ProcessFactory> processFactory,
                          std::shared_ptr<CommandRunner> commandRunner, EnginePaths paths, QObject *parent = nullptr);
    ~FlutterProcessManager() override;

    /// A manager on the real process runner: spawned children, or terminal scripts inside an app
    /// sandbox. The runner's delayed kill runs on `scheduler`, which must outlive the manager.
    static std::unique_ptr<FlutterProcessManager> create(AppState &state, Scheduler &scheduler, EnginePaths paths,
                                                         QObject *parent = nullptr);

    /// Stops any session and starts `flutter attach` for `device` in `projectPath`; returns once started.
    QCoro::Task<> attach(QString projectPath, DeviceInfo device) override;
    void hotReload() override;
    void hotRestart() override;
    void stop() override;
    void shutdown() override;

    /// Publishes what a device discovery finds (one refresh at a time).
    QCoro::Task<> refreshDevices() override;
    /// Boots a simulator or launches an emulator and polls until it is up. True when the device is
    /// (now) booted. Cancelling `token` only drops the pauses between polls.
    [[nodiscard]] QCoro::Task<bool> bootIfNeeded(DeviceInfo device, CancelToken token = {}) override;

    /// The handler of one session output line (main thread).
    void handleOutputLine(const QString &line);
    /// Raises the progress to at least `value` and always shows `label`.
    void setProgress(const QString &label, double value);
    /// The `flutter` executable for the selected project and the configured SDK, if any.
    std::optional<QString> flutterExecutable() const;

    StreamMode streamMode() const { return m_streamMode; }
    bool didLaunchFallback() const { return m_didLaunchFallback; }
    bool hasSession() const { return bool(m_process); }

    /// Arguments of `flutter attach` / `flutter run` for `device` and the project selected now.
    QStringList attachArguments(const DeviceInfo &device) const;
    QStringList runArguments(const DeviceInfo &device) const;

private:
    void startProcess(const QStringList &arguments, StreamMode mode);
    void releaseProcess();
    void handleSessionLine(OutputLineQueue::ProducerID producer, const QString &line);
    void handleSessionEnd(OutputLineQueue::ProducerID producer, const ProcessExit &exit);
    void scheduleFallback();
    /// Replaces the attach with `flutter run` for `device` (a copy: the pending device may be reset
    /// meanwhile) in the pending project folder. `reason`: the App Log's line for why the app is launched.
    void fallbackToRun(DeviceInfo device, const QString &reason);
    void sendCommand(const QString &text, const AttachStatus &status);
    void scheduleStatusRevert(const AttachStatus &status);
    std::optional<QString> projectFolder() const;

    /// Starts one refresh run: a device discovery, or at once the end of the run without an SDK.
    void startRefreshRun();
    /// Publishes what the run found, then ends it.
    void onDevicesDiscovered(const DeviceDiscoveryService::Discovery &found);
    /// Lets the callers the run covers go and starts the run asked for meanwhile, if any.
    void endRefreshRun();
    /// A "Flutter SDK not found" status gives way to what the session is doing (idle without one).
    void clearSdkNotFound();
    /// What the running session shows: idle without one, the error it reported, connected while it
    /// reaches the app, else attaching.
    AttachStatus sessionStatus() const;
    /// Whether the attach may give way to `flutter run` (the early end, the attach's end, the 10 s).
    bool canFallBack() const;
    using RefreshWaiters = std::vector<std::pair<quint64, std::coroutine_handle<>>>;
    struct RefreshWaiter
    {
        RefreshWaiters &waiters;
        quint64 run;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() const noexcept {}
    };

    void clearProgress();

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
    std::shared_ptr<ProcessFactory> m_processFactory;
    std::shared_ptr<CommandRunner> m_commandRunner;
    EnginePaths m_paths;
    DeviceDiscoveryService m_discovery;

    std::unique_ptr<SessionProcess> m_process;
    OutputLineQueue::ProducerID m_processProducer = 0;
    /// The last line of the running session that holds more than white space.
    QString m_lastSessionLine;
    /// The running session has reached the app at least once.
    bool m_sessionConnected = false;
    /// The app went away after the session reached it, and has not come back.
    bool m_connectionLost = false;
    /// The error line the running session reported while not connected, until it connects.
    std::optional<QString> m_sessionError;
    bool m_shutDown = false;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    quint64 m_refreshRuns = 0;   ///< refresh runs started
    quint64 m_refreshesDone = 0; ///< refresh runs ended
    RefreshWaiters m_refreshWaiters;
    struct BootedDevice
    {
        QString bootID;
        DeviceInfo device;
    };
    /// The device the last boot brought up, for the attach that follows it.
    std::optional<BootedDevice> m_bootedDevice;
    ScheduledCall m_statusRevert{m_scheduler};
    /// The switch to `flutter run` when no app answers the attach.
    ScheduledCall m_fallback{m_scheduler};
    ScheduledCall m_progressClear{m_scheduler};
    std::optional<QString> m_pendingProjectPath;
    std::optional<DeviceInfo> m_pendingDevice;
    bool m_didLaunchFallback = false;
    StreamMode m_streamMode = StreamMode::attach;
    /// The address the last DevTools line gave, while it is the published one.
    std::optional<QUrl> m_devToolsPage;

    // The lines of one batch from the queue are announced to the log's observers together.
    std::optional<AppState::LogBatch> m_lineBatch;
    // Declared last: destroyed first, so no line reaches a half-destroyed manager.
    OutputLineQueue m_lines;
};

} // namespace kestrival
