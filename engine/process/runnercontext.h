#pragma once

#include "engine/core/enginepaths.h"

#include <chrono>
#include <memory>

namespace kestrival {

class ChildGroups;
class Scheduler;

/// @brief What the process runner takes from outside: the clock of its delayed kill (and of the
/// Terminal-mode polls) and the paths Terminal mode writes to and launches.
struct RunnerContext
{
    /// Runs the delayed kill check and the terminal-mode waits; must outlive every process started
    /// with this context. Without one, the kill check runs on a timer thread of its own and terminal
    /// mode (inside an app sandbox) cannot run: sessions do not start, commands yield -1.
    Scheduler *scheduler = nullptr;
    /// From `stop()` to the check that sends SIGKILL to a group that is still there; also the most
    /// that ending a stopped session at the application's end waits before it kills the group.
    std::chrono::nanoseconds killDelay = std::chrono::seconds(3);
    EnginePaths paths;
    /// Where session children are kept until reaped, so that they can all be ended at once
    /// (optional).
    std::shared_ptr<ChildGroups> sessionGroups;
    /// Gap between two reads of a terminal-mode session's log (read on a thread of the session's own).
    std::chrono::nanoseconds terminalLogPollInterval = std::chrono::milliseconds(200);
};

} // namespace kestrival
