#pragma once

#include "engine/core/scheduler.h"

#include <QObject>

#include <mutex>

class QSocketNotifier;

namespace kestrival {

/// @brief The scheduler of the running application: CLOCK_BOOTTIME (keeps counting while the
/// computer sleeps), one timerfd armed for the earliest deadline, callbacks run on the thread
/// that created it (the main thread). Without a timerfd the application stops at once; a deadline
/// the timerfd refuses is logged and served by a Qt timer instead (whose clock stops while the
/// computer sleeps).
class RealScheduler : public QObject, public Scheduler
{
    Q_OBJECT

public:
    explicit RealScheduler(QObject *parent = nullptr);
    ~RealScheduler() override;

    TimePoint now() const override;
    Handle after(Duration delay, std::function<void()> callback) override;
    void cancel(Handle handle) override;

private:
    void rearm();
    void fire();

    // Reading the earliest deadline and arming the timer form one step: two threads interleaving
    // them could leave the timer armed for a later deadline than one just added.
    std::mutex m_armMutex;
    int m_timerFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    TimerQueue m_queue;
};

} // namespace kestrival
