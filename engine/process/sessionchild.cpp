#include "engine/process/sessionchild.h"
#include "engine/core/detachedthread.h"

#include "engine/core/scheduler.h"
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

namespace kestrival {


// Lives as long as the instance or its readers, whichever is longer.
struct SessionChild::Output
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

SessionChild::SessionChild(QString executable, QStringList arguments, std::optional<QString> cwd,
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

SessionChild::SessionChild(QString executable, QStringList arguments, std::optional<QString> cwd,
                                   LineCallback onOutput, RunnerContext context)
    : SessionChild(std::move(executable), std::move(arguments), std::move(cwd), std::move(onOutput), {},
                       std::move(context))
{
}

SessionChild::~SessionChild()
{
    // Nobody is told anything from here on, first: stopping closes the child's input, and a child
    // that answers with output would otherwise reach the callbacks while the owner is going.
    m_output->release();
    if (m_pid > 0)
        stop();
    // m_queue's release lets the readers drain the pipes to their end and close them.
}

void SessionChild::start()
{
    if (m_pid != 0)
        return;
    startSpawned();
}

void SessionChild::startSpawned()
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
        const QString message = notStartedAtTheEndText(m_executable);
        qCWarning(lcProcess, "%s", qPrintable(message));
        reportLaunchFailure(message);
        return;
    }
    SpawnRequest request{m_executable, m_arguments, m_cwd, in->readEnd.get(), out->writeEnd.get(),
                         err->writeEnd.get(), true};
    pid_t child = 0;
    if (const int e = spawnWith(m_context, request, EnvironmentBlock::current(), &child)) {
        qCWarning(lcProcess, "%s", qPrintable(spawnFailureText(m_executable, e)));
        reportLaunchFailure(spawnFailureText(m_executable, e));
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

void SessionChild::reportLaunchFailure(const QString &message)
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

void SessionChild::writeAll(int fd, const QByteArray &bytes)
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

void SessionChild::send(const QString &text)
{
    if (m_pid <= 0 || !m_stdin)
        return;
    writeAll(m_stdin.get(), text.toUtf8());
}

void SessionChild::stop()
{
    if (m_pid <= 0)
        return;
    m_child->stop();
    m_stdin.reset();
    scheduleKillCheck();
}

void SessionChild::scheduleKillCheck()
{
    // On the scheduler, and holding only the group: it runs even once this instance is released.
    const std::shared_ptr<ChildGroup> group = m_child;
    m_context.scheduler->after(m_context.killDelay, [group] { group->killCheck(); });
}

} // namespace kestrival
