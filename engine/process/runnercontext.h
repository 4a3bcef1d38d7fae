#pragma once

#include "engine/core/enginepaths.h"

#include <chrono>
#include <memory>

namespace kestrival {

class ChildGroups;
class Scheduler;

/// @brief What the process runner takes from outside: the clock of its delayed kill and time limits,
/// and where its children are kept.
struct RunnerContext
{
    /// Runs the delayed kill check and the commands' time limits; must outlive every process started
    /// with this context. Without one, the kill check runs on a timer thread of its own.
    Scheduler *scheduler = nullptr;
    /// From `stop()` to the check that sends SIGKILL to a group that is still there; also the most
    /// that ending a stopped session at the application's end waits before it kills the group.
    std::chrono::nanoseconds killDelay = std::chrono::seconds(3);
    EnginePaths paths;
    /// Where session children are kept until reaped, so that they can all be ended at once
    /// (optional).
    std::shared_ptr<ChildGroups> sessionGroups;
};

} // namespace kestrival
