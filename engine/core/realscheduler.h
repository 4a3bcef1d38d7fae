#pragma once

#include "engine/core/scheduler.h"

#include <QObject>

class QSocketNotifier;

namespace kestrival {

/// @brief The scheduler of the running application: CLOCK_BOOTTIME (keeps counting while the
/// computer sleeps), one timerfd armed for the earliest deadline, callbacks run on the thread
/// that created it (the main thread).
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

    int m_timerFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    TimerQueue m_queue;
};

} // namespace kestrival
