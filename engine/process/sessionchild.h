#pragma once

#include "engine/core/scheduler.h"
#include "engine/process/processinterfaces.h"
#include "engine/process/runnercontext.h"
#include "engine/process/serialqueue.h"
#include "engine/process/uniquefd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>
#include <optional>

namespace kestrival {

class ChildGroup;
class EnvironmentBlock;

/// @brief The session child: runs one long-lived child (the Flutter session) as leader of a new
/// session with three pipes. Short commands run through ShortCommandRunner.
///
/// Standard output and standard error feed ONE line buffer, read on the instance's own worker thread
/// (its serial queue), which also calls `onOutput` once per line, never twice at once. The end of each
/// stream delivers the unterminated remainder as a last line; a line that grows past
/// LineBuffer::maxLineBytes is cut there. Once the child has ended and both streams are closed,
/// `onExit` tells how it ended. `stop()` sends SIGTERM to the child's group, closes its input and,
/// after the kill delay on `context.scheduler` (which must be given), SIGKILL to the group if any of
/// it is still there. The child is reaped only
/// after that check, so its id and group id stay the session's until then (ChildGroup). An instance
/// runs at most one child.
///
/// start/send/stop and release are called from one thread. Once the instance is released no
/// `onOutput` call begins, and release waits for one that is under way: `onOutput` must therefore
/// never wait for the thread that releases the instance.
///
/// Inside an app sandbox the sessions and short commands run in a terminal window instead: see
/// TerminalProcess and TerminalCommandRunner, which take its place behind ProcessFactory and CommandRunner.
class SessionChild final : public SessionProcess
{
public:
    SessionChild(QString executable, QStringList arguments, std::optional<QString> cwd, LineCallback onOutput,
                 ExitCallback onExit, RunnerContext context);
    SessionChild(QString executable, QStringList arguments, std::optional<QString> cwd, LineCallback onOutput,
                 RunnerContext context);
    ~SessionChild() override;
    SessionChild(const SessionChild &) = delete;
    SessionChild &operator=(const SessionChild &) = delete;

    void start() override;
    void send(const QString &text) override;
    void stop() override;

    /// 0: not started (or the spawn failed); > 0: the child's id, kept after it ended.
    pid_t pid() const { return m_pid; }

private:
    struct Output;

    void startSpawned();
    /// A session that could not start ends at once, with the reason as its one line.
    void reportLaunchFailure(const QString &message);
    void scheduleKillCheck();
    static void writeAll(int fd, const QByteArray &bytes);

    const QString m_executable;
    const QStringList m_arguments;
    const std::optional<QString> m_cwd;
    const RunnerContext m_context;
    std::shared_ptr<Output> m_output;
    SerialQueue m_queue;
    pid_t m_pid = 0;
    UniqueFd m_stdin;
    std::shared_ptr<ChildGroup> m_child;
};

} // namespace kestrival
