/*
 * Provides the coroutine sleep on top of any Scheduler, and the deadline-ordered queue that the
 * concrete schedulers share. The queue keeps two maps under one mutex: entries keyed by deadline
 * and then handle, so callbacks due at the same moment come out in the order they were added, and
 * handle to key, so removal by handle needs no search. Handles count up from 1, so 0 never names
 * an entry.
 */
#include "engine/core/scheduler.h"

namespace kestrival {

Scheduler::SleepAwaitable Scheduler::sleep(Duration duration, CancelToken token)
{
    return SleepAwaitable(*this, duration, std::move(token));
}

void Scheduler::SleepAwaitable::await_suspend(std::coroutine_handle<> waiter)
{
    // Both paths run on the scheduler's thread; whichever comes first disarms the other.
    m_timer = m_scheduler.after(m_duration, [this, waiter] {
        m_token.clearOnCancel();
        // The flag is set before resuming because await_resume reads it as soon as the coroutine
        // continues.
        m_elapsed = true;
        waiter.resume();
    });
    m_token.setOnCancel([this, waiter] {
        m_scheduler.cancel(m_timer);
        m_elapsed = false;
        waiter.resume();
    });
}

Scheduler::Handle TimerQueue::add(Scheduler::TimePoint deadline, Callback callback)
{
    std::lock_guard lock(m_mutex);
    const Scheduler::Handle handle = m_nextHandle++;
    const Key key{deadline, handle};
    m_entries.emplace(key, std::move(callback));
    m_keys.emplace(handle, key);
    return handle;
}

void TimerQueue::remove(Scheduler::Handle handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_keys.find(handle);
    if (it == m_keys.end())
        return;
    m_entries.erase(it->second);
    m_keys.erase(it);
}

bool TimerQueue::takeDue(Scheduler::TimePoint limit, Scheduler::TimePoint *deadline, Callback *callback)
{
    std::lock_guard lock(m_mutex);
    if (m_entries.empty() || m_entries.begin()->first.first > limit)
        return false;
    // extract moves the callback out without copying it; dropping its handle from m_keys makes a
    // later remove of it do nothing.
    auto node = m_entries.extract(m_entries.begin());
    m_keys.erase(node.key().second);
    *deadline = node.key().first;
    *callback = std::move(node.mapped());
    return true;
}

bool TimerQueue::nextDeadline(Scheduler::TimePoint *deadline) const
{
    std::lock_guard lock(m_mutex);
    if (m_entries.empty())
        return false;
    *deadline = m_entries.begin()->first.first;
    return true;
}

size_t TimerQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace kestrival
