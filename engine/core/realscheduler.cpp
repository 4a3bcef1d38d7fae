/*
 * Runs queued callbacks on the event loop from one timerfd on CLOCK_BOOTTIME, so time spent
 * suspended counts toward deadlines. after() queues an entry and rearm() sets the timer, in
 * absolute time, to the earliest deadline. When the descriptor turns readable, fire() drains it,
 * runs every entry due by that moment and re-arms. If arming fails, a Qt single-shot timer calls
 * fire() instead.
 */
#include "engine/core/realscheduler.h"

#include "engine/core/enginelogging.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrival {

namespace {
// Reads the same clock the timerfd counts on, so now() and the absolute deadlines handed to
// timerfd_settime compare directly.
Scheduler::TimePoint bootTimeNow()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}
} // namespace

RealScheduler::RealScheduler(QObject *parent) : QObject(parent)
{
    // Non-blocking because the fallback Qt timer also calls fire(), when the descriptor may have
    // nothing to read.
    m_timerFd = timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (m_timerFd < 0)
        qFatal("timerfd_create failed: %s", strerror(errno));
    m_notifier = new QSocketNotifier(m_timerFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RealScheduler::fire);
}

RealScheduler::~RealScheduler()
{
    delete m_notifier;
    if (m_timerFd >= 0)
        ::close(m_timerFd);
}

Scheduler::TimePoint RealScheduler::now() const { return bootTimeNow(); }

Scheduler::Handle RealScheduler::after(Duration delay, std::function<void()> callback)
{
    // A negative delay becomes zero: the deadline is the current time, so the timer expires at
    // once.
    if (delay < Duration::zero())
        delay = Duration::zero();
    const Handle handle = m_queue.add(now() + delay, std::move(callback));
    rearm();
    return handle;
}

void RealScheduler::cancel(Handle handle)
{
    m_queue.remove(handle);
    // The timer may stay armed for a deadline that is gone; fire() then finds nothing due and re-arms.
}

void RealScheduler::rearm()
{
    std::lock_guard lock(m_armMutex);
    TimePoint deadline{};
    itimerspec spec{};
    const bool pending = m_queue.nextDeadline(&deadline);
    if (pending) {
        // An all-zero value disarms the timer, so a deadline of exactly zero is nudged to 1 ns.
        const auto ns = std::max<long long>(deadline.count(), 1);
        spec.it_value.tv_sec = time_t(ns / 1000000000LL);
        spec.it_value.tv_nsec = long(ns % 1000000000LL);
    }
    if (timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &spec, nullptr) == 0 || !pending)
        return;
    // The deadline would pass unseen: a Qt timer stands in, on the monotonic clock.
    qCCritical(lcScheduler, "cannot arm the timer: %s", std::strerror(errno));
    // Rounds up so the fallback never fires early; for example, 2.1 ms left gives 3 ms.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(deadline - now());
    QMetaObject::invokeMethod(
        this,
        [this, delay] {
            QTimer::singleShot(std::max(delay, std::chrono::milliseconds::zero()), Qt::PreciseTimer, this,
                               &RealScheduler::fire);
        },
        Qt::QueuedConnection);
}

void RealScheduler::fire()
{
    uint64_t expirations = 0;
    // Clears the expiration count so the descriptor stops being readable; EINTR retries, and
    // EAGAIN falls through.
    while (::read(m_timerFd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
    // The limit is taken once, so entries that callbacks add with later deadlines wait for the
    // re-arm.
    const TimePoint limit = now();
    TimePoint deadline{};
    std::function<void()> callback;
    while (m_queue.takeDue(limit, &deadline, &callback)) {
        callback();
        callback = nullptr;
    }
    rearm();
}

} // namespace kestrival
