#pragma once

#include "engine/process/processinterfaces.h"
#include "engine/process/runnercontext.h"

namespace kestrival {

/// @brief Runs short commands to their end, each on a thread of its own (`BackgroundJob`): (standard
/// output, standard error, exit status, or the signal number for a child killed by one); ("", a
/// message, -1) when one cannot start. Never fails. Each command leads a process group of its own,
/// kept in `context.sessionGroups` until it is reaped. Past its time limit (zero: none), measured on
/// `context.scheduler`, the group is ended as a stopped session's is, and the result says it timed out.
class ShortCommandRunner : public CommandRunner
{
public:
    /// Commands are kept in `context.sessionGroups` until reaped (a set of their own when none is given).
    explicit ShortCommandRunner(RunnerContext context = {});
    QCoro::Task<CaptureResult> capture(CommandSpec command) override;
    /// Every command at once; the results in input order.
    QCoro::Task<QList<CaptureResult>> captureAll(QList<CommandSpec> commands) override;
    void finishCommands() override;

    /// One command on the calling thread, which it blocks until the command has ended.
    static CaptureResult runInPlace(const QString &executable, const QStringList &arguments,
                                    const std::optional<QString> &cwd);

private:
    RunnerContext m_context;
};

} // namespace kestrival
