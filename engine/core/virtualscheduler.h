#pragma once

#include "engine/core/scheduler.h"

#include <atomic>
#include <optional>

namespace kestrival {

/// @brief Scheduler for tests: time stands still until `advance` moves it, running every callback
/// that falls due in deadline order, with `now()` at each callback's own deadline.
class VirtualScheduler : public Scheduler
{
public:
    TimePoint now() const override { return TimePoint(m_now.load()); }
    Handle after(Duration delay, std::function<void()> callback) override;
    void cancel(Handle handle) override { m_queue.remove(handle); }

    /// Moves time forward by `duration`, running what falls due (also what those callbacks schedule).
    void advance(Duration duration);
    /// Runs what is due now without moving time (zero-delay callbacks).
    void runDue() { advance(Duration::zero()); }
    size_t pendingCount() const { return m_queue.size(); }
    /// When the earliest pending callback falls due; none while nothing is pending. Lets a test move
    /// time exactly to the next thing that waits on it.
    std::optional<TimePoint> nextDue() const;

private:
    std::atomic<Duration::rep> m_now{0};
    TimerQueue m_queue;
};

} // namespace kestrival
