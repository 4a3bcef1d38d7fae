#pragma once

#include "engine/core/canceltoken.h"

#include <QtGlobal>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

namespace kestrival {

/// @brief Monotonic time and delayed work. Every wait of the engine and the shell goes through one,
/// so tests run in virtual time. `after` and `cancel` may be called from any thread; callbacks run
/// on the scheduler's own thread (the main thread for the real one).
class Scheduler
{
public:
    using Duration = std::chrono::nanoseconds;
    /// A point on the scheduler's monotonic clock (which keeps running while the computer sleeps).
    using TimePoint = std::chrono::nanoseconds;
    using Handle = quint64; ///< 0 is never a valid handle

    virtual ~Scheduler() = default;

    virtual TimePoint now() const = 0;
    /// Runs `callback` once, `delay` from now. Returns a handle for `cancel`.
    virtual Handle after(Duration delay, std::function<void()> callback) = 0;
    /// Drops a pending callback; nothing happens for a handle that already ran or was cancelled.
    virtual void cancel(Handle handle) = 0;

    class SleepAwaitable;
    /// `co_await scheduler.sleep(d, token)`: true when the whole duration passed, false when the
    /// token was (or gets) cancelled, in which case the wait ends at once. Main thread only.
    SleepAwaitable sleep(Duration duration, CancelToken token = {});
};

class Scheduler::SleepAwaitable
{
public:
    SleepAwaitable(Scheduler &scheduler, Duration duration, CancelToken token)
        : m_scheduler(scheduler), m_duration(duration), m_token(std::move(token))
    {
    }

    bool await_ready() const noexcept { return m_token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> waiter);
    bool await_resume() const noexcept { return m_elapsed; }

private:
    Scheduler &m_scheduler;
    Duration m_duration;
    CancelToken m_token;
    Handle m_timer = 0;
    bool m_elapsed = false;
};

/// Shared bookkeeping of the pending callbacks, ordered by deadline, then by scheduling order.
class TimerQueue
{
public:
    using Callback = std::function<void()>;

    Scheduler::Handle add(Scheduler::TimePoint deadline, Callback callback);
    void remove(Scheduler::Handle handle);
    /// Removes and returns the earliest callback due at or before `limit`, with its deadline.
    bool takeDue(Scheduler::TimePoint limit, Scheduler::TimePoint *deadline, Callback *callback);
    /// Earliest deadline, if any callback is pending.
    bool nextDeadline(Scheduler::TimePoint *deadline) const;
    size_t size() const;

private:
    using Key = std::pair<Scheduler::TimePoint, Scheduler::Handle>;
    mutable std::mutex m_mutex;
    std::map<Key, Callback> m_entries;
    std::unordered_map<Scheduler::Handle, Key> m_keys;
    Scheduler::Handle m_nextHandle = 1;
};

} // namespace kestrival
