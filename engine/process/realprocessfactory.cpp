/*
 * Makes SessionChild sessions that all share the factory's context, so their children land in one
 * set of groups that finishSessions ends together.
 */
#include "engine/process/realprocessfactory.h"

#include "engine/process/childgroup.h"
#include "engine/process/sessionchild.h"

namespace kestrival {

RealProcessFactory::RealProcessFactory(RunnerContext context) : m_context(std::move(context))
{
    // With no set given, the factory makes its own; when a caller passes the same set to a command
    // runner, finishing either one ends the children of both.
    if (!m_context.sessionGroups)
        m_context.sessionGroups = std::make_shared<ChildGroups>();
}

std::unique_ptr<SessionProcess> RealProcessFactory::create(const QString &executable, const QStringList &arguments,
                                                           const std::optional<QString> &cwd, LineCallback onOutput,
                                                           ExitCallback onExit)
{
    return std::make_unique<SessionChild>(executable, arguments, cwd, std::move(onOutput), std::move(onExit),
                                              m_context);
}

void RealProcessFactory::finishSessions()
{
    m_context.sessionGroups->finishAll();
}

} // namespace kestrival
