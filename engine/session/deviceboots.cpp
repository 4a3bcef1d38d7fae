/*
 * Boots an iOS simulator through simctl, or launches an Android emulator through `flutter
 * emulators`, then polls a device listing at a fixed interval, at most 60 times, until the device
 * shows as booted. Every coroutine holds a QPointer to itself and checks it, and usually m_closed
 * too, after each co_await, because the object can be destroyed or closed while a command runs. On
 * success, waitForBoot records the device in m_bootedDevice, refreshes the device list, selects
 * the device and restores the session's status. takeDeviceToAttach then hands that device out once
 * to the attach that follows. When the polls run out, the wait logs the time-out and shows it as
 * an error.
 */
#include "engine/session/deviceboots.h"

#include "engine/devices/devicediscoveryservice.h"
#include "engine/session/devicerefresh.h"
#include "engine/session/sessioncontroller.h"
#include "engine/session/sessionsteps.h"
#include "engine/state/appstate.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

using namespace std::chrono_literals;

namespace kestrival {

namespace {
// With maxBootPolls, a simulator gets at least 60 × 2 s = 120 s to come up, plus the time its
// commands take.
constexpr auto simulatorPollInterval = 2s;
// 60 × 3 s = 180 s at least for an emulator, plus the time its commands take.
constexpr auto emulatorPollInterval = 3s;
constexpr int maxBootPolls = 60;
constexpr auto commandTimeLimit = DeviceDiscoveryService::commandTimeLimit;
} // namespace

DeviceBoots::DeviceBoots(AppState &state, Scheduler &scheduler, std::shared_ptr<CommandRunner> commandRunner,
                         EnginePaths paths, const SessionController &session, DeviceRefresh &refresh,
                         QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_scheduler(scheduler)
    , m_commandRunner(std::move(commandRunner))
    , m_paths(std::move(paths))
    , m_session(session)
    , m_refresh(refresh)
{
}

void DeviceBoots::close()
{
    m_closed = true;
}

DeviceInfo DeviceBoots::takeDeviceToAttach(const DeviceInfo &device)
{
    // Taking the boot out clears it even when it does not match, so an old boot never redirects a
    // later attach.
    const std::optional<BootedDevice> booted = std::exchange(m_bootedDevice, std::nullopt);
    // The match is on the id the boot was asked for, not on the device's id, because the device
    // that came up can run under another id, such as an emulator's serial. A device that is
    // already booted is passed through unchanged.
    if (booted && !device.isBooted && booted->bootID == device.bootCommandID.value_or(device.id))
        return booted->device;
    return device;
}

QCoro::Task<bool> DeviceBoots::bootIfNeeded(DeviceInfo device, CancelToken token)
{
    // A booted device needs no boot, so this is true even after close().
    if (device.isBooted)
        co_return true;
    if (m_closed)
        co_return false;
    switch (device.kind) {
    case DeviceKind::iosSimulator: co_return co_await bootSimulator(std::move(device), std::move(token));
    case DeviceKind::androidEmulator: co_return co_await bootEmulator(std::move(device), std::move(token));
    case DeviceKind::realDevice:
    // Real and other devices cannot be booted here, so the result is false and the status is left
    // as it was.
    case DeviceKind::other: break;
    }
    co_return false;
}

QCoro::Task<bool> DeviceBoots::bootSimulator(DeviceInfo device, CancelToken token)
{
    // Once the coroutine has awaited, it reaches members only through `self`, which turns null if
    // the object is destroyed meanwhile.
    QPointer<DeviceBoots> self(this);
    const QString udid = device.bootCommandID.value_or(device.id);
    if (const std::optional<QString> invalid = invalidDeviceID(udid)) {
        m_state.setStatus(AttachStatus::error(*invalid));
        co_return false;
    }
    m_state.setStatus(AttachStatus::bootingSimulator());
    raiseLaunchProgress(m_state, QStringLiteral("Booting simulator\u2026"), 0.1);

    // The runner's shared_ptr is copied so that the runner outlives the awaits even if this object
    // does not.
    const QString xcrun = m_paths.xcrun;
    const auto runner = m_commandRunner;
    // Commands are built before co_await: g++ 12 rejects braced temporaries inside a co_await expression.
    const CommandSpec boot{xcrun, {QStringLiteral("simctl"), QStringLiteral("boot"), udid}, std::nullopt,
                           commandTimeLimit};
    const CommandSpec show{m_paths.open, {QStringLiteral("-a"), QStringLiteral("Simulator")}, std::nullopt,
                           commandTimeLimit};
    // The outcomes of boot and open are not checked: only the polls decide, and they time out if
    // the simulator never shows as booted.
    co_await runner->capture(boot);
    if (!self || self->m_closed)
        co_return false;
    co_await runner->capture(show);
    if (!self)
        co_return false;

    const CommandSpec poll{xcrun,
                           {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"),
                            QStringLiteral("available"), QStringLiteral("--json")},
                           std::nullopt, commandTimeLimit};
    BootWait wait{simulatorPollInterval,
                  [poll] { return poll; },
                  [udid](const QString &output) -> std::optional<DeviceInfo> {
                      const QList<DeviceInfo> simulators = DeviceDiscoveryService::parseSimulators(output);
                      const auto it = std::find_if(simulators.cbegin(), simulators.cend(),
                                                   [&](const DeviceInfo &d) { return d.id == udid && d.isBooted; });
                      return it == simulators.cend() ? std::nullopt : std::optional(*it);
                  },
                  udid,
                  AttachStatus::bootingSimulator(),
                  QStringLiteral("Timed out waiting for simulator ") + udid + QStringLiteral(" to boot"),
                  QStringLiteral("Simulator boot timed out")};
    QCoro::Task<bool> booted = self->waitForBoot(std::move(wait), std::move(token));
    co_return co_await std::move(booted);
}

QCoro::Task<bool> DeviceBoots::bootEmulator(DeviceInfo device, CancelToken token)
{
    QPointer<DeviceBoots> self(this);
    const QString emulatorID = device.bootCommandID.value_or(device.id);
    if (const std::optional<QString> invalid = invalidDeviceID(emulatorID)) {
        m_state.setStatus(AttachStatus::error(*invalid));
        co_return false;
    }
    // The executable is resolved once, before launching, and the polls keep using it.
    const std::optional<QString> executable = selectedFlutterExecutable(m_state, m_paths);
    if (!executable) {
        m_state.setStatus(AttachStatus::error(sdkNotFoundText()));
        co_return false;
    }
    m_state.setStatus(AttachStatus::waitingForDevice());
    raiseLaunchProgress(m_state, QStringLiteral("Launching emulator\u2026"), 0.1);

    const auto runner = m_commandRunner;
    const CommandSpec launch{*executable, {QStringLiteral("emulators"), QStringLiteral("--launch"), emulatorID},
                             selectedProjectFolder(m_state), commandTimeLimit};
    const CommandSpec listing{*executable, {QStringLiteral("devices"), QStringLiteral("--machine")},
                              selectedProjectFolder(m_state), commandTimeLimit};
    // Another emulator may be running already: only one that was not (or that carries the chosen
    // one's name) is the one this boot started. Listed now, not taken from the last refresh: one
    // started outside Kestrival since then is running already too.
    const CaptureResult before = co_await runner->capture(listing);
    if (!self || self->m_closed)
        co_return false;
    // These are the ids of emulators that were already booted before the launch. A later poll
    // skips them unless the name matches.
    QSet<QString> runningBefore;
    for (const DeviceInfo &d : DeviceDiscoveryService::parseFlutterDevices(before.output)) {
        if (d.kind == DeviceKind::androidEmulator && d.isBooted)
            runningBefore.insert(d.id);
    }
    co_await runner->capture(launch);
    if (!self || self->m_closed)
        co_return false;

    BootWait wait{emulatorPollInterval,
                  // The folder of the project selected at this poll; the executable stays the one resolved above.
                  [&state = m_state, flutter = *executable] {
                      return CommandSpec{flutter, {QStringLiteral("devices"), QStringLiteral("--machine")},
                                         selectedProjectFolder(state), commandTimeLimit};
                  },
                  [runningBefore, name = device.name](const QString &output) -> std::optional<DeviceInfo> {
                      const QList<DeviceInfo> devices = DeviceDiscoveryService::parseFlutterDevices(output);
                      const auto it = std::find_if(devices.cbegin(), devices.cend(), [&](const DeviceInfo &d) {
                          // For example, if "emulator-5554" ran before the launch and
                          // "emulator-5556" now shows as booted, 5556 is taken. If the listing
                          // shows several that fit, the first one wins.
                          return d.kind == DeviceKind::androidEmulator && d.isBooted
                              && (!runningBefore.contains(d.id) || d.name.compare(name, Qt::CaseInsensitive) == 0);
                      });
                      return it == devices.cend() ? std::nullopt : std::optional(*it);
                  },
                  emulatorID,
                  AttachStatus::waitingForDevice(),
                  QStringLiteral("Timed out waiting for emulator ") + emulatorID,
                  QStringLiteral("Android emulator boot timed out")};
    QCoro::Task<bool> booted = self->waitForBoot(std::move(wait), std::move(token));
    co_return co_await std::move(booted);
}

QCoro::Task<bool> DeviceBoots::waitForBoot(BootWait wait, CancelToken token)
{
    QPointer<DeviceBoots> self(this);
    const auto runner = m_commandRunner;
    Scheduler &scheduler = m_scheduler;
    // Each attempt sleeps first and polls after, so the first poll comes one interval after the
    // boot command.
    for (int attempt = 0; attempt < maxBootPolls; ++attempt) {
        // A cancelled wait ends at once; the poll still runs.
        co_await scheduler.sleep(wait.interval, token);
        if (!self || self->m_closed)
            co_return false;
        const CommandSpec poll = wait.pollCommand();
        const CaptureResult result = co_await runner->capture(poll);
        if (!self)
            co_return false;
        if (const std::optional<DeviceInfo> up = wait.upDevice(result.output)) {
            // The attach that follows goes to the device that came up, under the id it runs as.
            self->m_bootedDevice = BootedDevice{wait.bootID, *up};
            co_await self->m_refresh.refresh();
            // With the boots gone there is nothing to attach through: the boot leads nowhere.
            if (!self)
                co_return false;
            // Selecting the device after the refresh overrides any selection the refresh made of a
            // single booted device.
            self->m_state.setSelectedDeviceID(up->id);
            // A session that ran on through the boot (a device booted from its row) shows again.
            if (self->m_state.status() == wait.status)
                self->m_state.setStatus(self->m_session.sessionStatus());
            clearLaunchProgress(self->m_state);
            co_return true;
        }
    }
    // The polls ran out without the device showing up. The last capture was followed by a check of
    // `self`, so the members are still there.
    m_state.appendLog(wait.timeoutLog);
    m_state.setStatus(AttachStatus::error(wait.timeoutError));
    clearLaunchProgress(m_state);
    co_return false;
}

} // namespace kestrival
