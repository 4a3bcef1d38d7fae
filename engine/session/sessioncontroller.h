#pragma once

#include "engine/core/enginepaths.h"
#include "engine/core/scheduledcall.h"
#include "engine/core/scheduler.h"
#include "engine/process/outputlinequeue.h"
#include "engine/process/processinterfaces.h"
#include "engine/session/outputlines.h"
#include "engine/state/appstate.h"
#include "engine/state/projectinfo.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace kestrival {

/// @brief The session part of the Flutter driver: attaching (falling back once to `flutter run`),
/// following the session's output into AppState, hot reload and restart, stop. Main thread only.
class SessionController : public QObject
{
    Q_OBJECT

public:
    enum class StreamMode { attach, run };

    SessionController(AppState &state, Scheduler &scheduler, std::shared_ptr<ProcessFactory> processFactory,
                      EnginePaths paths, QObject *parent = nullptr);
    ~SessionController() override;

    /// Stops any session and starts `flutter attach` for `project` on `device`, in the project's
    /// folder. The fallback's `flutter run` comes from the same record, whichever project is
    /// selected by then.
    void attach(const ProjectInfo &project, const DeviceInfo &device);
    void hotReload();
    void hotRestart();
    void stop();
    /// Stops the session and returns once every session child is gone; nothing starts after it.
    void shutdown();
    /// A "Flutter SDK not found" status gives way to what the session is doing (idle without one).
    void sdkFoundAgain();

    /// The handler of one session output line (main thread).
    void handleOutputLine(const QString &line);

    /// What the running session shows: idle without one, the error it reported, connected while it
    /// reaches the app, else attaching.
    AttachStatus sessionStatus() const;

    StreamMode streamMode() const { return m_session ? m_session->mode : StreamMode::attach; }
    bool didLaunchFallback() const { return m_session && m_session->fallbackLaunched; }
    bool hasSession() const { return m_session && m_session->process; }

    /// Arguments of `flutter attach` / `flutter run` for `project` on `device`.
    static QStringList attachArguments(const ProjectInfo &project, const DeviceInfo &device);
    static QStringList runArguments(const ProjectInfo &project, const DeviceInfo &device);

private:
    /// One session: made by an attach, dropped when it is stopped, replaced or ends.
    struct Session
    {
        /// The project the attach was asked for: its folder, target and flavor.
        ProjectInfo project;
        DeviceInfo device;
        StreamMode mode = StreamMode::attach;
        /// The attach has been replaced by `flutter run` once.
        bool fallbackLaunched = false;
        std::unique_ptr<SessionProcess> process;
        OutputLineQueue::ProducerID producer = 0;
        /// The last line of the running child that holds more than white space.
        QString lastLine;
        /// The running child has reached the app at least once.
        bool connected = false;
        /// The app went away after the child reached it, and has not come back.
        bool connectionLost = false;
        /// The error line the running child reported while not connected, until it connects.
        std::optional<QString> error;
        /// The address the last DevTools line gave, while it is the published one.
        std::optional<QUrl> devToolsPage;
    };

    /// Whether the attach may give way to `flutter run` (its early-end line, its end, the 10 s).
    bool canFallBack() const;

    /// The `flutter` executable for `project` and the configured SDK, if any.
    std::optional<QString> executableFor(const ProjectInfo &project) const;
    void startChild(const QStringList &arguments, StreamMode mode);
    void releaseChild();
    void endSession();
    void handleChildLine(OutputLineQueue::ProducerID producer, const QString &line);
    void handleChildEnd(OutputLineQueue::ProducerID producer, const ProcessExit &exit);
    /// Replaces the attach with `flutter run`. `reason`: the App Log's line for why the app is launched.
    void fallBackToRun(const QString &reason);
    void onConnectionLost();
    void onConnection();
    void onAddress(const SessionLine &read);
    void sendCommand(const QString &text, const AttachStatus &status);

    AppState &m_state;
    std::shared_ptr<ProcessFactory> m_processFactory;
    EnginePaths m_paths;
    std::optional<Session> m_session;
    ScheduledCall m_statusRevert;
    /// The switch to `flutter run` when no app answers the attach.
    ScheduledCall m_fallback;
    ScheduledCall m_progressClear;
    // The lines of one batch from the queue are announced to the log's observers together.
    std::optional<AppState::LogBatch> m_lineBatch;
    // Declared last: destroyed first, so no line reaches a half-destroyed controller.
    OutputLineQueue m_lines;
};

} // namespace kestrival
