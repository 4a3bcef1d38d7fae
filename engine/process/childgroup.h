#pragma once

#include "engine/process/processinterfaces.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrival {

/// @brief A spawned child that leads its own process group, and that group.
///
/// The leader is kept unreaped (a zombie once it has ended) until it is released, so that neither
/// its id nor its group id can pass to an unrelated process while they may still be signalled: every
/// signal goes to the group, and only while the leader is unreaped. The kill check after a stop, or
/// `finish`, releases it; it is reaped as soon as it is both released and ended. Thread-safe.
class ChildGroup
{
public:
    using Clock = std::chrono::steady_clock;

    /// Watches `pid`'s end, without reaping it, on a thread of its own, where `onEnd` runs once with
    /// how the leader ended. `grace`: from the first stop to the moment a group still there is killed.
    /// Without a thread to watch on, the end is never reported and the leader is never reaped.
    static std::shared_ptr<ChildGroup> watch(pid_t pid, std::chrono::nanoseconds grace,
                                             std::function<void(const ProcessExit &)> onEnd);
    ~ChildGroup();
    ChildGroup(const ChildGroup &) = delete;
    ChildGroup &operator=(const ChildGroup &) = delete;

    pid_t pid() const { return m_pid; }
    /// SIGTERM to the group; the first call starts the grace period. Nothing once reaped.
    void stop();
    /// The delayed check after a stop: SIGKILL to the group when it is still there; then the leader
    /// is released.
    void killCheck();
    /// Blocks until no process of the group is left, or until the grace period since the first stop
    /// has passed, then kills what is left and waits (briefly) for it to end; the leader is released.
    /// Stops the group first when nobody has.
    void finish();
    bool isReaped() const;
    /// Blocks until the leader has ended; how it ended (status -1 when that could not be read).
    [[nodiscard]] ProcessExit waitForExit();
    /// Lets the leader be reaped once it has ended, without signalling the group: for a child that
    /// ended by itself and whose output has been read to its end.
    void release();

    /// True while a process of the group `pgid` is there that is not a zombie (reads /proc).
    static bool groupHasLiveMembers(pid_t pgid);

private:
    ChildGroup(pid_t pid, std::chrono::nanoseconds grace, std::function<void(const ProcessExit &)> onEnd);
    void waitForEnd();
    void startGraceLocked();
    bool waitUntilGoneLocked(std::unique_lock<std::mutex> &lock, Clock::time_point until);
    void releaseLocked();

    const pid_t m_pid;
    const std::chrono::nanoseconds m_grace;
    std::function<void(const ProcessExit &)> m_onEnd;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;    ///< the leader has ended (it may still be a zombie)
    bool m_released = false; ///< may be reaped once ended
    bool m_reaped = false;   ///< its id is no longer ours to signal
    ProcessExit m_exit;      ///< valid once m_ended
    std::optional<Clock::time_point> m_graceEnd;
};

/// @brief The session children of one process factory that have not been reaped yet, so that all
/// of them can be ended at once when the application ends.
class ChildGroups
{
public:
    /// @brief One spawn under way, from just before the spawn until its group is added (or the
    /// spawn is given up): `finishAll` waits for it, so a child spawned as the application ends is
    /// ended with the others. Any thread.
    class Spawning
    {
    public:
        /// Begins a spawn in `groups` (none: the child is kept nowhere, and may always start).
        explicit Spawning(ChildGroups *groups);
        ~Spawning();
        Spawning(const Spawning &) = delete;
        Spawning &operator=(const Spawning &) = delete;

        /// False once `finishAll` has begun: nothing new may start then.
        bool admitted() const { return m_admitted; }
        /// Keeps the spawned child's group with the others; the spawn is over.
        void add(std::shared_ptr<ChildGroup> group);

    private:
        ChildGroups *m_groups;
        bool m_admitted = true;
        bool m_over = false;
    };

    /// Refuses every spawn from now on, waits for the spawns under way to add their groups, stops
    /// every group that is still there, then finishes each (`ChildGroup::finish`); the grace periods
    /// run side by side.
    void finishAll();
    /// True once `finishAll` has begun.
    bool isFinishing() const;

private:
    void endSpawn(std::shared_ptr<ChildGroup> group);

    mutable std::mutex m_mutex;
    std::condition_variable m_spawnEnded;
    int m_spawning = 0;
    bool m_finishing = false;
    std::vector<std::shared_ptr<ChildGroup>> m_groups;
};

} // namespace kestrival
