#pragma once

#include "engine/process/processinterfaces.h"
#include "engine/process/runnercontext.h"

namespace kestrival {

/// @brief Makes SessionChild sessions for the process manager, and keeps their children until
/// reaped so that `finishSessions` can end them all.
class RealProcessFactory : public ProcessFactory
{
public:
    explicit RealProcessFactory(RunnerContext context = {});
    std::unique_ptr<SessionProcess> create(const QString &executable, const QStringList &arguments,
                                           const std::optional<QString> &cwd, LineCallback onOutput,
                                           ExitCallback onExit) override;
    void finishSessions() override;

private:
    RunnerContext m_context;
};

} // namespace kestrival
