/*
 * Checks AppState and AttachStatus directly, with no processes. The checks cover status labels and
 * equality, and the log's cap of AppState::maxLogLines, under which an append to a full log drops
 * the oldest line. They also cover LogBatch deferring logsChanged to the end of the outermost
 * batch, the fallback of selectedProject() for an unknown id, and setters that signal only on a
 * real change.
 */
#include "engine/state/appstate.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrival;

class TestAppState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusLabels_data()
    {
        QTest::addColumn<AttachStatus>("status");
        QTest::addColumn<QString>("label");
        // "Error: " is prefixed unless the message already begins with "Error:" or "error:", and
        // only a match at the very start counts.
        QTest::newRow("error") << AttachStatus::error("Flutter SDK not found") << "Error: Flutter SDK not found";
        QTest::newRow("empty error") << AttachStatus::error("") << "Error: ";
        QTest::newRow("the tool's own error: one prefix")
            << AttachStatus::error("Error: No pubspec.yaml file found.") << "Error: No pubspec.yaml file found.";
        QTest::newRow("the tool's lower-case error") << AttachStatus::error("error: unable to find utility \"simctl\"")
                                                     << "error: unable to find utility \"simctl\"";
        // "Error" appears later in the message, not at its start, so the prefix is still added.
        QTest::newRow("an error word later on") << AttachStatus::error("Gradle task assembleDebug failed: Error 1")
                                                << "Error: Gradle task assembleDebug failed: Error 1";
        QTest::newRow("idle") << AttachStatus::idle() << "Idle";
        QTest::newRow("booting") << AttachStatus::bootingSimulator() << "Booting Simulator";
        QTest::newRow("waiting") << AttachStatus::waitingForDevice() << "Waiting for Device";
        QTest::newRow("attaching") << AttachStatus::attaching() << "Attaching";
        QTest::newRow("connected") << AttachStatus::connected() << "Connected";
        QTest::newRow("reloading") << AttachStatus::reloading() << QString::fromUtf8("Reloading\u2026");
        QTest::newRow("restarting") << AttachStatus::restarting() << QString::fromUtf8("Restarting\u2026");
    }
    void statusLabels()
    {
        QFETCH(AttachStatus, status);
        QFETCH(QString, label);
        QCOMPARE(status.label(), label);
    }

    void statusEquality()
    {
        QVERIFY(AttachStatus::error("x") == AttachStatus::error("x"));
        QVERIFY(!(AttachStatus::error("x") == AttachStatus::error("y")));
        // An empty error is still an error, not idle.
        QVERIFY(!(AttachStatus::error("") == AttachStatus::idle()));
        QVERIFY(AttachStatus::connected() == AttachStatus(AttachStatus::Kind::connected));
    }

    void appendLogCaps_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("first");
        // With a cap of 100, 99 lines plus one give 100 and one signal. At 100 lines the append
        // drops "0", leaving "1" first, and logsChanged fires twice.
        QTest::newRow("empty") << 0 << 1 << 1 << "new";
        QTest::newRow("99 lines") << 99 << 100 << 1 << "0";
        QTest::newRow("100 lines") << 100 << 100 << 2 << "1";
    }
    void appendLogCaps()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, changes);
        QFETCH(QString, first);
        AppState state;
        QStringList lines;
        for (int i = 0; i < before; ++i)
            lines << QString::number(i);
        state.setLogs(lines);
        QSignalSpy spy(&state, &AppState::logsChanged);
        state.appendLog("new");
        QCOMPARE(state.logs().size(), after);
        QCOMPARE(state.logs().first(), first);
        QCOMPARE(state.logs().last(), QStringLiteral("new"));
        QCOMPARE(spy.count(), changes);
    }

    void logBatchAnnouncesItsLinesOnceWhenTheOutermostEnds()
    {
        AppState state;
        QStringList lines;
        // The log starts with maxLogLines - 1 lines. Three appends take it 2 over the cap, so "0"
        // and "1" are dropped and "2" comes first.
        for (int i = 0; i < AppState::maxLogLines - 1; ++i)
            lines << QString::number(i);
        state.setLogs(lines);
        QSignalSpy spy(&state, &AppState::logsChanged);
        {
            AppState::LogBatch outer(state);
            {
                AppState::LogBatch inner(state);
                for (const char *line : {"a", "b", "c"})
                    state.appendLog(line);
                // The lines are there at once, capped; only the announcement waits.
                QCOMPARE(state.logs().size(), AppState::maxLogLines);
                QCOMPARE(state.logs().first(), QStringLiteral("2"));
                QCOMPARE(state.logs().last(), QStringLiteral("c"));
            }
            // The inner batch has ended, but the outer one still holds the announcement.
            QCOMPARE(spy.count(), 0);
        }
        QCOMPARE(spy.count(), 1);

        // Nothing appended: nothing to announce. A replaced log is announced at once, and covers
        // what the batch appended before it.
        { AppState::LogBatch quiet(state); }
        QCOMPARE(spy.count(), 1);
        {
            AppState::LogBatch batch(state);
            state.appendLog("d");
            // setLogs signals at once inside the batch, and the batch's end then adds no second
            // signal for "d".
            state.setLogs({});
            QCOMPARE(spy.count(), 2);
        }
        QCOMPARE(spy.count(), 2);
        QVERIFY(state.logs().isEmpty());
    }

    void appendLogKeepsLineUnchanged()
    {
        AppState state;
        state.appendLog("");
        state.appendLog("  spaced \r");
        // appendLog neither trims nor drops lines; empty lines and a trailing carriage return are
        // kept.
        QCOMPARE(state.logs(), QStringList({"", "  spaced \r"}));
    }

    void selectedProjectRule()
    {
        AppState state;
        const ProjectInfo a{QUuid::createUuid(), {}, "/a", {}, {}, 2};
        const ProjectInfo b{QUuid::createUuid(), {}, "/b", {}, {}, 1};
        state.setProjects({a, b});
        QCOMPARE(state.selectedProject()->path, QStringLiteral("/a"));
        state.setSelectedProjectID(b.id);
        QCOMPARE(state.selectedProject()->path, QStringLiteral("/b"));
        state.setSelectedProjectID(QUuid::createUuid());
        // An unknown id selects the same project as having no selection.
        QCOMPARE(state.selectedProject()->path, QStringLiteral("/a"));
    }

    void settersNotifyOnChangeOnly()
    {
        AppState state;
        QSignalSpy spy(&state, &AppState::statusChanged);
        state.setStatus(AttachStatus::attaching());
        state.setStatus(AttachStatus::attaching());
        state.setStatus(AttachStatus::error("a"));
        state.setStatus(AttachStatus::error("b"));
        // The repeated attaching is not counted. The two errors differ in message, so each counts:
        // 3 in all.
        QCOMPARE(spy.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestAppState)
#include "tst_appstate.moc"
