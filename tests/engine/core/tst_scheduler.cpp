/*
 * Exercises both schedulers through the same Scheduler interface: VirtualScheduler, whose clock
 * moves only on advance(), and RealScheduler, whose timers fire from the event loop. The virtual
 * tests check deadline order, ties kept in scheduling order, cancellation, callbacks added during
 * an advance, and coroutine sleeps that end early through a CancelToken. They also check
 * ScheduledCall's rule of at most one pending call across restart, cancel, destruction and moves.
 * The real tests wait with QTRY and a 5000 ms timeout, which spins the event loop until the timers
 * fire.
 */
#include "engine/core/realscheduler.h"
#include "engine/core/scheduledcall.h"
#include "engine/core/virtualscheduler.h"

#include <QElapsedTimer>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <thread>

using namespace kestrival;
using namespace std::chrono_literals;

namespace {
// Runs synchronously up to the co_await, so calling it without awaiting starts the wait at once.
// The log entry appears only when the scheduler resumes it, as name plus ":elapsed" or
// ":cancelled" according to the bool the sleep yields.
QCoro::Task<> sleeper(Scheduler &s, Scheduler::Duration d, CancelToken token, std::vector<QString> *log, QString name)
{
    const bool elapsed = co_await s.sleep(d, token);
    log->push_back(name + (elapsed ? ":elapsed" : ":cancelled"));
}
} // namespace

class TestScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void virtualTimeRunsInDeadlineOrder()
    {
        VirtualScheduler s;
        std::vector<std::pair<QString, qint64>> ran;
        // Each callback logs virtual time in milliseconds: now() counts nanoseconds here, so 100ms
        // gives 100000000 / 1000000 = 100.
        auto record = [&](QString name) { return [&, name] { ran.emplace_back(name, s.now().count() / 1000000); }; };
        QVERIFY(!s.nextDue());
        s.after(300ms, record("c"));
        QCOMPARE(s.nextDue(), std::optional<Scheduler::TimePoint>(300ms));
        s.after(100ms, record("a"));
        s.after(100ms, record("b")); // same deadline: scheduling order
        const auto cancelled = s.after(200ms, record("x"));
        s.cancel(cancelled);
        // Stopping 1ms short of the 100ms deadlines runs nothing; the next 1ms lands exactly on
        // them, so a deadline equal to now fires.
        s.advance(99ms);
        QVERIFY(ran.empty());
        QCOMPARE(s.nextDue(), std::optional<Scheduler::TimePoint>(100ms));
        s.advance(1ms);
        QCOMPARE(ran.size(), size_t(2));
        QCOMPARE(s.nextDue(), std::optional<Scheduler::TimePoint>(300ms)); // not the cancelled one
        // The clock moves by the full amount, not just to the last deadline: 100ms + 1s gives the
        // 1100ms checked below.
        s.advance(1s);
        QVERIFY(!s.nextDue());
        const std::vector<std::pair<QString, qint64>> expected{{"a", 100}, {"b", 100}, {"c", 300}};
        QCOMPARE(ran, expected);
        QCOMPARE(s.now(), Scheduler::TimePoint(1100ms));
        QCOMPARE(s.pendingCount(), size_t(0));
    }

    // poll re-arms itself 2s ahead until it has run 60 times, so its deadlines are 2, 4, …, 120s.
    // A single advance(119s) runs the 59 that fall inside it, including those scheduled during the
    // advance; the one due at 120s needs one more second.
    void callbacksScheduledWhileAdvancingRunInTheSameAdvance()
    {
        VirtualScheduler s;
        int polls = 0;
        std::function<void()> poll = [&] {
            if (++polls < 60)
                s.after(2s, poll);
        };
        s.after(2s, poll);
        s.advance(119s);
        QCOMPARE(polls, 59);
        s.advance(1s);
        QCOMPARE(polls, 60);
    }

    // Both waits are due at 10s. Cancelling t2 at 5s resumes b inside cancel() and removes its
    // timer. a still elapses on time, and cancelling its token afterwards changes nothing.
    void sleepElapsesOrEndsAtOnceOnCancel()
    {
        VirtualScheduler s;
        std::vector<QString> log;
        const auto t1 = CancelToken::create();
        const auto t2 = CancelToken::create();
        sleeper(s, 10s, t1, &log, "a");
        sleeper(s, 10s, t2, &log, "b");
        s.advance(5s);
        t2.cancel();
        QCOMPARE(log, std::vector<QString>{"b:cancelled"});
        QCOMPARE(s.pendingCount(), size_t(1)); // the cancelled wait left no timer behind
        t2.cancel(); // idempotent
        s.advance(5s);
        QCOMPARE(log, (std::vector<QString>{"b:cancelled", "a:elapsed"}));
        t1.cancel(); // after the wait ended: nothing happens
        QCOMPARE(log.size(), size_t(2));
    }

    // A token cancelled before the sleep makes it finish before sleeper returns, so the log is
    // filled at once and no timer is queued.
    void sleepOnCancelledTokenDoesNotWait()
    {
        VirtualScheduler s;
        std::vector<QString> log;
        const auto t = CancelToken::create();
        t.cancel();
        sleeper(s, 10s, t, &log, "a");
        QCOMPARE(log, std::vector<QString>{"a:cancelled"});
        QCOMPARE(s.pendingCount(), size_t(0));
    }

    // The first call is due at 300ms. Re-arming at 200ms drops it and sets the second for 500ms.
    // So at 400ms nothing has run, even though 300ms has passed, and at 500ms only "second" runs.
    void scheduledCallRunsOnceAndRearms()
    {
        VirtualScheduler s;
        std::vector<QString> ran;
        ScheduledCall call(s);
        QVERIFY(!call.isActive());
        call.start(300ms, [&] { ran.push_back("first"); });
        QVERIFY(call.isActive());
        s.advance(200ms);
        call.start(300ms, [&] { ran.push_back("second"); }); // re-armed: the first is dropped
        s.advance(200ms);
        QVERIFY(ran.empty());
        s.advance(100ms);
        QCOMPARE(ran, std::vector<QString>{"second"});
        QVERIFY(!call.isActive());
        QCOMPARE(s.pendingCount(), size_t(0));
    }

    // Inside its own callback the call already counts as inactive, so start() from there arms a
    // fresh run: polls at 2, 4 and 6s, then it stops at 3.
    void scheduledCallCanRestartFromItsCallback()
    {
        VirtualScheduler s;
        int polls = 0;
        ScheduledCall call(s);
        std::function<void()> poll = [&] {
            QVERIFY(!call.isActive());
            if (++polls < 3)
                call.start(2s, poll);
        };
        call.start(2s, poll);
        s.advance(10s);
        QCOMPARE(polls, 3);
        QVERIFY(!call.isActive());
    }

    // Each of cancel(), destruction and move-assignment has to remove the entry from the scheduler
    // itself, or it would still run in the 5s advance and pendingCount would stay above zero.
    void scheduledCallIsDroppedByCancelDestructionAndMoveAssignment()
    {
        VirtualScheduler s;
        int ran = 0;
        {
            ScheduledCall call(s);
            call.start(1s, [&] { ++ran; });
            call.cancel();
            QVERIFY(!call.isActive());
            call.start(1s, [&] { ++ran; });
        } // destroyed while pending
        ScheduledCall target(s);
        target.start(1s, [&] { ++ran; });
        target = ScheduledCall(s); // the pending call of the overwritten one is dropped
        QVERIFY(!target.isActive());
        s.advance(5s);
        QCOMPARE(ran, 0);
        QCOMPARE(s.pendingCount(), size_t(0));
    }

    // The pending call moves with the object. The 1s callback runs through moved, making ran 1,
    // while the idle source takes a new 3s call that adds 10, for 11.
    void scheduledCallKeepsItsPendingCallWhenMoved()
    {
        VirtualScheduler s;
        int ran = 0;
        ScheduledCall source(s);
        source.start(1s, [&] { ++ran; });
        ScheduledCall moved(std::move(source));
        QVERIFY(moved.isActive());
        QVERIFY(!source.isActive()); // NOLINT(bugprone-use-after-move): a moved-from call is idle and usable
        source.start(3s, [&] { ran += 10; });
        s.advance(1s);
        QCOMPARE(ran, 1);
        QVERIFY(!moved.isActive());
        s.advance(2s);
        QCOMPARE(ran, 11);
    }

    // Deadlines are 20, 60 and 80ms, and the 40ms one is cancelled. The 80ms callback is scheduled
    // from a joined worker thread but must run on this thread. QTRY spins the event loop until all
    // three have run.
    void realSchedulerFiresInOrderOnItsThread()
    {
        RealScheduler s;
        std::vector<int> order;
        const auto mainThread = std::this_thread::get_id();
        bool onMain = true;
        const auto start = s.now();
        s.after(60ms, [&] { order.push_back(2); });
        s.after(20ms, [&] { order.push_back(1); });
        const auto dropped = s.after(40ms, [&] { order.push_back(99); });
        s.cancel(dropped);
        // Scheduled from another thread: still runs on the scheduler's thread.
        std::thread([&] { s.after(80ms, [&] { onMain = std::this_thread::get_id() == mainThread; order.push_back(3); }); }).join();
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), size_t(3), 5000);
        QCOMPARE(order, (std::vector<int>{1, 2, 3}));
        QVERIFY(onMain);
        QVERIFY(s.now() - start >= 80ms);
    }

    // An empty log right after the call shows the real sleep suspends instead of completing at
    // once. QTRY's event loop turns resume it.
    void realSleepResumesCoroutine()
    {
        RealScheduler s;
        std::vector<QString> log;
        sleeper(s, 30ms, CancelToken::create(), &log, "a");
        QVERIFY(log.empty());
        QTRY_COMPARE_WITH_TIMEOUT(log, std::vector<QString>{"a:elapsed"}, 5000);
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
