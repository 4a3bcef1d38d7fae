#include "engine/process/flutterprocessmanager.h"

#include "engine/devices/devicediscoveryservice.h"
#include "engine/process/realcommandrunner.h"
#include "engine/process/realprocessfactory.h"
#include "engine/projects/sdklocator.h"
#include "platform/logging.h"

#include <QPointer>
#include <QSet>
#include <QUrl>

#include <algorithm>

using namespace std::chrono_literals;

namespace kestrival {

namespace {

constexpr auto fallbackDelay = 10s;
constexpr auto revertDelay = 600ms;
constexpr auto clearProgressDelay = 800ms;
constexpr auto simulatorPollInterval = 2s;
constexpr auto emulatorPollInterval = 3s;
constexpr int maxBootPolls = 60;

const QString sdkNotFound = QStringLiteral("Flutter SDK not found");

struct Milestone
{
    QLatin1StringView needle;
    QLatin1StringView alsoNeeded; // empty: none
    const char16_t *label;
    double value;
};

const Milestone milestones[] = {
    {QLatin1StringView("Launching"), QLatin1StringView("debug mode"), u"Launching on device\u2026", 0.25},
    {QLatin1StringView("Running Xcode build"), {}, u"Building\u2026", 0.4},
    {QLatin1StringView("Xcode build done"), {}, u"Build finished \u2014 installing\u2026", 0.65},
    {QLatin1StringView("Installing and launching"), {}, u"Installing and launching\u2026", 0.75},
    {QLatin1StringView("Syncing files to device"), {}, u"Syncing files to device\u2026", 0.85},
};

std::optional<QUrl> serviceAddress(const QString &line)
{
    // Every form the pattern accepts holds the loopback address; most lines do not.
    if (!line.contains(QLatin1StringView("127.0.0.1")))
        return std::nullopt;
    const QRegularExpressionMatch match = DeviceDiscoveryService::vmServiceURLPattern().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    QString text = match.captured(0);
    static const QString trimmed = QStringLiteral(".,;:)");
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trimmed.contains(text.at(begin)))
        ++begin;
    while (end > begin && trimmed.contains(text.at(end - 1)))
        --end;
    text = text.mid(begin, end - begin);
    if (!text.contains(QLatin1StringView("://")))
        text.prepend(QLatin1StringView("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The tool's words for "the app is reachable": today's, and the wording of SDKs from before 2023.
bool isConnectionLine(const QString &line)
{
    return line.contains(QLatin1StringView("Connected to device"))
        || line.contains(QLatin1StringView("A Dart VM Service on"))
        || line.contains(QLatin1StringView("An Observatory debugger and profiler on"));
}

bool isErrorLine(const QString &line)
{
    return (line.contains(QLatin1StringView("Error")) || line.contains(QLatin1StringView("failed"))
            || line.contains(QLatin1StringView("No supported devices")))
        && !line.contains(QLatin1StringView("sandbox_extension_issue_file"));
}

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
    RunnerContext context;
    context.scheduler = &scheduler;
    context.paths = paths;
    return std::make_unique<FlutterProcessManager>(state, scheduler, std::make_shared<RealProcessFactory>(context),
                                                   std::make_shared<RealCommandRunner>(context), std::move(paths),
                                                   parent);
}

// Releasing the manager runs none of its operations; a released session process ends its child itself.
FlutterProcessManager::~FlutterProcessManager()
{
    // A timer's task resumes inside its cancel and ends at once. Left waiting, it would never end
    // when the scheduler goes before its deadline.
    m_fallbackTask.cancel();
    m_revertTask.cancel();
    m_clearProgressTask.cancel();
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
    if (const std::optional<QString> invalid = invalidDeviceID(device.id)) {
        m_state.setStatus(AttachStatus::error(*invalid));
        co_return;
    }
    if (!flutterExecutable()) {
        m_state.setStatus(AttachStatus::error(sdkNotFound));
        co_return;
    }
    m_fallbackTask.cancel();
    releaseProcess();
    m_revertTask.cancel();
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
    qCDebug(lcProcess) << "starting" << *executable << arguments;
    OutputLineQueue::ProducerID producer = 0;
    LineCallback onOutput = m_lines.makeProducer(&producer);
    m_processProducer = producer;
    m_lastSessionLine.clear();
    m_process = m_processFactory->create(*executable, arguments, m_pendingProjectPath, std::move(onOutput),
                                         m_lines.exitReporter(producer));
    m_process->start();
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

    const bool connected = isLive(m_state.status());
    // An attach that ends before it connected found no app to attach to: launch one, as its early-end
    // line would.
    if (m_streamMode == StreamMode::attach && !m_didLaunchFallback && !connected && m_pendingProjectPath
        && m_pendingDevice) {
        const QString projectPath = *m_pendingProjectPath;
        const DeviceInfo device = *m_pendingDevice;
        fallbackToRun(projectPath, device);
        return;
    }

    m_fallbackTask.cancel();
    m_fallbackTask = {};
    m_revertTask.cancel();
    m_revertTask = {};
    m_pendingProjectPath.reset();
    m_pendingDevice.reset();
    const QString lastLine = m_lastSessionLine;
    releaseProcess();
    // A tool that fails says why in its last words; one ended by a signal never got to say anything.
    if (exit.succeeded())
        m_state.setStatus(AttachStatus::idle());
    else
        m_state.setStatus(AttachStatus::error(exit.signal != 0 || lastLine.isEmpty() ? ending : lastLine));
    m_state.setDevToolsURL(std::nullopt);
    clearProgress();
}

void FlutterProcessManager::scheduleFallback()
{
    m_fallbackTask.cancel();
    m_fallbackTask = CancelToken::create();
    fallbackTimer(m_fallbackTask);
}

QCoro::Task<> FlutterProcessManager::fallbackTimer(CancelToken token)
{
    QPointer<FlutterProcessManager> self(this);
    co_await m_scheduler.sleep(fallbackDelay, token);
    if (token.isCancelled() || !self)
        co_return;
    if (self->m_state.status() == AttachStatus::attaching() && !self->m_didLaunchFallback && self->m_pendingProjectPath
        && self->m_pendingDevice)
        self->fallbackToRun(*self->m_pendingProjectPath, *self->m_pendingDevice);
}

void FlutterProcessManager::fallbackToRun(const QString &projectPath, const DeviceInfo &device)
{
    m_didLaunchFallback = true;
    m_fallbackTask.cancel();
    m_fallbackTask = {};
    m_state.appendLog(QStringLiteral(
        "No running debug app responded \u2014 launching with flutter run (first build can take a while)."));
    releaseProcess();
    m_state.setStatus(AttachStatus::attaching());
    m_state.setLaunchProgress(0.15);
    m_state.setLaunchProgressLabel(QStringLiteral("Launching app\u2026"));
    Q_UNUSED(projectPath) // equals m_pendingProjectPath, the working directory startProcess uses
    startProcess(runArguments(device), StreamMode::run);
}

void FlutterProcessManager::handleOutputLine(const QString &line)
{
    m_state.appendLog(line);
    // The running app's own prints: whatever they hold (an address of its own server, a word like
    // "Error"), they say nothing about the session.
    if (line.startsWith(QLatin1StringView("flutter:")))
        return;

    const bool connection = isConnectionLine(line);
    if (!connection) {
        if (line.contains(QLatin1StringView("connection to device ended too early")) && m_streamMode == StreamMode::attach
            && !m_didLaunchFallback && m_pendingProjectPath && m_pendingDevice) {
            // Copies: fallbackToRun works on the fields these refer to.
            const QString projectPath = *m_pendingProjectPath;
            const DeviceInfo device = *m_pendingDevice;
            fallbackToRun(projectPath, device);
            return;
        }
        // An error line may name the address it failed to reach; that address leads nowhere.
        if (isErrorLine(line)) {
            if (!isLive(m_state.status()))
                m_state.setStatus(AttachStatus::error(line));
            return;
        }
    }

    for (const Milestone &m : milestones) {
        if (line.contains(m.needle) && (m.alsoNeeded.isEmpty() || line.contains(m.alsoNeeded)))
            setProgress(QString::fromUtf16(m.label), m.value);
    }

    if (const std::optional<QUrl> url = serviceAddress(line)) {
        // The DevTools page (its query names the app's VM service) is what "Open DevTools" wants;
        // the bare VM service address stands in only until that line has come. Compared with the
        // published address, so whatever cleared that one also ends the preference.
        const bool devToolsLine = line.contains(QLatin1StringView("DevTools"));
        const bool keepDevToolsPage = !devToolsLine && m_devToolsPage && m_state.devToolsURL() == m_devToolsPage;
        if (!keepDevToolsPage) {
            m_state.setDevToolsURL(url);
            m_devToolsPage = devToolsLine ? url : std::nullopt;
        }
        if (!isLive(m_state.status()))
            setProgress(QStringLiteral("Connecting\u2026"), 0.9);
    }

    if (connection) {
        m_state.setStatus(AttachStatus::connected());
        m_fallbackTask.cancel();
        m_fallbackTask = {};
        setProgress(QStringLiteral("Connected"), 1.0);
        m_clearProgressTask.cancel();
        m_clearProgressTask = CancelToken::create();
        clearProgressWhenConnected(m_clearProgressTask);
    }
}

QCoro::Task<> FlutterProcessManager::clearProgressWhenConnected(CancelToken token)
{
    QPointer<FlutterProcessManager> self(this);
    co_await m_scheduler.sleep(clearProgressDelay, token);
    if (token.isCancelled() || !self || self->m_state.status() != AttachStatus::connected())
        co_return;
    self->clearProgress();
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
    m_revertTask.cancel();
    m_revertTask = CancelToken::create();
    revertTimer(m_revertTask, status);
}

QCoro::Task<> FlutterProcessManager::revertTimer(CancelToken token, AttachStatus status)
{
    QPointer<FlutterProcessManager> self(this);
    co_await m_scheduler.sleep(revertDelay, token);
    if (token.isCancelled() || !self || self->m_state.status() != status)
        co_return;
    self->m_state.setStatus(AttachStatus::connected());
}

void FlutterProcessManager::stop()
{
    m_fallbackTask.cancel();
    m_fallbackTask = {};
    m_pendingProjectPath.reset();
    m_pendingDevice.reset();
    m_revertTask.cancel();
    m_revertTask = {};
    releaseProcess();
    m_state.setStatus(AttachStatus::idle());
    m_state.setDevToolsURL(std::nullopt);
    clearProgress();
}

void FlutterProcessManager::shutdown()
{
    stop();
    // stop() only signals. At the very end every session child must be gone first, also one stopped
    // a moment ago that is still in its grace period, or what ignores SIGTERM would outlive us.
    m_processFactory->finishSessions();
}

// ---- devices ----------------------------------------------------------------------------------

QCoro::Task<> FlutterProcessManager::refreshDevices()
{
    const std::optional<QString> executable = flutterExecutable();
    if (!executable) {
        m_state.setStatus(AttachStatus::error(sdkNotFound));
        co_return;
    }
    const std::optional<QString> folder = projectFolder();
    const QList<CommandSpec> commands{
        {*executable, {QStringLiteral("devices"), QStringLiteral("--machine")}, folder},
        {m_paths.xcrun,
         {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"), QStringLiteral("available"),
          QStringLiteral("--json")},
         std::nullopt},
        {*executable, {QStringLiteral("emulators")}, folder},
    };
    QPointer<FlutterProcessManager> self(this);
    const QList<CaptureResult> results = co_await m_commandRunner->captureAll(commands);
    if (!self)
        co_return;
    const auto output = [&](int i) { return i < results.size() ? results[i].output : QString(); };

    const QList<DeviceInfo> devices = DeviceDiscoveryService::addEmulators(
        DeviceDiscoveryService::mergeDevices(DeviceDiscoveryService::parseFlutterDevices(output(0)),
                                             DeviceDiscoveryService::parseSimulators(output(1))),
        DeviceDiscoveryService::parseEmulators(output(2)));
    qCDebug(lcDevices) << "refreshed:" << devices.size() << "devices";
    m_state.setDevices(devices);

    const auto booted = std::count_if(devices.cbegin(), devices.cend(), [](const DeviceInfo &d) { return d.isBooted; });
    if (booted == 1) {
        const auto it = std::find_if(devices.cbegin(), devices.cend(), [](const DeviceInfo &d) { return d.isBooted; });
        m_state.setSelectedDeviceID(it->id);
    }
}

QCoro::Task<bool> FlutterProcessManager::bootIfNeeded(DeviceInfo device, CancelToken token)
{
    if (device.isBooted)
        co_return true;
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
    const CommandSpec boot{xcrun, {QStringLiteral("simctl"), QStringLiteral("boot"), udid}, std::nullopt};
    const CommandSpec show{m_paths.open, {QStringLiteral("-a"), QStringLiteral("Simulator")}, std::nullopt};
    co_await runner->capture(boot);
    co_await runner->capture(show);
    if (!self)
        co_return false;

    const CommandSpec poll{xcrun,
                           {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"),
                            QStringLiteral("available"), QStringLiteral("--json")},
                           std::nullopt};
    BootWait wait{simulatorPollInterval,
                  [poll] { return poll; },
                  [udid](const QString &output) {
                      const QList<DeviceInfo> simulators = DeviceDiscoveryService::parseSimulators(output);
                      return std::any_of(simulators.cbegin(), simulators.cend(),
                                         [&](const DeviceInfo &d) { return d.id == udid && d.isBooted; });
                  },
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
                             projectFolder()};
    co_await runner->capture(launch);
    if (!self)
        co_return false;

    BootWait wait{emulatorPollInterval,
                  // The folder of the project selected at this poll; the executable stays the one resolved above.
                  [this, flutter = *executable] {
                      return CommandSpec{flutter, {QStringLiteral("devices"), QStringLiteral("--machine")},
                                         projectFolder()};
                  },
                  [](const QString &output) {
                      const QList<DeviceInfo> devices = DeviceDiscoveryService::parseFlutterDevices(output);
                      return std::any_of(devices.cbegin(), devices.cend(), [](const DeviceInfo &d) {
                          return d.kind == DeviceKind::androidEmulator && d.isBooted;
                      });
                  },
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
        const CommandSpec poll = wait.pollCommand();
        const CaptureResult result = co_await runner->capture(poll);
        if (!self)
            co_return false;
        if (wait.isUp(result.output)) {
            co_await self->refreshDevices();
            if (!self)
                co_return true;
            if (self->m_state.status() == wait.status)
                self->m_state.setStatus(AttachStatus::idle());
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
