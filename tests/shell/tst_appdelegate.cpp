// The application's ways out, each with a live Flutter session run by the real process runner
// over the scripted tool, which ignores SIGTERM and leaves a child that ignores it too: whichever
// way Kestrival ends, no process of the session is left.

#include "engine/core/virtualscheduler.h"
#include "engine/session/flutterprocessmanager.h"
#include "engine/process/shortcommandrunner.h"
#include "engine/process/realprocessfactory.h"
#include "shell/app/kestrivalappdelegate.h"
#include "support/fakesessioncontrol.h"
#include "support/viewtestsupport.h"

#include "fakes/faketools.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace kestrival;
using namespace kestrival::testing;
using namespace std::chrono_literals;

namespace {

// The native key code given both to QuitKey and to every synthesized Ctrl+Q, so the guard
// recognizes the presses.
constexpr quint32 keyQ = 24;

/// The processes of a group that still run (an exited one that nobody reaped yet does not).
QList<qint64> liveMembers(qint64 group)
{
    QList<qint64> found;
    // Reads /proc, so this check needs Linux; only numeric directory names are processes.
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool numeric = false;
        const qint64 pid = it.fileName().toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(it.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid pgrp ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        // Cutting after the last ')' and its following space skips the pid and the name, so
        // fields[0] is the state, fields[1] the parent pid and fields[2] the process group.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Zombie (Z) and dead (X) entries are left out: they have exited though they are still in
        // the table.
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z" && fields[0] != "X")
            found << pid;
    }
    return found;
}

/// Counts the key events that got past the application's event filters.
class Receiver : public QObject
{
public:
    // Grows by one for each KeyPress that reaches event(); a press an application filter consumed
    // leaves it unchanged.
    int delivered = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++delivered;
        return QObject::event(event);
    }
};

// Selects which branch of the switch a row of everyWayOutEndsTheSession takes to end the
// application.
enum class WayOut { heldQuitKey, mainWindowClosed, signal };

} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

private:
    // Root for the engine paths of every test in this class.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void launchBringsTheMainWindowForward()
    {
        QWindow main;
        main.setTitle(QStringLiteral("Kestrival"));
        main.show();
        QWindow other;
        other.setTitle(QStringLiteral("Logs"));
        other.show();
        // Another window holds focus first, so the later check shows the delegate moved focus to
        // the window titled Kestrival.
        other.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &other);

        VirtualScheduler scheduler;
        test::FakeSessionControl session;
        auto engine = test::makeEngine();
        // The quit callback is empty: this test never reaches a way out.
        KestrivalAppDelegate delegate(session, scheduler, *engine, [] {}, QuitKey{keyQ, Qt::ControlModifier});
        // Launching both raises the main window and installs the quit guard, each checked below.
        delegate.applicationDidFinishLaunching();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &main);
        QVERIFY(delegate.quitGuard().isInstalled());
    }

    void everyWayOutEndsTheSession_data()
    {
        QTest::addColumn<WayOut>("way");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("toolOutlivesItsInput"); // or exits when its input closes, leaving its child
        QTest::newRow("held Ctrl+Q") << WayOut::heldQuitKey << 0 << true;
        QTest::newRow("main window closed") << WayOut::mainWindowClosed << 0 << true;
        QTest::newRow("SIGTERM") << WayOut::signal << SIGTERM << true;
        QTest::newRow("SIGINT") << WayOut::signal << SIGINT << true;
        QTest::newRow("SIGHUP") << WayOut::signal << SIGHUP << true;
        // With false, the tool exits when its input closes, while its child, which ignores
        // SIGTERM, stays behind.
        QTest::newRow("SIGTERM, the tool ends with its input") << WayOut::signal << SIGTERM << false;
        QTest::newRow("held Ctrl+Q, the tool ends with its input") << WayOut::heldQuitKey << 0 << false;
    }
    void everyWayOutEndsTheSession()
    {
        QFETCH(WayOut, way);
        QFETCH(int, signalNumber);
        QFETCH(bool, toolOutlivesItsInput);

        FakeTools fakes;
        // The tool prints a VM service address, so the attach can reach connected. It then keeps
        // running, ignores SIGTERM and starts a child that ignores it too.
        fakes.respond("flutter", "attach",
                      {.stdoutData = "A Dart VM Service on sdk gphone64 arm64 is available at: "
                                     "http://127.0.0.1:50123/AbCd12_xYz=/\n",
                       .ignoreTerm = true,
                       .childIgnoringTerm = true,
                       .keepRunning = true,
                       .hold = toolOutlivesItsInput});
        QTemporaryDir project;
        EnginePaths paths = test::pathsIn(m_dir);
        // Both lookup roots point at a name inside the temporary directory that is never created.
        paths.homebrewRoot = paths.usrLocalRoot = m_dir.filePath(QStringLiteral("none"));
        AppState state;
        state.setSdkPath(FakeTools::sdkRoot());
        VirtualScheduler scheduler;
        // A short grace period: what counts is that the session's processes are gone afterwards.
        const RunnerContext runner{&scheduler, 200ms, paths};
        FlutterProcessManager manager(state, scheduler, std::make_shared<RealProcessFactory>(runner),
                                      std::make_shared<ShortCommandRunner>(runner), paths);

        QQuickWindow main;
        main.setTitle(QStringLiteral("Kestrival"));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto engine = test::makeEngine();
        int quits = 0;
        // quits counts calls of the quit callback; every way out must raise it to exactly one.
        KestrivalAppDelegate delegate(manager, scheduler, *engine, [&] { ++quits; }, QuitKey{keyQ, Qt::ControlModifier});
        delegate.applicationDidFinishLaunching();

        ProjectInfo attached;
        attached.path = project.path();
        manager.attach(attached, DeviceInfo{"emulator-5554", "sdk gphone64 arm64", DeviceKind::androidEmulator,
                                                  true, std::nullopt, true});
        // Long real-time timeouts: the processes are real even though the scheduler is virtual.
        QTRY_COMPARE_WITH_TIMEOUT(state.status(), AttachStatus::connected(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(fakes.calls("flutter").size(), 1, 20000);
        const qint64 group = fakes.calls("flutter").first().pid; // the tool leads its own group
        // Runs on any exit from the test, including a failed check, and kills the whole group with
        // SIGKILL if a member still runs.
        const auto leaveNothing = qScopeGuard([group] {
            if (!liveMembers(group).isEmpty())
                ::kill(-pid_t(group), SIGKILL);
        });
        QTRY_COMPARE_WITH_TIMEOUT(liveMembers(group).size(), 2, 20000); // the tool and its child (slow on a busy machine)

        switch (way) {
        case WayOut::heldQuitKey: {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, keyQ, 0, 0);
            QCoreApplication::sendEvent(&main, &press);
            // One press shows the warning window at once; the quit itself needs the key held for
            // 1500 ms of virtual time.
            QVERIFY(delegate.quitWarning().window() && delegate.quitWarning().window()->isVisible());
            // After 1499 ms no quit has happened; the next millisecond completes the hold.
            scheduler.advance(1499ms);
            QCOMPARE(quits, 0);
            scheduler.advance(1ms);
            break;
        }
        case WayOut::mainWindowClosed:
            // Closing the main window is a way out on its own.
            main.close();
            break;
        case WayOut::signal:
            // The process signals itself; the delegate reacts later in the event loop, so this
            // waits for isTerminating.
            QCOMPARE(::kill(::getpid(), signalNumber), 0);
            QTRY_VERIFY(delegate.isTerminating());
            break;
        }

        // Each way out ends with one quit, no running group member, an idle state and no session.
        QCOMPARE(quits, 1);
        QCOMPARE(liveMembers(group), QList<qint64>());
        QCOMPARE(state.status(), AttachStatus::idle());
        QVERIFY(!manager.session().hasSession());
        // The key monitors are gone: Ctrl+Q reaches the windows again.
        Receiver window;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, keyQ, 0, 0);
        QCoreApplication::sendEvent(&window, &press);
        QCOMPARE(window.delivered, 1);
        // The warning, if shown, is hidden again.
        QVERIFY(!delegate.quitWarning().window() || !delegate.quitWarning().window()->isVisible());

        // Only once, however many ways out follow.
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        main.close();
        // qWait(0) lets the queued handling of the signal and the close run before the count is
        // checked again.
        QTest::qWait(0);
        QCOMPARE(quits, 1);
    }

    void theWayOutEndsTheSessionOnceAndRemovesTheMonitors()
    {
        VirtualScheduler scheduler;
        test::FakeSessionControl session;
        auto engine = test::makeEngine();
        int quits = 0;
        KestrivalAppDelegate delegate(session, scheduler, *engine, [&] { ++quits; }, QuitKey{keyQ, Qt::ControlModifier});
        delegate.applicationDidFinishLaunching();
        Receiver window;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, keyQ, 0, 0);
        QCoreApplication::sendEvent(&window, &press);
        // After launch the monitors consume Ctrl+Q, so the window receives nothing.
        QCOMPARE(window.delivered, 0);

        QCOMPARE(::kill(::getpid(), SIGHUP), 0);
        // The signal is handled later in the event loop, so the count is awaited; shutdown must be
        // the only call made on the session.
        QTRY_COMPARE(quits, 1);
        QCOMPARE(session.calls, QStringList{QStringLiteral("shutdown")});
        QCoreApplication::sendEvent(&window, &press);
        // After the quit the monitors are gone, and the same press reaches the window.
        QCOMPARE(window.delivered, 1);
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
