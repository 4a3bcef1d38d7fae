#include "engine/session/flutterprocessmanager.h"

#include "engine/devices/devicediscoveryservice.h"
#include "engine/process/childgroup.h"
#include "engine/process/realcommandrunner.h"
#include "engine/process/realprocessfactory.h"
#include "engine/process/terminalprocess.h"
#include "engine/projects/sdklocator.h"
#include "engine/session/outputlines.h"
#include "engine/core/enginelogging.h"
#include "engine/core/freedmemory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <limits>

using namespace std::chrono_literals;

namespace kestrival {

namespace {

constexpr auto fallbackDelay = 10s;
constexpr auto revertDelay = 600ms;
constexpr auto clearProgressDelay = 800ms;
constexpr auto simulatorPollInterval = 2s;
constexpr auto emulatorPollInterval = 3s;
constexpr int maxBootPolls = 60;
constexpr auto commandTimeLimit = DeviceDiscoveryService::commandTimeLimit;

const QString sdkNotFound = QStringLiteral("Flutter SDK not found");

// The session has reached the app; a reload or restart does not end that.
bool isLive(const AttachStatus &status)
{
    return status == AttachStatus::connected() || status == AttachStatus::reloading()
        || status == AttachStatus::restarting();
}

// A device id (or boot id) goes to the tools as a word of its own; one that starts with "-" would
// be read as an option.
std::optional<QString> invalidDeviceID(const QString &id)
{
    if (!id.isEmpty() && !id.startsWith(QLatin1Char('-')))
        return std::nullopt;
    return QStringLiteral("Device id \"%1\" is not valid").arg(id);
}

// A target or flavor comes from the project list, which may be edited by hand. As a word of its own,
// one that starts with "-" would be read as an option; joined to its option it is only ever a value.
QStringList optionWithValue(const QString &option, const QString &value)
{
    if (value.startsWith(QLatin1Char('-')))
        return {option + QLatin1Char('=') + value};
    return {option, value};
}

QStringList sessionArguments(const QString &command, const DeviceInfo &device, const std::optional<ProjectInfo> &project,
                             bool withFlavor)
{
    QStringList arguments{command, QStringLiteral("-d"), device.id};
    if (project && project->target && !project->target->isEmpty())
        arguments << optionWithValue(QStringLiteral("--target"), *project->target);
    if (withFlavor && project && project->flavor && !project->flavor->isEmpty())
        arguments << optionWithValue(QStringLiteral("--flavor"), *project->flavor);
    return arguments;
}

} // namespace

FlutterProcessManager::FlutterProcessManager(AppState &state, Scheduler &scheduler,
                                             std::shared_ptr<ProcessFactory> processFactory,
                                             std::shared_ptr<CommandRunner> commandRunner, EnginePaths paths,
                                             QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_scheduler(scheduler)
    , m_processFactory(std::move(processFactory))
    , m_commandRunner(std::move(commandRunner))
    , m_paths(std::move(paths))
    , m_discovery(m_commandRunner, m_paths.xcrun)
    , m_lines(this,
              OutputLineQueue::Handlers{
                  [this](OutputLineQueue::ProducerID producer, const QString &line) {
                      // The log's observers hear once per turn of lines, not once per line.
                      if (!m_lineBatch)
                          m_lineBatch.emplace(m_state);
                      handleSessionLine(producer, line);
                  },
                  [this](OutputLineQueue::ProducerID producer, const ProcessExit &exit) { handleSessionEnd(producer, exit); },
                  [this] { m_lineBatch.reset(); }},
              OutputLineQueue::Limits{})
{
}

std::unique_ptr<FlutterProcessManager> FlutterProcessManager::create(AppState &state, Scheduler &scheduler,
                                                                    EnginePaths paths, QObject *parent)
{
    // Inside an app sandbox the tools run in a terminal window; the environment says so once, here.
    if (TerminalMode::isSandboxed(QProcessEnvironment::systemEnvironment())) {
        return std::make_unique<FlutterProcessManager>(state, scheduler,
                                                       std::make_shared<TerminalProcessFactory>(scheduler, paths),
                                                       std::make_shared<TerminalMode>(scheduler, paths), paths, parent);
    }
    RunnerContext context;
    context.scheduler = &scheduler;
    context.paths = paths;
    // Sessions and short commands in one set, so that the end of the application ends them all
    // with their grace periods side by side.
    context.sessionGroups = std::make_shared<ChildGroups>();
    return std::make_unique<FlutterProcessManager>(state, scheduler, std::make_shared<RealProcessFactory>(context),
                                                   std::make_shared<RealCommandRunner>(context), std::move(paths),
                                                   parent);
}

// Releasing the manager runs none of its operations; a released session process ends its child itself.
FlutterProcessManager::~FlutterProcessManager()
{
    // Callers waiting for a refresh that will not run now end once the manager has gone (they may
    // look at it through a guard, which is only cleared at the very end of its destruction).
    if (QCoreApplication *application = QCoreApplication::instance()) {
        for (const auto &waiter : std::exchange(m_refreshWaiters, {}))
            QMetaObject::invokeMethod(application, [h = waiter.second] { h.resume(); }, Qt::QueuedConnection);
    }
}

std::optional<QString> FlutterProcessManager::flutterExecutable() const
{
    const std::optional<ProjectInfo> project = m_state.selectedProject();
    return resolveFlutterExecutable(project ? std::optional(project->path) : std::nullopt, m_state.sdkPath(), m_paths);
}

std::optional<QString> FlutterProcessManager::projectFolder() const
{
    const std::optional<ProjectInfo> project = m_state.selectedProject();
    if (!project)
        return std::nullopt;
    return project->path;
}

void FlutterProcessManager::setProgress(const QString &label, double value)
{
    m_state.setLaunchProgress(std::max(m_state.launchProgress().value_or(0.0), value));
    m_state.setLaunchProgressLabel(label);
}

void FlutterProcessManager::clearProgress()
{
    m_state.setLaunchProgress(std::nullopt);
    m_state.setLaunchProgressLabel(QString());
}

// `flutter attach` has no --flavor option and exits at once with a usage error when given one,
// so the flavor goes to `flutter run` only; the target is understood by both.
QStringList FlutterProcessManager::attachArguments(const DeviceInfo &device) const
{
    return sessionArguments(QStringLiteral("attach"), device, m_state.selectedProject(), false);
}

QStringList FlutterProcessManager::runArguments(const DeviceInfo &device) const
{
    return sessionArguments(QStringLiteral("run"), device, m_state.selectedProject(), true);
}

// ---- session ----------------------------------------------------------------------------------

QCoro::Task<> FlutterProcessManager::attach(QString projectPath, DeviceInfo device)
{
    if (m_shutDown)
        co_return;
    if (const std::optional<QString> invalid = invalidDeviceID(device.id)) {
        m_state.setStatus(AttachStatus::error(*invalid));
        co_return;
    }
    if (!flutterExecutable()) {
        m_state.setStatus(AttachStatus::error(sdkNotFound));
        co_return;
    }
    // A device this manager has just booted runs under the id it came up with (an emulator's
    // serial), not under the id that booted it.
    if (m_bootedDevice && !device.isBooted && m_bootedDevice->bootID == device.bootCommandID.value_or(device.id))
        device = m_bootedDevice->device;
    m_bootedDevice.reset();
    m_fallback.cancel();
    releaseProcess();
    m_statusRevert.cancel();
    m_state.setDevToolsURL(std::nullopt);
    m_state.setStatus(AttachStatus::attaching());
    setProgress(QStringLiteral("Waiting for a running debug app\u2026"), 0.1);
    m_pendingProjectPath = projectPath;
    m_pendingDevice = device;
    m_didLaunchFallback = false;
    startProcess(attachArguments(device), StreamMode::attach);
    scheduleFallback();
}

void FlutterProcessManager::startProcess(const QStringList &arguments, StreamMode mode)
{
    const std::optional<QString> executable = flutterExecutable();
    if (!executable) {
        m_state.setStatus(AttachStatus::error(sdkNotFound));
        return;
    }
    m_streamMode = mode;
    // The command line as a person reads it in the console, not the list's debug form.
    qCDebug(lcProcess).noquote() << "starting" << *executable << arguments.join(QLatin1Char(' '));
    OutputLineQueue::ProducerID producer = 0;
    LineCallback onOutput = m_lines.makeProducer(&producer);
    m_processProducer = producer;
    m_lastSessionLine.clear();
    m_sessionConnected = false;
    m_connectionLost = false;
    m_sessionError.reset();
    m_process = m_processFactory->create(*executable, arguments, m_pendingProjectPath, std::move(onOutput),
                                         m_lines.exitReporter(producer));
    m_process->start();
    m_state.setSessionRunning(true);
}

void FlutterProcessManager::releaseProcess()
{
    if (!m_process)
        return;
    // Its reader may be waiting for room in the line queue; let it go first, as stopping or tearing
    // down a process may wait for its reader.
    m_lines.release(m_processProducer);
    m_process->stop();
    m_process.reset();
    m_state.setSessionRunning(false);
    // What a flood of output left free in the reader's heap goes back now, not at the next session.
    returnFreedMemory();
}

AttachStatus FlutterProcessManager::sessionStatus() const
{
    if (!m_process)
        return AttachStatus::idle();
    if (m_sessionError)
        return AttachStatus::error(*m_sessionError);
    if (m_sessionConnected && !m_connectionLost)
        return AttachStatus::connected();
    return AttachStatus::attaching();
}

// The one rule for building and launching the app instead: an attach that is still attaching, has
// never reached the app and has reported no error. A tool that said why it failed (another debugger
// holds the app, the debug address refuses) is not answered with a silent rebuild and relaunch.
bool FlutterProcessManager::canFallBack() const
{
    return m_streamMode == StreamMode::attach && !m_didLaunchFallback && !m_sessionConnected && !m_sessionError
        && m_state.status() == AttachStatus::attaching() && m_pendingProjectPath && m_pendingDevice;
}

void FlutterProcessManager::handleSessionLine(OutputLineQueue::ProducerID producer, const QString &line)
{
    if (m_process && producer == m_processProducer
        && std::any_of(line.cbegin(), line.cend(), [](QChar c) { return !c.isSpace(); }))
        m_lastSessionLine = line;
    handleOutputLine(line);
}

void FlutterProcessManager::handleSessionEnd(OutputLineQueue::ProducerID producer, const ProcessExit &exit)
{
    // The end of a session already stopped or replaced says nothing about the current one.
    if (!m_process || producer != m_processProducer)
        return;
    const QString ending = exit.signal != 0 ? QStringLiteral("flutter ended by signal %1").arg(exit.signal)
                                            : QStringLiteral("flutter exited with status %1").arg(exit.status);
    qCDebug(lcProcess) << ending;
    m_state.appendLog(ending);

    // An attach that ends before it ever connected, without a word of why, found no app to attach
    // to: launch one, as its early-end line would. An app that went away after connecting was not
    // asked to be built and launched again.
    if (canFallBack()) {
        fallbackToRun(*m_pendingDevice,
                      QStringLiteral("flutter attach ended before it connected \u2014 launching with flutter run "
                                     "(first build can take a while)."));
        return;
    }

    m_fallback.cancel();
    m_statusRevert.cancel();
    m_pendingProjectPath.reset();
    m_pendingDevice.reset();
    const QString lastLine = m_lastSessionLine;
    const std::optional<QString> reported = m_sessionError;
    releaseProcess();
    // A tool that fails says why in its last words; one ended by a signal never got to say anything.
    // The error it reported stays, whatever it said after it or however it ended.
    if (reported)
        m_state.setStatus(AttachStatus::error(*reported));
    else if (exit.succeeded())
        m_state.setStatus(AttachStatus::idle());
    else
        m_state.setStatus(AttachStatus::error(exit.signal != 0 || lastLine.isEmpty() ? ending : lastLine));
    m_state.setDevToolsURL(std::nullopt);
    clearProgress();
}

void FlutterProcessManager::scheduleFallback()
{
    m_fallback.start(fallbackDelay, [this] {
        if (canFallBack())
            fallbackToRun(*m_pendingDevice, QStringLiteral("No running debug app responded \u2014 launching with "
                                                           "flutter run (first build can take a while)."));
    });
}

void FlutterProcessManager::fallbackToRun(DeviceInfo device, const QString &reason)
{
    m_didLaunchFallback = true;
    m_fallback.cancel();
    m_state.appendLog(reason);
    releaseProcess();
    m_state.setStatus(AttachStatus::attaching());
    m_state.setLaunchProgress(0.15);
    m_state.setLaunchProgressLabel(QStringLiteral("Launching app\u2026"));
    startProcess(runArguments(device), StreamMode::run);
}

void FlutterProcessManager::handleOutputLine(const QString &line)
{
    m_state.appendLog(line);
    // The running app's own prints: whatever they hold (an address of its own server, a word like
    // "Error"), they say nothing about the session.
    if (isAppPrint(line))
        return;

    const bool connection = isConnectionLine(line);
    if (!connection) {
        if (isEarlyEndLine(line) && canFallBack()) {
            fallbackToRun(*m_pendingDevice,
                          QStringLiteral("No running debug app responded \u2014 launching with flutter run (first "
                                         "build can take a while)."));
            return;
        }
        // The app went away: nothing answers a reload now. An attach waits for the app to come back
        // (its next connection line connects again); it is not a reason to build and launch one.
        if (isConnectionLostLine(line)) {
            m_connectionLost = true;
            // Its DevTools page went with it; a new address comes with the app.
            m_state.setDevToolsURL(std::nullopt);
            m_devToolsPage.reset();
            if (m_sessionConnected && isLive(m_state.status())) {
                m_statusRevert.cancel();
                m_state.setStatus(AttachStatus::attaching());
            }
            return;
        }
        // An error line may name the address it failed to reach; that address leads nowhere.
        if (isErrorLine(line)) {
            if (!isLive(m_state.status())) {
                m_sessionError = line;
                m_state.setStatus(AttachStatus::error(line));
            }
            return;
        }
    }

    if (const std::optional<LaunchMilestone> step = launchMilestone(line))
        setProgress(step->label, step->value);

    if (const std::optional<QUrl> url = serviceAddress(line)) {
        // The DevTools page (its query names the app's VM service) is what "Open DevTools" wants;
        // the bare VM service address stands in only until that line has come. Compared with the
        // published address, so whatever cleared that one also ends the preference.
        const bool devToolsLine = isDevToolsLine(line);
        const bool keepDevToolsPage = !devToolsLine && m_devToolsPage && m_state.devToolsURL() == m_devToolsPage;
        if (!keepDevToolsPage) {
            m_state.setDevToolsURL(url);
            m_devToolsPage = devToolsLine ? url : std::nullopt;
        }
        if (!isLive(m_state.status()))
            setProgress(QStringLiteral("Connecting\u2026"), 0.9);
    }

    if (connection) {
        m_sessionConnected = true;
        m_connectionLost = false;
        m_sessionError.reset();
        m_state.setStatus(AttachStatus::connected());
        m_fallback.cancel();
        setProgress(QStringLiteral("Connected"), 1.0);
        m_progressClear.start(clearProgressDelay, [this] {
            if (m_state.status() == AttachStatus::connected())
                clearProgress();
        });
    }
}

void FlutterProcessManager::hotReload() { sendCommand(QStringLiteral("r\n"), AttachStatus::reloading()); }
void FlutterProcessManager::hotRestart() { sendCommand(QStringLiteral("R\n"), AttachStatus::restarting()); }

void FlutterProcessManager::sendCommand(const QString &text, const AttachStatus &status)
{
    if (m_state.status() != AttachStatus::connected() || !m_process)
        return;
    m_process->send(text);
    m_state.setStatus(status);
    scheduleStatusRevert(status);
}

void FlutterProcessManager::scheduleStatusRevert(const AttachStatus &status)
{
    m_statusRevert.start(revertDelay, [this, status] {
        if (m_state.status() == status)
            m_state.setStatus(AttachStatus::connected());
    });
}

void FlutterProcessManager::stop()
{
    m_fallback.cancel();
    m_pendingProjectPath.reset();
    m_pendingDevice.reset();
    m_statusRevert.cancel();
    releaseProcess();
    m_state.setStatus(AttachStatus::idle());
    m_state.setDevToolsURL(std::nullopt);
    clearProgress();
}

void FlutterProcessManager::shutdown()
{
    // Nothing starts after this: a refresh or boot that resumes later would spawn what nobody ends.
    m_shutDown = true;
    stop();
    // stop() only signals. At the very end every session child must be gone first, also one stopped
    // a moment ago that is still in its grace period, or what ignores SIGTERM would outlive us. So
    // must every device listing, boot and poll still running.
    m_processFactory->finishSessions();
    m_commandRunner->finishCommands();
}

// ---- devices ----------------------------------------------------------------------------------

// One refresh at a time: with a tool that hangs, refreshes started side by side would pile up its
// processes. A request while one runs is answered by one more run after it, which every further
// request meanwhile joins; each caller resumes once the run that covers its request has ended.
QCoro::Task<> FlutterProcessManager::refreshDevices()
{
    const quint64 run = m_refreshRuns + 1;
    if (m_refreshing)
        m_refreshAgain = true;
    else
        startRefreshRun();
    if (m_refreshesDone >= run || m_shutDown)
        co_return;
    co_await RefreshWaiter{m_refreshWaiters, run};
    // The manager may be gone: nothing of it is touched.
}

void FlutterProcessManager::startRefreshRun()
{
    m_refreshing = true;
    m_refreshAgain = false;
    ++m_refreshRuns;
    if (m_shutDown) {
        endRefreshRun();
        return;
    }
    const std::optional<QString> executable = flutterExecutable();
    if (!executable) {
        m_state.setStatus(AttachStatus::error(sdkNotFound));
        endRefreshRun();
        return;
    }
    clearSdkNotFound();
    // The discovery works on copies; its result is dropped when the manager has gone meanwhile.
    QCoro::connect(m_discovery.discover(*executable, projectFolder()), this,
                   [this](DeviceDiscoveryService::Discovery found) { onDevicesDiscovered(std::move(found)); });
}

void FlutterProcessManager::onDevicesDiscovered(const DeviceDiscoveryService::Discovery &found)
{
    for (const QString &failure : found.failures)
        m_state.appendLog(failure);
    m_state.setDeviceScanFailed(!found.failures.isEmpty());
    m_state.setDevices(found.devices);

    const auto booted = std::count_if(found.devices.cbegin(), found.devices.cend(),
                                      [](const DeviceInfo &d) { return d.isBooted; });
    if (booted == 1) {
        const auto it = std::find_if(found.devices.cbegin(), found.devices.cend(),
                                     [](const DeviceInfo &d) { return d.isBooted; });
        m_state.setSelectedDeviceID(it->id);
    }
    endRefreshRun();
}

void FlutterProcessManager::endRefreshRun()
{
    m_refreshesDone = m_refreshRuns;
    const bool again = m_refreshAgain && !m_shutDown;
    // The callers this run covers go; when no run follows, so does everyone still waiting.
    const quint64 covered = again ? m_refreshesDone : std::numeric_limits<quint64>::max();
    std::vector<std::coroutine_handle<>> ready;
    const auto isCovered = [covered](const auto &waiter) { return waiter.first <= covered; };
    for (const auto &waiter : m_refreshWaiters) {
        if (isCovered(waiter))
            ready.push_back(waiter.second);
    }
    std::erase_if(m_refreshWaiters, isCovered);
    if (again)
        startRefreshRun();
    else
        m_refreshing = false;
    // Last, and nothing of the manager after it: a resumed caller runs on with its own code, which
    // may ask for another refresh or even release the manager.
    for (const std::coroutine_handle<> waiter : ready)
        waiter.resume();
}

void FlutterProcessManager::RefreshWaiter::await_suspend(std::coroutine_handle<> waiter)
{
    waiters.emplace_back(run, waiter);
}

void FlutterProcessManager::clearSdkNotFound()
{
    // The SDK is there again: the session (if one still runs) shows what it is doing.
    if (m_state.status() == AttachStatus::error(sdkNotFound))
        m_state.setStatus(sessionStatus());
}

QCoro::Task<bool> FlutterProcessManager::bootIfNeeded(DeviceInfo device, CancelToken token)
{
    if (device.isBooted)
        co_return true;
    if (m_shutDown)
        co_return false;
    switch (device.kind) {
    case DeviceKind::iosSimulator: co_return co_await bootSimulator(std::move(device), std::move(token));
    case DeviceKind::androidEmulator: co_return co_await bootEmulator(std::move(device), std::move(token));
    case DeviceKind::realDevice:
    case DeviceKind::other: break;
    }
    co_return false;
}

QCoro::Task<bool> FlutterProcessManager::bootSimulator(DeviceInfo device, CancelToken token)
{
    QPointer<FlutterProcessManager> self(this);
    const QString udid = device.bootCommandID.value_or(device.id);
    if (const std::optional<QString> invalid = invalidDeviceID(udid)) {
        m_state.setStatus(AttachStatus::error(*invalid));
        co_return false;
    }
    m_state.setStatus(AttachStatus::bootingSimulator());
    setProgress(QStringLiteral("Booting simulator\u2026"), 0.1);

    const QString xcrun = m_paths.xcrun;
    const auto runner = m_commandRunner;
    // Commands are built before co_await: g++ 12 rejects braced temporaries inside a co_await expression.
    const CommandSpec boot{xcrun, {QStringLiteral("simctl"), QStringLiteral("boot"), udid}, std::nullopt,
                           commandTimeLimit};
    const CommandSpec show{m_paths.open, {QStringLiteral("-a"), QStringLiteral("Simulator")}, std::nullopt,
                           commandTimeLimit};
    co_await runner->capture(boot);
    if (!self || self->m_shutDown)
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
    QCoro::Task<bool> booted = waitForBoot(std::move(wait), std::move(token));
    co_return co_await std::move(booted);
}

QCoro::Task<bool> FlutterProcessManager::bootEmulator(DeviceInfo device, CancelToken token)
{
    QPointer<FlutterProcessManager> self(this);
    const QString emulatorID = device.bootCommandID.value_or(device.id);
    if (const std::optional<QString> invalid = invalidDeviceID(emulatorID)) {
        m_state.setStatus(AttachStatus::error(*invalid));
        co_return false;
    }
    const std::optional<QString> executable = flutterExecutable();
    if (!executable) {
        m_state.setStatus(AttachStatus::error(sdkNotFound));
        co_return false;
    }
    m_state.setStatus(AttachStatus::waitingForDevice());
    setProgress(QStringLiteral("Launching emulator\u2026"), 0.1);

    const auto runner = m_commandRunner;
    const CommandSpec launch{*executable, {QStringLiteral("emulators"), QStringLiteral("--launch"), emulatorID},
                             projectFolder(), commandTimeLimit};
    const CommandSpec listing{*executable, {QStringLiteral("devices"), QStringLiteral("--machine")}, projectFolder(),
                              commandTimeLimit};
    // Another emulator may be running already: only one that was not (or that carries the chosen
    // one's name) is the one this boot started. Listed now, not taken from the last refresh: one
    // started outside Kestrival since then is running already too.
    const CaptureResult before = co_await runner->capture(listing);
    if (!self || self->m_shutDown)
        co_return false;
    QSet<QString> runningBefore;
    for (const DeviceInfo &d : DeviceDiscoveryService::parseFlutterDevices(before.output)) {
        if (d.kind == DeviceKind::androidEmulator && d.isBooted)
            runningBefore.insert(d.id);
    }
    co_await runner->capture(launch);
    if (!self || self->m_shutDown)
        co_return false;

    BootWait wait{emulatorPollInterval,
                  // The folder of the project selected at this poll; the executable stays the one resolved above.
                  [this, flutter = *executable] {
                      return CommandSpec{flutter, {QStringLiteral("devices"), QStringLiteral("--machine")},
                                         projectFolder(), commandTimeLimit};
                  },
                  [runningBefore, name = device.name](const QString &output) -> std::optional<DeviceInfo> {
                      const QList<DeviceInfo> devices = DeviceDiscoveryService::parseFlutterDevices(output);
                      const auto it = std::find_if(devices.cbegin(), devices.cend(), [&](const DeviceInfo &d) {
                          return d.kind == DeviceKind::androidEmulator && d.isBooted
                              && (!runningBefore.contains(d.id) || d.name.compare(name, Qt::CaseInsensitive) == 0);
                      });
                      return it == devices.cend() ? std::nullopt : std::optional(*it);
                  },
                  emulatorID,
                  AttachStatus::waitingForDevice(),
                  QStringLiteral("Timed out waiting for emulator ") + emulatorID,
                  QStringLiteral("Android emulator boot timed out")};
    QCoro::Task<bool> booted = waitForBoot(std::move(wait), std::move(token));
    co_return co_await std::move(booted);
}

QCoro::Task<bool> FlutterProcessManager::waitForBoot(BootWait wait, CancelToken token)
{
    QPointer<FlutterProcessManager> self(this);
    const auto runner = m_commandRunner;
    Scheduler &scheduler = m_scheduler;
    for (int attempt = 0; attempt < maxBootPolls; ++attempt) {
        // A cancelled wait ends at once; the poll still runs.
        co_await scheduler.sleep(wait.interval, token);
        if (!self)
            co_return false;
        if (self->m_shutDown)
            co_return false;
        const CommandSpec poll = wait.pollCommand();
        const CaptureResult result = co_await runner->capture(poll);
        if (!self)
            co_return false;
        if (const std::optional<DeviceInfo> up = wait.upDevice(result.output)) {
            // The attach that follows goes to the device that came up, under the id it runs as.
            self->m_bootedDevice = BootedDevice{wait.bootID, *up};
            co_await self->refreshDevices();
            // With the manager gone there is nothing to attach through: the boot leads nowhere.
            if (!self)
                co_return false;
            self->m_state.setSelectedDeviceID(up->id);
            // A session that ran on through the boot (a device booted from its row) shows again.
            if (self->m_state.status() == wait.status)
                self->m_state.setStatus(self->sessionStatus());
            self->clearProgress();
            co_return true;
        }
    }
    m_state.appendLog(wait.timeoutLog);
    m_state.setStatus(AttachStatus::error(wait.timeoutError));
    clearProgress();
    co_return false;
}

} // namespace kestrival
