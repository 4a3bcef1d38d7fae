/*
 * Keeps virtual time as an atomic nanosecond count over a shared TimerQueue, so callbacks run only
 * when a test advances time.
 */
#include "engine/core/virtualscheduler.h"

namespace kestrival {

Scheduler::Handle VirtualScheduler::after(Duration delay, std::function<void()> callback)
{
    // A negative delay is clamped, so no deadline lies before now.
    if (delay < Duration::zero())
        delay = Duration::zero();
    return m_queue.add(now() + delay, std::move(callback));
}

void VirtualScheduler::advance(Duration duration)
{
    const TimePoint target = now() + duration;
    TimePoint deadline{};
    std::function<void()> callback;
    // The target is fixed before the loop: a callback added meanwhile runs in this call only when
    // it is due by the target.
    while (m_queue.takeDue(target, &deadline, &callback)) {
        if (deadline > now())
            m_now = deadline.count();
        callback();
        callback = nullptr;
    }
    m_now = target.count();
}

std::optional<Scheduler::TimePoint> VirtualScheduler::nextDue() const
{
    TimePoint deadline{};
    if (!m_queue.nextDeadline(&deadline))
        return std::nullopt;
    return deadline;
}

} // namespace kestrival
