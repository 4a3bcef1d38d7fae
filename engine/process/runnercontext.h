#pragma once

#include "engine/core/enginepaths.h"

#include <chrono>
#include <functional>
#include <memory>

#include <sys/types.h>

namespace kestrival {

class ChildGroups;
class EnvironmentBlock;
class Scheduler;
struct SpawnRequest;

/// How a child is spawned: `spawnChild`'s form (0 and the child's id, or an errno value).
using SpawnFunction = std::function<int(const SpawnRequest &, const EnvironmentBlock &, pid_t *)>;

/// @brief What the process runner takes from outside: the clock of its delayed kill and time limits,
/// and where its children are kept.
struct RunnerContext
{
    /// Runs the delayed kill check of a session child and the commands' time limits; must outlive
    /// every process started with this context. A session child needs one; without one, short
    /// commands have no time limit.
    Scheduler *scheduler = nullptr;
    /// From `stop()` to the check that sends SIGKILL to a group that is still there; also the most
    /// that ending a stopped session at the application's end waits before it kills the group.
    std::chrono::nanoseconds killDelay = std::chrono::seconds(3);
    EnginePaths paths;
    /// Where session children are kept until reaped, so that they can all be ended at once
    /// (optional).
    std::shared_ptr<ChildGroups> sessionGroups;
    /// Spawns every child (`spawnChild` unless replaced, as tests do to hold a spawn half-way).
    SpawnFunction spawn;
};

} // namespace kestrival
