#include "engine/session/flutterprocessmanager.h"

#include "engine/process/childgroup.h"
#include "engine/process/shortcommandrunner.h"
#include "engine/process/realprocessfactory.h"
#include "engine/process/terminalcommandrunner.h"
#include "engine/process/terminalprocess.h"

#include <QProcessEnvironment>

namespace kestrival {

FlutterProcessManager::FlutterProcessManager(AppState &state, Scheduler &scheduler,
                                             std::shared_ptr<ProcessFactory> processFactory,
                                             std::shared_ptr<CommandRunner> commandRunner, EnginePaths paths,
                                             QObject *parent)
    : QObject(parent)
    , m_commandRunner(commandRunner)
    , m_session(state, scheduler, std::move(processFactory), paths)
    , m_refresh(state, commandRunner, paths, m_session)
    , m_boots(state, scheduler, std::move(commandRunner), std::move(paths), m_session, m_refresh)
{
}

std::unique_ptr<FlutterProcessManager> FlutterProcessManager::create(AppState &state, Scheduler &scheduler,
                                                                    EnginePaths paths, QObject *parent)
{
    // Inside an app sandbox the tools run in a terminal window; the environment says so once, here.
    if (TerminalCommandRunner::isSandboxed(QProcessEnvironment::systemEnvironment())) {
        return std::make_unique<FlutterProcessManager>(state, scheduler,
                                                       std::make_shared<TerminalProcessFactory>(scheduler, paths),
                                                       std::make_shared<TerminalCommandRunner>(scheduler, paths), paths, parent);
    }
    RunnerContext context;
    context.scheduler = &scheduler;
    context.paths = paths;
    // Sessions and short commands in one set, so that the end of the application ends them all
    // with their grace periods side by side.
    context.sessionGroups = std::make_shared<ChildGroups>();
    return std::make_unique<FlutterProcessManager>(state, scheduler, std::make_shared<RealProcessFactory>(context),
                                                   std::make_shared<ShortCommandRunner>(context), std::move(paths),
                                                   parent);
}

// Releasing the manager runs none of its operations: a released session process ends its child
// itself, and callers waiting for a refresh are let go once it has gone.
FlutterProcessManager::~FlutterProcessManager() = default;

QCoro::Task<> FlutterProcessManager::attach(ProjectInfo project, DeviceInfo device)
{
    // A device this manager has just booted runs under the id it came up with.
    m_session.attach(project, m_boots.takeDeviceToAttach(device));
    co_return;
}

void FlutterProcessManager::hotReload() { m_session.hotReload(); }
void FlutterProcessManager::hotRestart() { m_session.hotRestart(); }
void FlutterProcessManager::stop() { m_session.stop(); }

void FlutterProcessManager::shutdown()
{
    // Nothing starts after this: a refresh or boot that resumes later would spawn what nobody ends.
    m_refresh.close();
    m_boots.close();
    m_session.shutdown();
    // So must every device listing, boot and poll still running be gone.
    m_commandRunner->finishCommands();
}

QCoro::Task<> FlutterProcessManager::refreshDevices()
{
    return m_refresh.refresh();
}

QCoro::Task<bool> FlutterProcessManager::bootIfNeeded(DeviceInfo device, CancelToken token)
{
    return m_boots.bootIfNeeded(std::move(device), std::move(token));
}

} // namespace kestrival
