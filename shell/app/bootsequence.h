#pragma once

#include "engine/core/scheduledcall.h"
#include "engine/core/scheduler.h"
#include "shell/splash/splashmodel.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace kestrival {

class AppState;

/// @brief The one-time start-up of the main window: the first device scan behind the splash, the
/// hand-over to the control panel, the onboarding sheet when no SDK is known, and a new scan for
/// every later SDK path. Every wait runs on the scheduler's monotonic clock. Main thread only.
class BootSequence : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(kestrival::BootPhases::BootPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool booted READ booted NOTIFY bootedChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
    // Both follow the state's one SDK path.
    Q_PROPERTY(bool hasSdkPath READ hasSdkPath NOTIFY sdkPathChanged)
    Q_PROPERTY(QString sdkPath READ sdkPathText NOTIFY sdkPathChanged)
    Q_PROPERTY(int deviceCount READ deviceCount NOTIFY deviceCountChanged)
    /// The boot's own device scan has started and not yet finished.
    Q_PROPERTY(bool deviceScanRunning READ deviceScanRunning NOTIFY deviceScanRunningChanged)
    /// The last device scan had a listing that failed (the App Log says which and why).
    Q_PROPERTY(bool deviceScanFailed READ deviceScanFailed NOTIFY deviceScanFailedChanged)
    /// Milliseconds of the cross-fade from the splash to the control panel.
    Q_PROPERTY(int fadeDuration READ fadeDurationMs CONSTANT)

public:
    using Refresh = std::function<QCoro::Task<>()>;

    static constexpr std::chrono::milliseconds minimumSplash{900};
    static constexpr std::chrono::milliseconds readyHold{300};
    static constexpr std::chrono::milliseconds fadeDuration{300};
    /// A first scan that hangs (the tool waiting for its start-up lock, a slow first run) must
    /// not hold the splash forever; it finishes in the background and publishes as usual.
    static constexpr std::chrono::seconds scanCap{15};

    BootSequence(AppState &state, Scheduler &scheduler, Refresh refresh, QObject *parent = nullptr);
    ~BootSequence() override;

    BootPhase phase() const { return m_phase; }
    bool booted() const { return m_booted; }
    bool showOnboarding() const { return m_showOnboarding; }
    void setShowOnboarding(bool show);
    bool bootStarted() const { return m_bootStarted; }

    bool hasSdkPath() const;
    QString sdkPathText() const;
    int deviceCount() const;
    bool deviceScanRunning() const { return m_deviceScanRunning; }
    bool deviceScanFailed() const;
    static int fadeDurationMs() { return int(fadeDuration.count()); }

    /// Runs the boot sequence; only the first call in the object's life does anything.
    Q_INVOKABLE void start();
    /// Ends the current wait at once; the sequence goes on with its remaining steps.
    void cancel();

Q_SIGNALS:
    void phaseChanged();
    void bootedChanged();
    void showOnboardingChanged();
    void sdkPathChanged();
    void deviceCountChanged();
    void deviceScanRunningChanged();
    void deviceScanFailedChanged();
    /// Posted after the hand-over: move the main window to its working place.
    void placeMainWindowRequested();

private:
    using Step = void (BootSequence::*)();
    // The steps of the boot, each one after the wait before it.
    void afterScan();
    void becomeReady();
    void handOver();
    /// Runs `next` after `delay`, or at once once the sequence was cancelled.
    void waitThen(Scheduler::Duration delay, Step next);
    /// Ends the pending wait, if any, and runs the step after it.
    void endWait();
    void onFirstScanFinished();
    void setPhase(BootPhase phase);
    void onSdkPathChanged();

    AppState &m_state;
    Scheduler &m_scheduler;
    Refresh m_refresh;
    ScheduledCall m_wait;
    Step m_next = nullptr;
    Scheduler::TimePoint m_started{};
    bool m_cancelled = false;
    BootPhase m_phase = BootPhase::LocatingSDK;
    bool m_booted = false;
    bool m_bootStarted = false;
    bool m_showOnboarding = false;
    bool m_deviceScanRunning = false;
};

} // namespace kestrival
