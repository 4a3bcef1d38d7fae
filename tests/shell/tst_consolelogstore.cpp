/*
 * Checks how ConsoleLogStore turns entries from a LogEntrySource into display lines. A store is
 * built from a source and a clock function; its cutoff comes from the clock and
 * ConsoleLogStore::lookBackSeconds, and refresh() reads entries since that cutoff. The tests cover
 * the line format and which entries are dropped, the limit of 500 newest lines kept oldest first,
 * a failed read that leaves the lines and emits nothing, and clear(), which empties the lines and
 * moves the cutoff to the clock's current time.
 */
#include "shell/logs/consolelogstore.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrival;

// Registers the two enums with the meta-type system so the data-driven test can use them as QTest
// columns.
Q_DECLARE_METATYPE(LogEntry::Level)
Q_DECLARE_METATYPE(LogEntry::Kind)

namespace {

// 14:03:07 on the local clock, whatever the time zone of the machine.
const QDateTime entryTime(QDate(2026, 3, 1), QTime(14, 3, 7), Qt::LocalTime);

// Subsystem and category are fixed to "engine" and "watcher", so every formatted line reads
// "engine.watcher: <message>" unless a test overrides them.
LogEntry makeEntry(const QDateTime &date, const QString &message, LogEntry::Level level = LogEntry::Level::info)
{
    LogEntry e;
    e.date = date;
    e.level = level;
    e.subsystem = QStringLiteral("engine");
    e.category = QStringLiteral("watcher");
    e.message = message;
    return e;
}

/// A source whose reads can fail, and which counts them.
class FailingSource : public LogEntrySource
{
public:
    // Counts every call and records the requested time before deciding, so tests can check both
    // failed and successful reads; it returns all entries whatever `since` is. The members are
    // mutable because the override is const.
    std::optional<QList<LogEntry>> entriesSince(const QDateTime &since) const override
    {
        ++reads;
        lastSince = since;
        if (fail)
            return std::nullopt;
        return entries;
    }
    bool fail = false;
    QList<LogEntry> entries;
    mutable int reads = 0;
    mutable QDateTime lastSince;
};

} // namespace

class TestConsoleLogStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Error and fault both get the "[E]" marker, and every other level gets a blank one. An entry
    // exactly at the cutoff is shown, one a second before it is not, and activity and signpost
    // kinds are never shown, whatever their level.
    void formatEntry_data()
    {
        QTest::addColumn<LogEntry::Kind>("kind");
        QTest::addColumn<LogEntry::Level>("level");
        QTest::addColumn<QString>("subsystem");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("secondsFromCutoff");
        QTest::addColumn<QString>("line"); // empty: not shown

        const QString error = "[14:03:07] [E] engine.watcher: boom";
        const QString plain = "[14:03:07] [ ] engine.watcher: boom";
        QTest::newRow("error") << LogEntry::Kind::log << LogEntry::Level::error << "engine" << "watcher" << 60 << error;
        QTest::newRow("fault") << LogEntry::Kind::log << LogEntry::Level::fault << "engine" << "watcher" << 60 << error;
        QTest::newRow("info") << LogEntry::Kind::log << LogEntry::Level::info << "engine" << "watcher" << 60 << plain;
        QTest::newRow("notice") << LogEntry::Kind::log << LogEntry::Level::notice << "engine" << "watcher" << 60 << plain;
        QTest::newRow("debug") << LogEntry::Kind::log << LogEntry::Level::debug << "engine" << "watcher" << 60 << plain;
        QTest::newRow("undefined") << LogEntry::Kind::log << LogEntry::Level::undefined << "engine" << "watcher" << 60 << plain;
        QTest::newRow("no subsystem or category") << LogEntry::Kind::log << LogEntry::Level::info << "" << "" << 60
                                                  << "[14:03:07] [ ] .: boom";
        QTest::newRow("exactly at the cutoff") << LogEntry::Kind::log << LogEntry::Level::info << "engine" << "watcher" << 0 << plain;
        QTest::newRow("before the cutoff") << LogEntry::Kind::log << LogEntry::Level::error << "engine" << "watcher" << -1 << "";
        QTest::newRow("activity") << LogEntry::Kind::activity << LogEntry::Level::info << "engine" << "watcher" << 60 << "";
        QTest::newRow("signpost") << LogEntry::Kind::signpost << LogEntry::Level::info << "engine" << "watcher" << 60 << "";
    }

    void formatEntry()
    {
        QFETCH(LogEntry::Kind, kind);
        QFETCH(LogEntry::Level, level);
        QFETCH(QString, subsystem);
        QFETCH(QString, category);
        QFETCH(int, secondsFromCutoff);
        QFETCH(QString, line);

        // The store's cutoff lands `secondsFromCutoff` before the entry.
        const QDateTime created = entryTime.addSecs(ConsoleLogStore::lookBackSeconds - secondsFromCutoff);
        const ProcessLogStore source;
        const ConsoleLogStore store(source, [&] { return created; });
        QCOMPARE(store.cutoff(), entryTime.addSecs(-secondsFromCutoff));

        LogEntry e = makeEntry(entryTime, "boom", level);
        e.kind = kind;
        e.subsystem = subsystem;
        e.category = category;
        const std::optional<QString> formatted = store.formatEntry(e);
        QCOMPARE(formatted.has_value(), !line.isEmpty());
        if (formatted)
            QCOMPARE(*formatted, line);
    }

    // The entry 301 seconds back falls before the 300-second look-back. The other 700 are spaced
    // one millisecond apart so their order is strict; of those, the newest 500 are indices 200 to
    // 699. One refresh emits linesChanged once.
    void refreshKeepsTheNewest500OldestFirst()
    {
        const QDateTime now = entryTime;
        ProcessLogStore source;
        source.append(makeEntry(now.addSecs(-301), "too old"));
        for (int i = 0; i < 700; ++i)
            source.append(makeEntry(now.addSecs(-299).addMSecs(i), QString::number(i)));
        ConsoleLogStore store(source, [&] { return now; });
        QSignalSpy changed(&store, &ConsoleLogStore::linesChanged);

        store.refresh();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.lines().size(), 500);
        QVERIFY(store.lines().first().endsWith(": 200"));
        QVERIFY(store.lines().last().endsWith(": 699"));
    }

    // Construction performs no read; the first refresh asks for entries since the clock time minus
    // 300 seconds.
    void aFailedReadLeavesTheLinesAsTheyWere()
    {
        FailingSource source;
        source.entries = {makeEntry(entryTime, "kept")};
        ConsoleLogStore store(source, [&] { return entryTime; });
        QCOMPARE(source.lastSince, QDateTime()); // nothing read at construction
        store.refresh();
        QCOMPARE(source.lastSince, entryTime.addSecs(-300));
        QCOMPARE(store.lines().size(), 1);

        // The second read fails: it is still attempted (two reads), but the earlier line must
        // survive and no change signal may fire.
        source.fail = true;
        QSignalSpy changed(&store, &ConsoleLogStore::linesChanged);
        store.refresh();
        QCOMPARE(source.reads, 2);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store.lines(), QStringList{"[14:03:07] [ ] engine.watcher: kept"});
    }

    // The cutoff set by clear() is the clock at that moment, not the look-back start. So the entry
    // 10 seconds old stays out even though it is well within 300 seconds.
    void clearMovesTheCutoffSoOlderEntriesNeverReturn()
    {
        QDateTime now = entryTime;
        ProcessLogStore source;
        source.append(makeEntry(now.addSecs(-10), "before"));
        ConsoleLogStore store(source, [&] { return now; });
        store.refresh();
        QCOMPARE(store.lines().size(), 1);

        // The clock moves on one second, so the new cutoff differs from the construction time and
        // the comparison proves clear() read the clock.
        now = now.addSecs(1);
        QSignalSpy changed(&store, &ConsoleLogStore::linesChanged);
        store.clear();
        QCOMPARE(changed.count(), 1);
        QVERIFY(store.lines().isEmpty());
        QCOMPARE(store.cutoff(), now);

        source.append(makeEntry(now.addSecs(2), "after"));
        store.refresh();
        // The new entry lies 1 + 2 seconds past the original 14:03:07, which gives 14:03:10.
        QCOMPARE(store.lines(), QStringList{"[14:03:10] [ ] engine.watcher: after"});
    }
};

// A GUI-less main suffices because nothing here opens a window.
QTEST_GUILESS_MAIN(TestConsoleLogStore)
#include "tst_consolelogstore.moc"
