#include "engine/process/streamingprocess.h"
#include "engine/core/detachedthread.h"

#include "engine/core/scheduler.h"
#include "engine/core/backgroundjob.h"
#include "engine/process/childgroup.h"
#include "engine/process/childspawn.h"
#include "engine/process/linebuffer.h"
#include "engine/core/enginelogging.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace kestrival {

namespace {
QString launchError(const QString &executable, int error)
{
    if (error == EINVAL)
        return QStringLiteral("The command for \"%1\" could not be started: a path or argument holds a NUL character")
            .arg(QString(executable).replace(QChar(0), QStringLiteral("\\0")));
    return QStringLiteral("The command \"%1\" could not be started: %2")
        .arg(executable, QString::fromLocal8Bit(std::strerror(error)));
}

// Once the application's end has begun, a child started now would outlive it.
QString notStartedAtTheEnd(const QString &executable)
{
    return QStringLiteral("The command \"%1\" was not started: Kestrival is quitting").arg(executable);
}

int spawnWith(const RunnerContext &context, const SpawnRequest &request, const EnvironmentBlock &environment,
              pid_t *pid)
{
    return context.spawn ? context.spawn(request, environment, pid) : spawnChild(request, environment, pid);
}
} // namespace

// Lives as long as the instance or its readers, whichever is longer.
struct StreamingProcess::Output
{
    std::mutex mutex;
    std::atomic<bool> listening{true};
    LineCallback onOutput;
    ExitCallback onExit;
    LineBuffer buffer;
    int openStreams = 2;
    std::optional<ProcessExit> exit;

    void feed(const char *data, qsizetype size)
    {
        if (!listening.load(std::memory_order_relaxed))
            return; // nobody listens any more: the bytes are drained and dropped
        std::lock_guard lock(mutex);
        if (listening)
            buffer.append(data, size, onOutput);
    }
    void endOfStream()
    {
        std::lock_guard lock(mutex);
        if (listening)
            buffer.finish(onOutput);
        --openStreams;
        reportExitLocked();
    }
    void childEnded(const ProcessExit &end)
    {
        std::lock_guard lock(mutex);
        exit = end;
        reportExitLocked();
    }
    // The end is told once both streams are closed, so that it comes after the last line.
    void reportExitLocked()
    {
        if (openStreams == 0 && exit && listening && onExit)
            onExit(*exit);
    }
    void release()
    {
        std::lock_guard lock(mutex);
        listening = false;
    }
};

StreamingProcess::StreamingProcess(QString executable, QStringList arguments, std::optional<QString> cwd,
                                   LineCallback onOutput, ExitCallback onExit, RunnerContext context)
    : m_executable(std::move(executable))
    , m_arguments(std::move(arguments))
    , m_cwd(std::move(cwd))
    , m_context(std::move(context))
    , m_output(std::make_shared<Output>())
{
    m_output->onOutput = std::move(onOutput);
    m_output->onExit = std::move(onExit);
}

StreamingProcess::StreamingProcess(QString executable, QStringList arguments, std::optional<QString> cwd,
                                   LineCallback onOutput, RunnerContext context)
    : StreamingProcess(std::move(executable), std::move(arguments), std::move(cwd), std::move(onOutput), {},
                       std::move(context))
{
}

StreamingProcess::~StreamingProcess()
{
    // Nobody is told anything from here on, first: stopping closes the child's input, and a child
    // that answers with output would otherwise reach the callbacks while the owner is going.
    m_output->release();
    if (m_pid > 0)
        stop();
    // m_queue's release lets the readers drain the pipes to their end and close them.
}

void StreamingProcess::start()
{
    if (m_pid != 0)
        return;
    startSpawned();
}

void StreamingProcess::startSpawned()
{
    // A write to a pipe whose reader is gone must fail, not end the application; children get the
    // default back (SETSIGDEF).
    ::signal(SIGPIPE, SIG_IGN);

    // Without a thread to read on, a child would soon block on a full pipe and its end would go
    // unseen: no thread, no child.
    if (!m_queue.start()) {
        const QString message = QStringLiteral("No thread to read %1 on; not started").arg(m_executable);
        qCWarning(lcProcess, "%s", qPrintable(message));
        reportLaunchFailure(message);
        return;
    }
    std::optional<Pipe> in;
    std::optional<Pipe> out;
    std::optional<Pipe> err;
    if (!(in = makePipe()) || !(out = makePipe()) || !(err = makePipe())) {
        const QString message = QStringLiteral("Could not create the pipes for %1: %2")
                                    .arg(m_executable, QString::fromLocal8Bit(std::strerror(errno)));
        qCWarning(lcProcess, "%s", qPrintable(message));
        reportLaunchFailure(message);
        return;
    }

    // A chatty child fills a small pipe in no time and then waits for each 4 KiB read; a larger one
    // lets it run on while the reader catches up. Refused (a lower limit) is fine.
    ::fcntl(out->readEnd.get(), F_SETPIPE_SZ, 1 << 20);
    ::fcntl(err->readEnd.get(), F_SETPIPE_SZ, 1 << 20);

    ChildGroups::Spawning spawning(m_context.sessionGroups.get());
    if (!spawning.admitted()) {
        const QString message = notStartedAtTheEnd(m_executable);
        qCWarning(lcProcess, "%s", qPrintable(message));
        reportLaunchFailure(message);
        return;
    }
    SpawnRequest request{m_executable, m_arguments, m_cwd, in->readEnd.get(), out->writeEnd.get(),
                         err->writeEnd.get(), true};
    pid_t child = 0;
    if (const int e = spawnWith(m_context, request, EnvironmentBlock::current(), &child)) {
        qCWarning(lcProcess, "%s", qPrintable(launchError(m_executable, e)));
        reportLaunchFailure(launchError(m_executable, e));
        return;
    }

    m_pid = child;
    // The child's ends are its own now: a stream ends once the child's last copy of its end closes.
    in->readEnd.reset();
    out->writeEnd.reset();
    err->writeEnd.reset();
    m_stdin = std::move(in->writeEnd);

    const std::shared_ptr<Output> output = m_output;
    m_child = ChildGroup::watch(child, m_context.killDelay, [output](const ProcessExit &end) { output->childEnded(end); });
    spawning.add(m_child);

    auto onChunk = [output](const char *data, qsizetype size) { output->feed(data, size); };
    auto onEnd = [output] { output->endOfStream(); };
    // The queue runs, so it takes both; a stream it refused anyway counts as ended, so that the
    // child's end is still told.
    if (!m_queue.addReader(std::move(out->readEnd), onChunk, onEnd))
        onEnd();
    if (!m_queue.addReader(std::move(err->readEnd), onChunk, onEnd))
        onEnd();
}

void StreamingProcess::reportLaunchFailure(const QString &message)
{
    // Told as a session that printed why it could not start and ended with -1, as a short command
    // that cannot start does. On a thread of its own: handing a line over may wait for room.
    const auto report = [output = m_output, text = message.toUtf8() + '\n'] {
        output->feed(text.constData(), text.size());
        output->endOfStream();
        output->endOfStream();
        output->childEnded({-1, 0});
    };
    (void)startDetachedThread(lcProcess(), QStringLiteral("report a session that could not start"), report);
}

void StreamingProcess::writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the rest is dropped; nobody is told
        p += n;
        left -= n;
    }
}

void StreamingProcess::send(const QString &text)
{
    if (m_pid <= 0 || !m_stdin)
        return;
    writeAll(m_stdin.get(), text.toUtf8());
}

void StreamingProcess::stop()
{
    if (m_pid <= 0)
        return;
    m_child->stop();
    m_stdin.reset();
    scheduleKillCheck();
}

void StreamingProcess::scheduleKillCheck()
{
    const std::shared_ptr<ChildGroup> group = m_child;
    if (m_context.scheduler) {
        m_context.scheduler->after(m_context.killDelay, [group] { group->killCheck(); });
        return;
    }
    (void)startDetachedThread(lcProcess(), QStringLiteral("end what is left of %1").arg(group->pid()),
                              [group, delay = m_context.killDelay] {
                                  std::this_thread::sleep_for(delay);
                                  group->killCheck();
                              });
}

// What the time limit (on the scheduler's thread) and the runner's thread share of one short command.
struct StreamingProcess::CommandWatch
{
    std::mutex mutex;
    std::shared_ptr<ChildGroup> group; ///< once spawned
    bool timedOut = false;
    bool finished = false;
};

namespace {
// Ends a command past its time limit the way a stopped session is ended: SIGTERM to its group now,
// SIGKILL to what is left of it after the kill delay.
void endGroup(const std::shared_ptr<ChildGroup> &group, const RunnerContext &context)
{
    group->stop();
    const auto killCheck = [group] { group->killCheck(); };
    if (context.scheduler)
        context.scheduler->after(context.killDelay, killCheck);
}
} // namespace

CaptureResult StreamingProcess::captureInProcess(const QString &executable, const QStringList &arguments,
                                                 const std::optional<QString> &cwd)
{
    return runToEnd(executable, arguments, cwd, EnvironmentBlock::current(), nullptr, {});
}

CaptureResult StreamingProcess::runToEnd(const QString &executable, const QStringList &arguments,
                                         const std::optional<QString> &cwd, const EnvironmentBlock &environment,
                                         const std::shared_ptr<CommandWatch> &watch, const RunnerContext &context)
{
    ::signal(SIGPIPE, SIG_IGN);
    std::optional<Pipe> out;
    std::optional<Pipe> err;
    if (!(out = makePipe()) || !(err = makePipe()))
        return {QString(), QStringLiteral("Cannot create pipes: %1").arg(QString::fromLocal8Bit(std::strerror(errno))), -1};
    // Leader of a group of its own, as a session is: whatever the command starts and leaves behind can
    // be ended with it (at its time limit, or when the application ends).
    ChildGroups::Spawning spawning(context.sessionGroups.get());
    if (!spawning.admitted())
        return {QString(), notStartedAtTheEnd(executable), -1};
    SpawnRequest request{executable, arguments, cwd, -1, out->writeEnd.get(), err->writeEnd.get(), true};
    pid_t child = 0;
    const int e = spawnWith(context, request, environment, &child);
    out->writeEnd.reset();
    err->writeEnd.reset();
    if (e)
        return {QString(), launchError(executable, e), -1};

    const std::shared_ptr<ChildGroup> group = ChildGroup::watch(child, context.killDelay, {});
    spawning.add(group);
    if (watch) {
        std::lock_guard lock(watch->mutex);
        watch->group = group;
        if (watch->timedOut) // the limit passed before the command was even under way
            endGroup(group, context);
    }

    // Both pipes are drained together: a child that fills one while we wait on the other would
    // otherwise block for ever.
    QByteArray bytes[2];
    UniqueFd *streams[2] = {&out->readEnd, &err->readEnd};
    pollfd fds[2] = {{streams[0]->get(), POLLIN, 0}, {streams[1]->get(), POLLIN, 0}};
    char chunk[65536];
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                bytes[i].append(chunk, n);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                streams[i]->reset();
                fds[i].fd = -1; // poll ignores it from now on
                --open;
            }
        }
    }
    out->readEnd.reset();
    err->readEnd.reset();

    const ProcessExit exit = group->waitForExit();
    group->release();
    CaptureResult result{QString::fromUtf8(bytes[0]), QString::fromUtf8(bytes[1]),
                         exit.signal != 0 ? exit.signal : exit.status};
    if (watch) {
        std::lock_guard lock(watch->mutex);
        result.timedOut = watch->timedOut;
        watch->finished = true; // a limit that passes from now on has nothing to end
    }
    return result;
}

Scheduler::Handle StreamingProcess::armTimeLimit(const CommandSpec &command,
                                                 const std::shared_ptr<CommandWatch> &watch,
                                                 const RunnerContext &context)
{
    if (!context.scheduler || command.timeLimit <= std::chrono::nanoseconds::zero())
        return 0;
    return context.scheduler->after(command.timeLimit, [watch, context] {
        std::shared_ptr<ChildGroup> group;
        {
            std::lock_guard lock(watch->mutex);
            if (watch->finished)
                return;
            watch->timedOut = true;
            group = watch->group;
        }
        if (group)
            endGroup(group, context);
    });
}

void StreamingProcess::disarmTimeLimit(Scheduler::Handle handle, const std::shared_ptr<CommandWatch> &watch,
                                       const RunnerContext &context)
{
    {
        std::lock_guard lock(watch->mutex);
        watch->finished = true;
    }
    if (handle && context.scheduler)
        context.scheduler->cancel(handle);
}

QCoro::Task<CaptureResult> StreamingProcess::capture(QString executable, QStringList arguments,
                                                     std::optional<QString> cwd, RunnerContext context,
                                                     std::chrono::nanoseconds timeLimit)
{
    // Named locals only around co_await: g++ 12 destroys some temporaries of a co_await expression twice.
    // The environment is read here, on the caller's thread, where the application changes it.
    auto environment = std::make_shared<const EnvironmentBlock>(EnvironmentBlock::current());
    auto watch = std::make_shared<CommandWatch>();
    BackgroundJob<CaptureResult> job([executable, arguments, cwd, environment, watch, context] {
        return runToEnd(executable, arguments, cwd, *environment, watch, context);
    });
    const CommandSpec command{executable, arguments, cwd, timeLimit};
    const Scheduler::Handle limit = armTimeLimit(command, watch, context);
    CaptureResult result = co_await job;
    disarmTimeLimit(limit, watch, context);
    co_return result;
}

QCoro::Task<QList<CaptureResult>> StreamingProcess::captureAll(QList<CommandSpec> commands, RunnerContext context)
{
    // Every job starts its thread here, before the first wait.
    auto environment = std::make_shared<const EnvironmentBlock>(EnvironmentBlock::current());
    std::vector<BackgroundJob<CaptureResult>> jobs;
    std::vector<std::shared_ptr<CommandWatch>> watches;
    std::vector<Scheduler::Handle> limits;
    jobs.reserve(size_t(commands.size()));
    for (const CommandSpec &c : commands) {
        auto watch = std::make_shared<CommandWatch>();
        jobs.emplace_back(
            [c, environment, watch, context] { return runToEnd(c.executable, c.arguments, c.cwd, *environment, watch, context); });
        watches.push_back(watch);
        limits.push_back(armTimeLimit(c, watch, context));
    }
    QList<CaptureResult> results;
    results.reserve(commands.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        CaptureResult result = co_await jobs[i];
        disarmTimeLimit(limits[i], watches[i], context);
        results << result;
    }
    co_return results;
}

} // namespace kestrival
