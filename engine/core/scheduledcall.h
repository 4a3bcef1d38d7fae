#pragma once

#include "engine/core/scheduler.h"

#include <functional>
#include <memory>

namespace kestrival {

/// @brief One pending delayed call, owned by the object it calls back into. `start` (re)arms it,
/// `cancel` drops it, and destroying it drops it too, so the callback never runs into an owner
/// that is gone. Move-only. Use it from the scheduler's thread (the main thread for the real one).
class ScheduledCall
{
public:
    explicit ScheduledCall(Scheduler &scheduler);
    ~ScheduledCall();

    ScheduledCall(ScheduledCall &&other) noexcept;
    ScheduledCall &operator=(ScheduledCall &&other) noexcept;
    ScheduledCall(const ScheduledCall &) = delete;
    ScheduledCall &operator=(const ScheduledCall &) = delete;

    /// Runs `callback` once, `delay` from now; a call still pending is dropped first.
    void start(Scheduler::Duration delay, std::function<void()> callback);
    /// Drops the pending call, if any.
    void cancel();
    /// A call is pending: started and neither run nor cancelled.
    bool isActive() const;

private:
    // On the heap so that moving the call does not move what the pending callback points at.
    struct State
    {
        Scheduler *scheduler;
        Scheduler::Handle handle = 0;
    };
    std::unique_ptr<State> m_state;
};

} // namespace kestrival
