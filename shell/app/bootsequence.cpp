#include "shell/app/bootsequence.h"

#include "engine/state/appstate.h"

#include <QMetaObject>

namespace kestrival {

namespace {
// A refresh nobody waits for: the task keeps itself alive until it ends.
QCoro::Task<> detachedRefresh(BootSequence::Refresh refresh)
{
    co_await refresh();
}
} // namespace

BootSequence::BootSequence(AppState &state, Scheduler &scheduler, Refresh refresh, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_scheduler(scheduler)
    , m_refresh(std::move(refresh))
{
    connect(&m_state, &AppState::sdkPathChanged, this, &BootSequence::onSdkPathChanged);
    connect(&m_state, &AppState::sdkPathChanged, this, &BootSequence::sdkPathChanged);
    connect(&m_state, &AppState::devicesChanged, this, &BootSequence::deviceCountChanged);
    connect(&m_state, &AppState::deviceScanFailedChanged, this, &BootSequence::deviceScanFailedChanged);
}

BootSequence::~BootSequence()
{
    // The suspended sequence resumes inside these cancels and must find itself gone.
    *m_alive = false;
    m_scanWait.cancel();
    m_token.cancel();
}

void BootSequence::setShowOnboarding(bool show)
{
    if (m_showOnboarding == show)
        return;
    m_showOnboarding = show;
    Q_EMIT showOnboardingChanged();
}

bool BootSequence::hasSdkPath() const
{
    return m_state.sdkPath().has_value();
}

QString BootSequence::sdkPathText() const
{
    return m_state.sdkPath().value_or(QString());
}

bool BootSequence::deviceScanFailed() const
{
    return m_state.deviceScanFailed();
}

int BootSequence::deviceCount() const
{
    return int(m_state.devices().size());
}

void BootSequence::start()
{
    if (m_bootStarted)
        return;
    m_bootStarted = true;
    run(m_alive);
}

void BootSequence::cancel()
{
    m_scanWait.cancel();
    m_token.cancel();
}

void BootSequence::setPhase(BootPhase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

QCoro::Task<> BootSequence::run(std::shared_ptr<bool> alive)
{
    const Scheduler::TimePoint started = m_scheduler.now();
    if (m_state.sdkPath()) {
        setPhase(BootPhase::ScanningDevices);
        if (m_refresh && !m_token.isCancelled()) {
            m_scanWait = CancelToken::create();
            firstScan(m_refresh, m_scanWait, alive);
            // Ends when the scan finishes (the token is cancelled) or at the cap.
            co_await m_scheduler.sleep(scanCap, m_scanWait);
            if (!*alive)
                co_return;
        }
    }
    const auto elapsed = m_scheduler.now() - started;
    if (elapsed < minimumSplash) {
        co_await m_scheduler.sleep(minimumSplash - elapsed, m_token);
        if (!*alive)
            co_return;
    }
    setPhase(BootPhase::Ready);
    co_await m_scheduler.sleep(readyHold, m_token);
    if (!*alive)
        co_return;
    m_booted = true;
    Q_EMIT bootedChanged();
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT placeMainWindowRequested(); }, Qt::QueuedConnection);
    if (!m_state.sdkPath())
        setShowOnboarding(true);
}

QCoro::Task<> BootSequence::firstScan(Refresh refresh, CancelToken finished, std::shared_ptr<bool> alive)
{
    // Runs to its end whatever the boot does meanwhile (the refresh is held by value: the
    // sequence may be gone when it ends), then tells the boot's wait.
    m_deviceScanRunning = true;
    Q_EMIT deviceScanRunningChanged();
    co_await refresh();
    if (*alive) {
        m_deviceScanRunning = false;
        Q_EMIT deviceScanRunningChanged();
    }
    finished.cancel();
}

void BootSequence::onSdkPathChanged()
{
    // The boot's own scan covers the start; a change to no path asks for nothing.
    if (!m_booted || !m_state.sdkPath() || !m_refresh)
        return;
    detachedRefresh(m_refresh);
}

} // namespace kestrival
