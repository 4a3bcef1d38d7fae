#include "engine/process/shortcommandrunner.h"

#include "engine/core/backgroundjob.h"
#include "engine/core/scheduler.h"
#include "engine/process/childgroup.h"
#include "engine/process/childspawn.h"
#include "engine/process/uniquefd.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace kestrival {

namespace {

// What the time limit (on the scheduler's thread) and the runner's thread share of one short command.
struct CommandWatch
{
    std::mutex mutex;
    std::shared_ptr<ChildGroup> group; ///< once spawned
    bool timedOut = false;
    bool finished = false;
};

// Ends a command past its time limit the way a stopped session is ended: SIGTERM to its group now,
// SIGKILL to what is left of it after the kill delay.
void endGroup(const std::shared_ptr<ChildGroup> &group, const RunnerContext &context)
{
    group->stop();
    const auto killCheck = [group] { group->killCheck(); };
    if (context.scheduler)
        context.scheduler->after(context.killDelay, killCheck);
}


CaptureResult runToEnd(const QString &executable, const QStringList &arguments,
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
        return {QString(), notStartedAtTheEndText(executable), -1};
    SpawnRequest request{executable, arguments, cwd, -1, out->writeEnd.get(), err->writeEnd.get(), true};
    pid_t child = 0;
    const int e = spawnWith(context, request, environment, &child);
    out->writeEnd.reset();
    err->writeEnd.reset();
    if (e)
        return {QString(), spawnFailureText(executable, e), -1};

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
    bool timedOut = false;
    if (watch) {
        // Settled before the child is reaped: whoever sees it gone from the process table also sees
        // that a limit passing now has nothing left to end.
        std::lock_guard lock(watch->mutex);
        timedOut = watch->timedOut;
        watch->finished = true;
    }
    group->release();
    CaptureResult result{QString::fromUtf8(bytes[0]), QString::fromUtf8(bytes[1]),
                         exit.signal != 0 ? exit.signal : exit.status};
    result.timedOut = timedOut;
    return result;
}

Scheduler::Handle armTimeLimit(const CommandSpec &command,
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

void disarmTimeLimit(Scheduler::Handle handle, const std::shared_ptr<CommandWatch> &watch,
                                       const RunnerContext &context)
{
    {
        std::lock_guard lock(watch->mutex);
        watch->finished = true;
    }
    if (handle && context.scheduler)
        context.scheduler->cancel(handle);
}

QCoro::Task<CaptureResult> captureOne(QString executable, QStringList arguments, std::optional<QString> cwd,
                                      RunnerContext context, std::chrono::nanoseconds timeLimit)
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

QCoro::Task<QList<CaptureResult>> captureBatch(QList<CommandSpec> commands, RunnerContext context)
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

} // namespace

ShortCommandRunner::ShortCommandRunner(RunnerContext context) : m_context(std::move(context))
{
    if (!m_context.sessionGroups)
        m_context.sessionGroups = std::make_shared<ChildGroups>();
}

void ShortCommandRunner::finishCommands()
{
    m_context.sessionGroups->finishAll();
}

// The commands run on copies of the context: a runner released while they run takes nothing with it.
QCoro::Task<CaptureResult> ShortCommandRunner::capture(CommandSpec command)
{
    return captureOne(command.executable, command.arguments, command.cwd, m_context, command.timeLimit);
}

QCoro::Task<QList<CaptureResult>> ShortCommandRunner::captureAll(QList<CommandSpec> commands)
{
    return captureBatch(std::move(commands), m_context);
}

CaptureResult ShortCommandRunner::runInPlace(const QString &executable, const QStringList &arguments,
                                                 const std::optional<QString> &cwd)
{
    return runToEnd(executable, arguments, cwd, EnvironmentBlock::current(), nullptr, {});
}

} // namespace kestrival
