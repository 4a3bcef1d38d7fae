#include "engine/session/sessioncontroller.h"

#include "engine/core/enginelogging.h"
#include "engine/core/freedmemory.h"
#include "engine/projects/sdklocator.h"
#include "engine/session/sessionsteps.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace kestrival {

namespace {

constexpr auto fallbackDelay = 10s;
constexpr auto revertDelay = 600ms;
constexpr auto clearProgressDelay = 800ms;

const char16_t *const noAppResponded =
    u"No running debug app responded \u2014 launching with flutter run (first build can take a while).";
const char16_t *const attachEndedEarly =
    u"flutter attach ended before it connected \u2014 launching with flutter run (first build can take a while).";

// A target or flavor comes from the project list, which may be edited by hand. As a word of its own,
// one that starts with "-" would be read as an option; joined to its option it is only ever a value.
QStringList optionWithValue(const QString &option, const QString &value)
{
    if (value.startsWith(QLatin1Char('-')))
        return {option + QLatin1Char('=') + value};
    return {option, value};
}

QStringList sessionArguments(const QString &command, const ProjectInfo &project, const DeviceInfo &device,
                             bool withFlavor)
{
    QStringList arguments{command, QStringLiteral("-d"), device.id};
    if (project.target && !project.target->isEmpty())
        arguments << optionWithValue(QStringLiteral("--target"), *project.target);
    if (withFlavor && project.flavor && !project.flavor->isEmpty())
        arguments << optionWithValue(QStringLiteral("--flavor"), *project.flavor);
    return arguments;
}

} // namespace

SessionController::SessionController(AppState &state, Scheduler &scheduler,
                                     std::shared_ptr<ProcessFactory> processFactory, EnginePaths paths,
                                     QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_processFactory(std::move(processFactory))
    , m_paths(std::move(paths))
    , m_statusRevert(scheduler)
    , m_fallback(scheduler)
    , m_progressClear(scheduler)
    , m_lines(this,
              OutputLineQueue::Handlers{
                  [this](OutputLineQueue::ProducerID producer, const QString &line) {
                      // The log's observers hear once per turn of lines, not once per line.
                      if (!m_lineBatch)
                          m_lineBatch.emplace(m_state);
                      handleChildLine(producer, line);
                  },
                  [this](OutputLineQueue::ProducerID producer, const ProcessExit &exit) { handleChildEnd(producer, exit); },
                  [this] { m_lineBatch.reset(); }},
              OutputLineQueue::Limits{})
{
}

// Releasing the controller runs none of its operations; a released session process ends its child itself.
SessionController::~SessionController() = default;

std::optional<QString> SessionController::executableFor(const ProjectInfo &project) const
{
    return resolveFlutterExecutable(project.path, m_state.sdkPath(), m_paths);
}

// `flutter attach` has no --flavor option and exits at once with a usage error when given one,
// so the flavor goes to `flutter run` only; the target is understood by both.
QStringList SessionController::attachArguments(const ProjectInfo &project, const DeviceInfo &device)
{
    return sessionArguments(QStringLiteral("attach"), project, device, false);
}

QStringList SessionController::runArguments(const ProjectInfo &project, const DeviceInfo &device)
{
    return sessionArguments(QStringLiteral("run"), project, device, true);
}

void SessionController::attach(const ProjectInfo &project, const DeviceInfo &device)
{
    if (const std::optional<QString> invalid = invalidDeviceID(device.id)) {
        m_state.setStatus(AttachStatus::error(*invalid));
        return;
    }
    if (!executableFor(project)) {
        m_state.setStatus(AttachStatus::error(sdkNotFoundText()));
        return;
    }
    m_fallback.cancel();
    endSession();
    m_statusRevert.cancel();
    m_state.setDevToolsURL(std::nullopt);
    m_state.setStatus(AttachStatus::attaching());
    raiseLaunchProgress(m_state, QStringLiteral("Waiting for a running debug app\u2026"), 0.1);
    m_session.emplace();
    m_session->project = project;
    m_session->device = device;
    startChild(attachArguments(project, device), StreamMode::attach);
    m_fallback.start(fallbackDelay, [this] {
        if (canFallBack())
            fallBackToRun(QString::fromUtf16(noAppResponded));
    });
}

void SessionController::startChild(const QStringList &arguments, StreamMode mode)
{
    Session &session = *m_session;
    const std::optional<QString> flutter = executableFor(session.project);
    if (!flutter) {
        m_state.setStatus(AttachStatus::error(sdkNotFoundText()));
        return;
    }
    session.mode = mode;
    // The command line as a person reads it in the console, not the list's debug form.
    qCDebug(lcProcess).noquote() << "starting" << *flutter << arguments.join(QLatin1Char(' '));
    LineCallback onOutput = m_lines.makeProducer(&session.producer);
    session.lastLine.clear();
    session.connected = false;
    session.connectionLost = false;
    session.error.reset();
    session.process = m_processFactory->create(*flutter, arguments, session.project.path, std::move(onOutput),
                                               m_lines.exitReporter(session.producer));
    session.process->start();
    m_state.setSessionRunning(true);
}

void SessionController::releaseChild()
{
    if (!m_session || !m_session->process)
        return;
    // Its reader may be waiting for room in the line queue; let it go first, as stopping or tearing
    // down a process may wait for its reader.
    m_lines.release(m_session->producer);
    m_session->process->stop();
    m_session->process.reset();
    m_state.setSessionRunning(false);
    // What a flood of output left free in the reader's heap goes back now, not at the next session.
    returnFreedMemory();
}

AttachStatus SessionController::sessionStatus() const
{
    if (!hasSession())
        return AttachStatus::idle();
    if (m_session->error)
        return AttachStatus::error(*m_session->error);
    if (m_session->connected && !m_session->connectionLost)
        return AttachStatus::connected();
    return AttachStatus::attaching();
}

// The one rule for building and launching the app instead: an attach that is still attaching, has
// never reached the app and has reported no error, not replaced yet. Whether it connected is this
// session's own record; an app that went away after connecting was not asked to be built and
// launched again, and a tool that said why it failed (another debugger holds the app, the debug
// address refuses) is not answered with a silent rebuild and relaunch.
bool SessionController::canFallBack() const
{
    return m_session && m_session->mode == StreamMode::attach && !m_session->fallbackLaunched && !m_session->connected
        && !m_session->error && m_state.status() == AttachStatus::attaching();
}

void SessionController::endSession()
{
    releaseChild();
    m_session.reset();
}

void SessionController::handleChildLine(OutputLineQueue::ProducerID producer, const QString &line)
{
    if (hasSession() && producer == m_session->producer
        && std::any_of(line.cbegin(), line.cend(), [](QChar c) { return !c.isSpace(); }))
        m_session->lastLine = line;
    handleOutputLine(line);
}

void SessionController::handleChildEnd(OutputLineQueue::ProducerID producer, const ProcessExit &exit)
{
    // The end of a session already stopped or replaced says nothing about the current one.
    if (!hasSession() || producer != m_session->producer)
        return;
    const QString ending = exit.signal != 0 ? QStringLiteral("flutter ended by signal %1").arg(exit.signal)
                                            : QStringLiteral("flutter exited with status %1").arg(exit.status);
    qCDebug(lcProcess) << ending;
    m_state.appendLog(ending);

    // An attach that ends before it ever connected, without a word of why, found no app to attach
    // to: launch one, as its early-end line would.
    if (canFallBack()) {
        fallBackToRun(QString::fromUtf16(attachEndedEarly));
        return;
    }

    m_fallback.cancel();
    m_statusRevert.cancel();
    const QString lastLine = m_session->lastLine;
    const std::optional<QString> reported = m_session->error;
    endSession();
    // A tool that fails says why in its last words; one ended by a signal never got to say anything.
    // The error it reported stays, whatever it said after it or however it ended.
    if (reported)
        m_state.setStatus(AttachStatus::error(*reported));
    else if (exit.succeeded())
        m_state.setStatus(AttachStatus::idle());
    else
        m_state.setStatus(AttachStatus::error(exit.signal != 0 || lastLine.isEmpty() ? ending : lastLine));
    m_state.setDevToolsURL(std::nullopt);
    clearLaunchProgress(m_state);
}

void SessionController::fallBackToRun(const QString &reason)
{
    m_session->fallbackLaunched = true;
    m_fallback.cancel();
    m_state.appendLog(reason);
    releaseChild();
    m_state.setStatus(AttachStatus::attaching());
    m_state.setLaunchProgress(0.15);
    m_state.setLaunchProgressLabel(QStringLiteral("Launching app\u2026"));
    startChild(runArguments(m_session->project, m_session->device), StreamMode::run);
}

void SessionController::handleOutputLine(const QString &line)
{
    m_state.appendLog(line);
    const SessionLine read = readSessionLine(line);
    // The running app's own prints: whatever they hold (an address of its own server, a word like
    // "Error"), they say nothing about the session.
    if (read.appPrint)
        return;

    if (!read.connection) {
        if (read.earlyEnd && canFallBack()) {
            fallBackToRun(QString::fromUtf16(noAppResponded));
            return;
        }
        if (read.connectionLost) {
            onConnectionLost();
            return;
        }
        // An error line may name the address it failed to reach; that address leads nowhere.
        if (read.error) {
            if (!isLive(m_state.status())) {
                if (m_session)
                    m_session->error = line;
                m_state.setStatus(AttachStatus::error(line));
            }
            return;
        }
    }

    if (read.milestone)
        raiseLaunchProgress(m_state, read.milestone->label, read.milestone->value);
    if (read.address)
        onAddress(read);
    if (read.connection)
        onConnection();
}

// The app went away: nothing answers a reload now. An attach waits for the app to come back (its
// next connection line connects again); it is not a reason to build and launch one.
void SessionController::onConnectionLost()
{
    // Its DevTools page went with it; a new address comes with the app.
    m_state.setDevToolsURL(std::nullopt);
    if (!m_session)
        return;
    m_session->devToolsPage.reset();
    m_session->connectionLost = true;
    if (m_session->connected && isLive(m_state.status())) {
        m_statusRevert.cancel();
        m_state.setStatus(AttachStatus::attaching());
    }
}

void SessionController::onAddress(const SessionLine &read)
{
    // The DevTools page (its query names the app's VM service) is what "Open DevTools" wants; the
    // bare VM service address stands in only until that line has come. Compared with the published
    // address, so whatever cleared that one also ends the preference.
    const bool keepDevToolsPage = !read.devToolsPage && m_session && m_session->devToolsPage
        && m_state.devToolsURL() == m_session->devToolsPage;
    if (!keepDevToolsPage) {
        m_state.setDevToolsURL(read.address);
        if (m_session)
            m_session->devToolsPage = read.devToolsPage ? read.address : std::nullopt;
    }
    if (!isLive(m_state.status()))
        raiseLaunchProgress(m_state, QStringLiteral("Connecting\u2026"), 0.9);
}

void SessionController::onConnection()
{
    if (m_session) {
        m_session->connected = true;
        m_session->connectionLost = false;
        m_session->error.reset();
    }
    m_state.setStatus(AttachStatus::connected());
    m_fallback.cancel();
    raiseLaunchProgress(m_state, QStringLiteral("Connected"), 1.0);
    m_progressClear.start(clearProgressDelay, [this] {
        if (m_state.status() == AttachStatus::connected())
            clearLaunchProgress(m_state);
    });
}

void SessionController::hotReload() { sendCommand(QStringLiteral("r\n"), AttachStatus::reloading()); }
void SessionController::hotRestart() { sendCommand(QStringLiteral("R\n"), AttachStatus::restarting()); }

void SessionController::sendCommand(const QString &text, const AttachStatus &status)
{
    if (m_state.status() != AttachStatus::connected() || !hasSession())
        return;
    m_session->process->send(text);
    m_state.setStatus(status);
    m_statusRevert.start(revertDelay, [this, status] {
        if (m_state.status() == status)
            m_state.setStatus(AttachStatus::connected());
    });
}

void SessionController::stop()
{
    m_fallback.cancel();
    m_statusRevert.cancel();
    endSession();
    m_state.setStatus(AttachStatus::idle());
    m_state.setDevToolsURL(std::nullopt);
    clearLaunchProgress(m_state);
}

void SessionController::shutdown()
{
    stop();
    // stop() only signals. At the very end every session child must be gone first, also one stopped
    // a moment ago that is still in its grace period, or what ignores SIGTERM would outlive us.
    m_processFactory->finishSessions();
}

void SessionController::sdkFoundAgain()
{
    // The SDK is there again: the session (if one still runs) shows what it is doing.
    if (m_state.status() == AttachStatus::error(sdkNotFoundText()))
        m_state.setStatus(sessionStatus());
}

} // namespace kestrival
