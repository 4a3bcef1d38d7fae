#pragma once

#include "engine/process/processinterfaces.h"
#include "engine/process/runnercontext.h"

namespace kestrival {

/// @brief Runs short commands through StreamingProcess::capture / captureAll.
class RealCommandRunner : public CommandRunner
{
public:
    explicit RealCommandRunner(RunnerContext context = {}) : m_context(std::move(context)) {}
    QCoro::Task<CaptureResult> capture(CommandSpec command) override;
    QCoro::Task<QList<CaptureResult>> captureAll(QList<CommandSpec> commands) override;

private:
    RunnerContext m_context;
};

} // namespace kestrival
