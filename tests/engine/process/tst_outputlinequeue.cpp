#include "engine/process/outputlinequeue.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <future>
#include <thread>

using namespace kestrival;

Q_DECLARE_METATYPE(std::chrono::nanoseconds)

namespace {

// Waits until `condition` holds, polling without running the event loop, which would drain the
// queue; gives up after a while, so that a reader that never gets there does not hang the test.
template<typename Condition>
bool waitWithoutEvents(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class TestOutputLineQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesArriveInOrderInBoundedBatches_data()
    {
        QTest::addColumn<std::chrono::nanoseconds>("turn");
        QTest::newRow("whole batches per turn") << std::chrono::nanoseconds(std::chrono::hours(1));
        // The rest of each batch waits for later turns while the readers wait for room.
        QTest::newRow("one line per turn") << std::chrono::nanoseconds(0);
    }
    void linesArriveInOrderInBoundedBatches()
    {
        QFETCH(std::chrono::nanoseconds, turn);
        QObject context;
        QStringList received;
        qsizetype peak = 0;
        std::unique_ptr<OutputLineQueue> queue;
        queue = std::make_unique<OutputLineQueue>(
            &context,
            [&](const QString &line) {
                QCOMPARE(QThread::currentThread(), context.thread());
                received.append(line);
                peak = std::max(peak, queue->pendingLines());
            },
            OutputLineQueue::Limits{16, 1 << 20, turn});
        const LineCallback a = queue->makeProducer(nullptr);
        const LineCallback b = queue->makeProducer(nullptr);
        constexpr int count = 200;
        std::thread first([&] { for (int i = 0; i < count; ++i) a(QStringLiteral("a%1").arg(i)); });
        std::thread second([&] { for (int i = 0; i < count; ++i) b(QStringLiteral("b%1").arg(i)); });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2 * count, 20000);
        first.join();
        second.join();
        // Each reader's lines keep their order; readers never ran ahead of the bound.
        int nextA = 0, nextB = 0;
        for (const QString &line : std::as_const(received)) {
            int &next = line.startsWith('a') ? nextA : nextB;
            QCOMPARE(line.mid(1).toInt(), next);
            ++next;
        }
        QVERIFY2(peak <= 16, qPrintable(QString::number(peak)));
    }

    void aReleasedOrClosedProducerNeverWaits_data()
    {
        QTest::addColumn<bool>("closeQueue");
        QTest::newRow("released") << false;
        QTest::newRow("queue destroyed") << true;
    }
    void aReleasedOrClosedProducerNeverWaits()
    {
        QFETCH(bool, closeQueue);
        QObject context;
        QStringList received;
        auto queue = std::make_unique<OutputLineQueue>(
            &context, [&](const QString &line) { received.append(line); }, OutputLineQueue::Limits{4, 1 << 20});
        OutputLineQueue::ProducerID id = 0;
        const LineCallback producer = queue->makeProducer(&id);
        std::atomic<int> pushed = 0;
        std::atomic<bool> finished = false;
        std::thread reader([&] {
            for (int i = 0; i < 10; ++i) {
                producer(QString::number(i));
                ++pushed;
            }
            finished = true;
        });
        // Nobody drains (no events are processed here): the reader stops at the bound, inside its
        // wait for room, where it stays; one that ignored the bound would run to its end instead.
        waitWithoutEvents([&] { return queue->waitingProducers() == 1 || finished; });
        const bool waited = queue->waitingProducers() == 1;
        const int stalledAt = pushed.load();
        // ...until it is let go, without the consumer running.
        if (closeQueue)
            queue.reset();
        else
            queue->release(id);
        reader.join();
        QVERIFY(waited);
        QCOMPARE(stalledAt, 4);
        QCOMPARE(pushed.load(), 10);
        QCoreApplication::processEvents();
        QCOMPARE(received.size(), closeQueue ? 0 : 10);
    }

    void anEndFollowsItsLinesAndNeverWaits()
    {
        QObject context;
        QStringList received;
        OutputLineQueue queue(
            &context,
            OutputLineQueue::Handlers{
                [&](OutputLineQueue::ProducerID id, const QString &line) {
                    received << QStringLiteral("%1:%2").arg(id).arg(line);
                },
                [&](OutputLineQueue::ProducerID id, const ProcessExit &exit) {
                    received << QStringLiteral("%1:exit %2").arg(id).arg(exit.status);
                }},
            OutputLineQueue::Limits{2, 1 << 20});
        OutputLineQueue::ProducerID a = 0;
        OutputLineQueue::ProducerID b = 0;
        const LineCallback linesA = queue.makeProducer(&a);
        const LineCallback linesB = queue.makeProducer(&b);
        const ExitCallback endA = queue.exitReporter(a);
        std::promise<void> done;
        std::thread reader([&] {
            linesA(QStringLiteral("one"));
            linesB(QStringLiteral("other"));
            endA(ProcessExit{3, 0}); // the queue is full, and nobody drains it yet
            done.set_value();
        });
        // No events are processed while waiting: the consumer takes nothing meanwhile.
        const bool ended = done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        queue.release(a); // lets a waiting reader go, so that a failure does not hang here
        reader.join();
        QVERIFY(ended);
        QCoreApplication::processEvents();
        QCOMPARE(received, QStringList({QStringLiteral("%1:one").arg(a), QStringLiteral("%1:other").arg(b),
                                        QStringLiteral("%1:exit 3").arg(a)}));
    }

    void eachTurnEndsWithItsBatchThenLetsOtherEventsRun_data()
    {
        QTest::addColumn<std::chrono::nanoseconds>("turn");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("all lines in one turn")
            << std::chrono::nanoseconds(std::chrono::hours(1))
            << QStringList{"0", "1", "2", "3", "end", "other"};
        QTest::newRow("one line per turn")
            << std::chrono::nanoseconds(0)
            << QStringList{"0", "end", "other", "1", "end", "2", "end", "3", "end"};
    }
    void eachTurnEndsWithItsBatchThenLetsOtherEventsRun()
    {
        QFETCH(std::chrono::nanoseconds, turn);
        QFETCH(QStringList, events);
        QObject context;
        QStringList seen;
        OutputLineQueue queue(
            &context,
            [&](const QString &line) {
                seen.append(line);
                if (line == "0") // an event that arrives while the lines are being handled
                    QMetaObject::invokeMethod(&context, [&] { seen.append("other"); }, Qt::QueuedConnection);
            },
            OutputLineQueue::Limits{16, 1 << 20, turn}, [&] { seen.append("end"); });
        const LineCallback producer = queue.makeProducer(nullptr);
        for (int i = 0; i < 4; ++i)
            producer(QString::number(i));
        QTRY_COMPARE(seen.count("end"), events.count("end"));
        QCoreApplication::processEvents();
        QCOMPARE(seen, events);
    }

    void theConsumerThreadNeverWaitsForItself()
    {
        QObject context;
        QStringList received;
        OutputLineQueue queue(&context, [&](const QString &line) { received.append(line); }, OutputLineQueue::Limits{2, 1 << 20});
        const LineCallback producer = queue.makeProducer(nullptr);
        for (int i = 0; i < 5; ++i)
            producer(QString::number(i));
        QCOMPARE(queue.pendingLines(), 5);
        QCoreApplication::processEvents();
        QCOMPARE(received, QStringList({"0", "1", "2", "3", "4"}));
    }
};

QTEST_GUILESS_MAIN(TestOutputLineQueue)
#include "tst_outputlinequeue.moc"
