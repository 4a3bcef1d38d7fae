// Termination signals reach the application through its event loop, and leave nothing behind.
#include "platform/unixsignalwatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace kestrival;

class TestUnixSignalWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalArrivesThroughTheEventLoop_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalArrivesThroughTheEventLoop()
    {
        QFETCH(int, number);
        // Ignored beforehand, so a watcher that failed to catch it cannot end the test run.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction before = {};
        QCOMPARE(::sigaction(number, &ignore, &before), 0);
        {
            UnixSignalWatcher watcher({SIGTERM, SIGINT, SIGHUP});
            QVERIFY(watcher.isWatching());
            QSignalSpy received(&watcher, &UnixSignalWatcher::received);
            QCOMPARE(::kill(::getpid(), number), 0);
            QCOMPARE(::kill(::getpid(), SIGHUP), 0);
            QCOMPARE(received.size(), 0); // nothing runs inside the handler
            QTRY_COMPARE(received.size(), 2);
            QCOMPARE(received.at(0).at(0).toInt(), number);
            QCOMPARE(received.at(1).at(0).toInt(), SIGHUP);
        }
        struct sigaction after = {};
        QCOMPARE(::sigaction(number, nullptr, &after), 0);
        QVERIFY(after.sa_handler == SIG_IGN); // the former disposition is back
        ::sigaction(number, &before, nullptr);
    }
};

QTEST_GUILESS_MAIN(TestUnixSignalWatcher)
#include "tst_unixsignalwatcher.moc"
