/*
 * Runs short commands by passing each spec, or a whole batch, to StreamingProcess together with
 * the runner's context; finishCommands ends every child kept in the context's groups.
 */
#include "engine/process/realcommandrunner.h"

#include "engine/process/childgroup.h"
#include "engine/process/streamingprocess.h"

namespace kestrival {

RealCommandRunner::RealCommandRunner(RunnerContext context) : m_context(std::move(context))
{
    // A context without groups gets a set of its own here, so finishCommands never dereferences a
    // null pointer.
    if (!m_context.sessionGroups)
        m_context.sessionGroups = std::make_shared<ChildGroups>();
}

void RealCommandRunner::finishCommands()
{
    m_context.sessionGroups->finishAll();
}

QCoro::Task<CaptureResult> RealCommandRunner::capture(CommandSpec command)
{
    CaptureResult result =
        co_await StreamingProcess::capture(command.executable, command.arguments, command.cwd, m_context,
                                          command.timeLimit);
    co_return result;
}

QCoro::Task<QList<CaptureResult>> RealCommandRunner::captureAll(QList<CommandSpec> commands)
{
    QList<CaptureResult> results = co_await StreamingProcess::captureAll(commands, m_context);
    co_return results;
}

} // namespace kestrival
