#include "shell/app/bootsequence.h"

#include "engine/state/appstate.h"

#include <QMetaObject>

#include <utility>

namespace kestrival {

namespace {
// Holds the refresh by value, so that a scan nobody waits for any more runs to its end even when
// the sequence that started it is gone.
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
    , m_wait(scheduler)
{
    connect(&m_state, &AppState::sdkPathChanged, this, &BootSequence::onSdkPathChanged);
    connect(&m_state, &AppState::sdkPathChanged, this, &BootSequence::sdkPathChanged);
    connect(&m_state, &AppState::devicesChanged, this, &BootSequence::deviceCountChanged);
    connect(&m_state, &AppState::deviceScanFailedChanged, this, &BootSequence::deviceScanFailedChanged);
}

// The pending wait is dropped with its call; a first scan still running ends without calling back.
BootSequence::~BootSequence() = default;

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
    m_started = m_scheduler.now();
    if (!m_state.sdkPath()) {
        afterScan();
        return;
    }
    setPhase(BootPhase::ScanningDevices);
    if (!m_refresh || m_cancelled) {
        afterScan();
        return;
    }
    // The wait ends when the scan finishes or at the cap; armed first, for a scan that ends at once.
    waitThen(scanCap, &BootSequence::afterScan);
    m_deviceScanRunning = true;
    Q_EMIT deviceScanRunningChanged();
    QCoro::connect(detachedRefresh(m_refresh), this, &BootSequence::onFirstScanFinished);
}

void BootSequence::cancel()
{
    m_cancelled = true;
    endWait();
}

void BootSequence::setPhase(BootPhase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void BootSequence::waitThen(Scheduler::Duration delay, Step next)
{
    if (m_cancelled) {
        (this->*next)();
        return;
    }
    m_next = next;
    m_wait.start(delay, [this] { endWait(); });
}

void BootSequence::endWait()
{
    m_wait.cancel();
    if (const Step next = std::exchange(m_next, nullptr))
        (this->*next)();
}

void BootSequence::onFirstScanFinished()
{
    m_deviceScanRunning = false;
    Q_EMIT deviceScanRunningChanged();
    // A scan that outlived its cap has nothing left to end.
    if (m_next == &BootSequence::afterScan)
        endWait();
}

void BootSequence::afterScan()
{
    const auto elapsed = m_scheduler.now() - m_started;
    if (elapsed < minimumSplash)
        waitThen(minimumSplash - elapsed, &BootSequence::becomeReady);
    else
        becomeReady();
}

void BootSequence::becomeReady()
{
    setPhase(BootPhase::Ready);
    waitThen(readyHold, &BootSequence::handOver);
}

void BootSequence::handOver()
{
    m_booted = true;
    Q_EMIT bootedChanged();
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT placeMainWindowRequested(); }, Qt::QueuedConnection);
    if (!m_state.sdkPath())
        setShowOnboarding(true);
}

void BootSequence::onSdkPathChanged()
{
    // The boot's own scan covers the start; a change to no path asks for nothing.
    if (!m_booted || !m_state.sdkPath() || !m_refresh)
        return;
    detachedRefresh(m_refresh);
}

} // namespace kestrival
