/*
 * Tests SerialRuns, which folds requests into runs of an owner-given start callback. A request
 * with no run going starts one. Requests made during a run wait together for a single further run.
 * runEnded resumes the requests a run covered, inside that call, so each check can follow it
 * directly. The tests also cover close(), destruction with waiting callers, and a resumed caller
 * that destroys the owner.
 */
#include "engine/core/serialruns.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <optional>

using namespace kestrival;

namespace {

/// The owner's side: counts the runs started and can end one at once from inside `startRun`.
struct Work
{
    // Counts start-callback calls, so tests can tell joined requests from extra runs.
    int started = 0;
    bool endAtOnce = false;
    // Held in a unique_ptr so tests can destroy it mid-run. The callback reaches runs through the
    // captured this.
    std::unique_ptr<SerialRuns> runs = std::make_unique<SerialRuns>([this] {
        ++started;
        // Ends the run from inside its own start, re-entering SerialRuns before startRun returns.
        if (endAtOnce)
            runs->runEnded();
    });
};

/// Requests a run and notes when the request has ended.
QCoro::Task<> request(SerialRuns &runs, bool *done)
{
    // Runs eagerly up to here; done is set only when SerialRuns resumes this request.
    co_await runs.request();
    *done = true;
}

} // namespace

class TestSerialRuns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A run ends only through runEnded, and that call resumes the request without starting a
    // second run.
    void aRequestStartsARunAndEndsWithIt()
    {
        Work work;
        bool done = false;
        request(*work.runs, &done);
        QCOMPARE(work.started, 1);
        QVERIFY(work.runs->isRunning());
        QVERIFY(!done);
        work.runs->runEnded();
        QVERIFY(done);
        QVERIFY(!work.runs->isRunning());
        QCOMPARE(work.started, 1);
    }

    // Each run ends inside its start, so each request completes before request() returns. The
    // second then finds nothing running and starts its own run, giving 2.
    void aRunThatEndsInsideItsStartEndsTheRequestAtOnce()
    {
        Work work;
        work.endAtOnce = true;
        bool first = false;
        bool second = false;
        request(*work.runs, &first);
        request(*work.runs, &second);
        QVERIFY(first && second);
        QCOMPARE(work.started, 2);
        QVERIFY(!work.runs->isRunning());
    }

    // Three requests give two runs, not three: the first starts run 1, and the other two arrive
    // during it and share run 2.
    void requestsMeanwhileJoinOneMoreRun()
    {
        Work work;
        bool first = false;
        bool second = false;
        bool third = false;
        request(*work.runs, &first);
        request(*work.runs, &second);
        request(*work.runs, &third);
        QCOMPARE(work.started, 1);
        work.runs->runEnded();
        // The first run covered only the first request; one more run covers both later ones.
        QVERIFY(first);
        QVERIFY(!second && !third);
        QCOMPARE(work.started, 2);
        QVERIFY(work.runs->isRunning());
        work.runs->runEnded();
        QVERIFY(second && third);
        QCOMPARE(work.started, 2);
        QVERIFY(!work.runs->isRunning());
    }

    // close() cancels the run the second request asked for, but both callers still resume when the
    // current run ends. A request after that returns at once and starts nothing.
    void closedRunsStartNothingAndTheLastRunLetsEveryoneGo()
    {
        Work work;
        bool first = false;
        bool second = false;
        request(*work.runs, &first);
        request(*work.runs, &second); // asks for a run after this one
        work.runs->close();
        QVERIFY(!first && !second);
        work.runs->runEnded();
        QVERIFY(first && second);
        QCOMPARE(work.started, 1); // the run asked for does not start
        bool late = false;
        request(*work.runs, &late);
        QVERIFY(late);
        QCOMPARE(work.started, 1);
    }

    // Resetting destroys SerialRuns while two callers wait. They resume only on a later event-loop
    // turn, which QTRY_VERIFY supplies by spinning the loop.
    void destroyingLetsTheCallersGoOnALaterTurn()
    {
        Work work;
        bool first = false;
        bool second = false;
        request(*work.runs, &first);
        request(*work.runs, &second);
        work.runs.reset();
        QVERIFY(!first && !second); // never inside the owner's destruction
        QTRY_VERIFY(first && second);
    }

    // The caller resumed inside runEnded destroys the very SerialRuns whose runEnded is still on
    // the stack; the test only passes if that returns without touching it again.
    void aCallerLetGoMayDestroyTheOwner()
    {
        Work work;
        bool after = false;
        [](Work &w, bool *done) -> QCoro::Task<> {
            co_await w.runs->request();
            w.runs.reset();
            *done = true;
        }(work, &after);
        work.runs->runEnded();
        QVERIFY(after);
        QVERIFY(!work.runs);
    }
};

QTEST_GUILESS_MAIN(TestSerialRuns)
#include "tst_serialruns.moc"
