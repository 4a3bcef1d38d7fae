/*
 * Tests ProcessLogStore in three parts. The first turns a Qt message type and category name into a
 * log entry. The second checks a store's capacity and its date filter. The last installs the
 * store's process-wide handler. `countingHandler` is installed first, so the store's handler has a
 * handler to forward to; `forwarded` and `lastForwarded` then show that each message went through
 * exactly once. The handler test must run after the others, because the handler stays installed.
 */
#include "platform/processlogstore.h"

#include <QLoggingCategory>
#include <QTimeZone>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace kestrival;

// QFETCH and addColumn need LogEntry::Level registered as a metatype, so a level can be a data
// column.
Q_DECLARE_METATYPE(LogEntry::Level)

namespace {
// Its name holds one dot, so the store records subsystem "engine" and category "watcher", as the
// handler test checks.
Q_LOGGING_CATEGORY(lcEngineWatcher, "engine.watcher")

// The handler the store's handler forwards to; like every message handler it runs on the
// logging thread.
std::atomic_int forwarded{0};
// Four writer threads call the handler at once; a QString is not atomic, so this mutex guards the
// last message while the count stays an atomic.
std::mutex lastForwardedMutex;
QString lastForwarded;
void countingHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    ++forwarded;
    std::lock_guard lock(lastForwardedMutex);
    lastForwarded = message;
}

// A fixed UTC instant plus `seconds`, so dates compare by their offsets: at(3) is three seconds
// after at(0).
QDateTime at(int seconds)
{
    return QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).addSecs(seconds);
}

// Only the date and message are set; the other fields keep LogEntry's defaults.
LogEntry entry(int seconds, const QString &message)
{
    LogEntry e;
    e.date = at(seconds);
    e.message = message;
    return e;
}

QStringList messages(const QList<LogEntry> &entries)
{
    QStringList result;
    for (const LogEntry &e : entries)
        result.append(e.message);
    return result;
}
} // namespace

class TestProcessLogStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Warnings map to error and criticals to fault. A name is split at its last dot: "qt.qpa.xcb"
    // gives subsystem "qt.qpa" and category "xcb". "default" leaves both empty, and a name without
    // a dot becomes the category alone.
    void entryFromMessage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("category");
        QTest::addColumn<LogEntry::Level>("level");
        QTest::addColumn<QString>("subsystem");
        QTest::addColumn<QString>("entryCategory");

        QTest::newRow("debug") << int(QtDebugMsg) << "kestrival.process" << LogEntry::Level::debug << "kestrival" << "process";
        QTest::newRow("info") << int(QtInfoMsg) << "kestrival.devices" << LogEntry::Level::info << "kestrival" << "devices";
        QTest::newRow("warning is error") << int(QtWarningMsg) << "qt.qpa.xcb" << LogEntry::Level::error << "qt.qpa" << "xcb";
        QTest::newRow("critical is fault") << int(QtCriticalMsg) << "engine.watcher" << LogEntry::Level::fault << "engine" << "watcher";
        QTest::newRow("default category has neither") << int(QtInfoMsg) << "default" << LogEntry::Level::info << "" << "";
        QTest::newRow("no dot: category only") << int(QtInfoMsg) << "qml" << LogEntry::Level::info << "" << "qml";
    }

    void entryFromMessage()
    {
        QFETCH(int, type);
        QFETCH(QString, category);
        QFETCH(LogEntry::Level, level);
        QFETCH(QString, subsystem);
        QFETCH(QString, entryCategory);

        // The bytes are kept in a local so the pointer passed below stays valid for the whole
        // call.
        const QByteArray name = category.toUtf8();
        const LogEntry e = ProcessLogStore::entryFromMessage(QtMsgType(type), name.constData(), "boom", at(0));
        QCOMPARE(e.kind, LogEntry::Kind::log);
        QCOMPARE(e.level, level);
        QCOMPARE(e.subsystem, subsystem);
        QCOMPARE(e.category, entryCategory);
        QCOMPARE(e.message, QStringLiteral("boom"));
        QCOMPARE(e.date, at(0));
    }

    // With capacity 3 and five entries, "0" and "1" are dropped, so from at(0) the store yields 2,
    // 3, 4. Nothing is dated at or after at(5), so that read is empty.
    void keepsTheNewestUpToItsCapacityAndReadsFromADateOn()
    {
        ProcessLogStore store(3);
        for (int i = 0; i < 5; ++i)
            store.append(entry(i, QString::number(i)));
        QCOMPARE(store.size(), 3);
        QCOMPARE(messages(store.entriesSince(at(0)).value()), (QStringList{"2", "3", "4"}));
        // An entry dated exactly at the start is included.
        QCOMPARE(messages(store.entriesSince(at(3)).value()), (QStringList{"3", "4"}));
        QCOMPARE(messages(store.entriesSince(at(5)).value()), QStringList{});
    }

    // Each entry is tested on its own date, not cut off at the first earlier one: the entry at 2
    // is skipped while "later" at 11 is still returned.
    void aClockSteppingBackDoesNotHideLaterEntries()
    {
        ProcessLogStore store;
        store.append(entry(10, "before the step"));
        store.append(entry(2, "after the step"));
        store.append(entry(11, "later"));
        QCOMPARE(messages(store.entriesSince(at(5)).value()), (QStringList{"before the step", "later"}));
    }

    // Runs last: it installs the process-wide handler, which stays for the rest of the run.
    void installedHandlerRecordsMessagesFromAnyThreadAndForwards()
    {
        // Installed before install(), so the store keeps countingHandler as the one it forwards
        // to.
        qInstallMessageHandler(countingHandler);
        ProcessLogStore::install();
        ProcessLogStore::install(); // a second call must not chain the handler to itself

        // Taken before the first message, so every message from here on is dated at or after it.
        const QDateTime start = QDateTime::currentDateTimeUtc();
        qCWarning(lcEngineWatcher) << "boom";
        QCOMPARE(forwarded.load(), 1);
        QCOMPARE(lastForwarded, QStringLiteral("boom"));
        const QList<LogEntry> first = ProcessLogStore::instance().entriesSince(start).value();
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first().subsystem, QStringLiteral("engine"));
        QCOMPARE(first.first().category, QStringLiteral("watcher"));
        QCOMPARE(first.first().level, LogEntry::Level::error);
        QCOMPARE(first.first().message, QStringLiteral("boom"));

        constexpr int threads = 4;
        // 1000 lines plus "boom" is what the store must hold for the size check below.
        constexpr int perThread = 250; // all of them fit in the store
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([t] {
                for (int i = 0; i < perThread; ++i)
                    qCInfo(lcEngineWatcher, "writer %d line %d", t, i);
            });
        }
        for (std::thread &w : writers)
            w.join();
        // One forward per message shows the second install() did not chain the handler to itself.
        QCOMPARE(forwarded.load(), 1 + threads * perThread);
        const QList<LogEntry> all = ProcessLogStore::instance().entriesSince(start).value();
        QCOMPARE(all.size(), 1 + threads * perThread);
        // Each writer's lines keep their order.
        QList<int> nextOf(threads, 0);
        // Each line reads "writer t line i": words 1 and 3 are t and i. nextOf[t] is the line
        // expected next from writer t, so threads may interleave but each one's lines must come in
        // order.
        for (const LogEntry &e : all.mid(1)) {
            const QStringList words = e.message.split(' ');
            const int t = words.at(1).toInt();
            QCOMPARE(words.at(3).toInt(), nextOf[t]++);
        }
    }
};

QTEST_GUILESS_MAIN(TestProcessLogStore)
#include "tst_processlogstore.moc"
