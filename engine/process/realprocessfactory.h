#pragma once

#include "engine/process/processinterfaces.h"
#include "engine/process/runnercontext.h"

namespace kestrival {

/// @brief Makes StreamingProcess sessions for the process manager.
class RealProcessFactory : public ProcessFactory
{
public:
    explicit RealProcessFactory(RunnerContext context = {}) : m_context(std::move(context)) {}
    std::unique_ptr<SessionProcess> create(const QString &executable, const QStringList &arguments,
                                           const std::optional<QString> &cwd, LineCallback onOutput) override;

private:
    RunnerContext m_context;
};

} // namespace kestrival
