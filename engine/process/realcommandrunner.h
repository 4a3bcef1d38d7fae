#pragma once

#include "engine/process/processinterfaces.h"
#include "engine/process/runnercontext.h"

namespace kestrival {

/// @brief Runs short commands through StreamingProcess::capture / captureAll.
class RealCommandRunner : public CommandRunner
{
public:
    /// Commands are kept in `context.sessionGroups` until reaped (a set of their own when none is given).
    explicit RealCommandRunner(RunnerContext context = {});
    QCoro::Task<CaptureResult> capture(CommandSpec command) override;
    QCoro::Task<QList<CaptureResult>> captureAll(QList<CommandSpec> commands) override;
    void finishCommands() override;

private:
    RunnerContext m_context;
};

} // namespace kestrival
