// The quit guard on a real X server (the test command runs this under Xvfb): Ctrl+Q typed through
// XTest into the focused main window, with the server's own auto-repeat, while a shortcut of the
// window claims the same keys. Time of the guard is virtual; key events are real. On a busy
// machine the guard's time is the X server's: each event moves it to the event's own time stamp.

#include "engine/core/virtualscheduler.h"
#include "shell/app/kestrivalappdelegate.h"
#include "support/fakesessioncontrol.h"
#include "support/viewtestsupport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QThread>

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>

using namespace kestrival;
using namespace std::chrono_literals;

namespace {

/// Watches the key events of the quit key before anyone else does.
class KeyWatch : public QObject
{
public:
    explicit KeyWatch(quint32 scanCode) : m_scanCode(scanCode) { QCoreApplication::instance()->installEventFilter(this); }
    ~KeyWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    int presses = 0;
    int releases = 0;
    int repeatedReleases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->nativeScanCode() != m_scanCode || !key->spontaneous())
            return false;
        if (event->type() == QEvent::KeyPress)
            ++presses;
        else if (key->isAutoRepeat())
            ++repeatedReleases;
        else
            ++releases;
        return false;
    }

private:
    quint32 m_scanCode;
};

/// Shorter than the repeat interval the test sets (30 ms).
constexpr quint64 repeatGapMs = 15;

/// Moves virtual time with the X server's clock: before anyone else sees an event of the quit key,
/// to that event's time stamp, counted from the first press it saw. Counts what the server sent.
class ServerClock : public QObject
{
public:
    ServerClock(quint32 scanCode, quint32 ctrlScanCode, VirtualScheduler &scheduler)
        : m_scanCode(scanCode), m_ctrlScanCode(ctrlScanCode), m_scheduler(scheduler)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ServerClock() override { QCoreApplication::instance()->removeEventFilter(this); }
    /// Milliseconds of server time from the first press to the newest event of the key.
    qint64 elapsed = -1;
    int releases = 0;
    int ctrlReleases = 0;
    int repeatPairs = 0;
    int unmarkedPairs = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->spontaneous())
            return false;
        if (key->nativeScanCode() == m_ctrlScanCode && event->type() == QEvent::KeyRelease)
            ++ctrlReleases;
        if (key->nativeScanCode() != m_scanCode)
            return false;
        if (!m_start)
            m_start = key->timestamp();
        elapsed = qint64(key->timestamp() - *m_start);
        const auto at = std::chrono::milliseconds(elapsed);
        if (at > m_scheduler.now())
            m_scheduler.advance(at - m_scheduler.now());
        if (event->type() == QEvent::KeyRelease) {
            ++releases;
            m_releaseAt = key->timestamp();
            m_releaseMarked = key->isAutoRepeat();
        } else if (m_releaseAt && key->timestamp() - *m_releaseAt < repeatGapMs) {
            // The server makes both halves of a repeat at once; a busy one stamps them a few ms apart.
            ++repeatPairs;
            if (!m_releaseMarked)
                ++unmarkedPairs;
            m_releaseAt.reset();
        }
        return false;
    }

private:
    quint32 m_scanCode;
    quint32 m_ctrlScanCode;
    VirtualScheduler &m_scheduler;
    std::optional<quint64> m_start;
    std::optional<quint64> m_releaseAt;
    bool m_releaseMarked = false;
};

/// Keeps every core busy, as a build does, until it goes.
class BusyMachine
{
public:
    BusyMachine()
    {
        const int cores = std::max(1, QThread::idealThreadCount());
        for (int i = 0; i < cores; ++i) {
            char sh[] = "/bin/sh", c[] = "-c", loop[] = "while :; do :; done";
            char *argv[] = {sh, c, loop, nullptr};
            pid_t pid = 0;
            if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0)
                m_children.push_back(pid);
        }
    }
    ~BusyMachine()
    {
        for (pid_t pid : m_children)
            ::kill(pid, SIGKILL);
        for (pid_t pid : m_children)
            ::waitpid(pid, nullptr, 0);
    }
    qsizetype size() const { return m_children.size(); }

private:
    std::vector<pid_t> m_children;
};

} // namespace

// Xlib's macros (KeyPress, ...) would clash with the code above.
#include "support/xtesttypist.h"

using kestrival::testing::Typist;

class TestQuitKeys : public QObject
{
    Q_OBJECT

private:
    Typist m_typist;

    static std::unique_ptr<QQuickWindow> makeMainWindow(QQmlEngine &engine)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Window {\n"
                          "    property int shortcutHits: 0\n"
                          "    title: \"Kestrival\"\n"
                          "    width: 400; height: 300; visible: true\n"
                          "    Shortcut { sequences: [StandardKey.Quit, \"Ctrl+Q\"]; onActivated: shortcutHits++ }\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning() << component.errorString();
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the test command provides one)");
        QVERIFY(m_typist.isOpen());
    }

    void typedCtrlQ_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("brief press") << "brief";
        QTest::newRow("held, repeating") << "held";
        // The way many people let go of a chord, and what a scripted ctrl+q does.
        QTest::newRow("Ctrl released first") << "ctrl first";
    }
    void typedCtrlQ()
    {
        QFETCH(QString, how);

        auto engine = test::makeEngine();
        std::unique_ptr<QQuickWindow> main = makeMainWindow(*engine);
        QVERIFY(main);
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));

        VirtualScheduler scheduler;
        int quits = 0;
        const QuitKey key = QuitKey::fromBinding();
        QCOMPARE(key.nativeScanCode, m_typist.keycode(XK_q)); // the key in Q's place on this server
        test::FakeSessionControl session;
        KestrivalAppDelegate delegate(session, scheduler, *engine, [&] { ++quits; }, key);
        delegate.applicationDidFinishLaunching();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        KeyWatch watch(key.nativeScanCode);

        unsigned delay = 0, interval = 0;
        m_typist.repeatRate(&delay, &interval);
        m_typist.setRepeat(100, 20);
        const auto restore = qScopeGuard([&] {
            m_typist.key(XK_q, false);
            m_typist.key(XK_Control_L, false);
            m_typist.setRepeat(delay, interval);
        });

        m_typist.key(XK_Control_L, true);
        m_typist.key(XK_q, true);
        QTRY_COMPARE(watch.presses, 1);
        QTRY_VERIFY(delegate.quitWarning().window() && delegate.quitWarning().window()->isExposed());
        QCOMPARE(QGuiApplication::focusWindow(), main.get()); // the notice takes no focus
        if (how == QLatin1String("held")) {
            // The server repeats the held key as release/press pairs; none of them ends the hold.
            QTRY_VERIFY(watch.repeatedReleases >= 3);
            scheduler.advance(1499ms);
            QCOMPARE(quits, 0);
            scheduler.advance(1ms);
            QCOMPARE(quits, 1);
        } else {
            if (how == QLatin1String("ctrl first"))
                m_typist.key(XK_Control_L, false);
            m_typist.key(XK_q, false);
            QTRY_COMPARE(watch.releases, 1);
            QTRY_VERIFY(!delegate.quitWarning().window()->isVisible());
            scheduler.advance(2500ms);
            QCOMPARE(quits, 0);
        }
        m_typist.key(XK_q, false);
        m_typist.key(XK_Control_L, false);
        QTRY_COMPARE(watch.releases, 1);
        QCOMPARE(main->property("shortcutHits").toInt(), 0);
    }

    // Every core busy, as while a Flutter build runs: Qt then leaves most of the server's repeat
    // pairs unmarked. Each 2 s hold must quit 1.5 s after its press in the server's time, and a
    // brief press with Ctrl let go first must not quit.
    void heldOnABusyMachine()
    {
        auto engine = test::makeEngine();
        std::unique_ptr<QQuickWindow> main = makeMainWindow(*engine);
        QVERIFY(main);
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        const QuitKey key = QuitKey::fromBinding();

        unsigned delay = 0, interval = 0;
        m_typist.repeatRate(&delay, &interval);
        const bool repeating = m_typist.autoRepeat();
        m_typist.setAutoRepeat(true);
        m_typist.setRepeat(250, 30); // a common desktop's rate
        const auto restore = qScopeGuard([&] {
            m_typist.key(XK_q, false);
            m_typist.key(XK_Control_L, false);
            m_typist.setRepeat(delay, interval);
            m_typist.setAutoRepeat(repeating);
        });
        BusyMachine busy;
        QVERIFY(busy.size() > 0);

        int quitInTime = 0, unmarked = 0, pairs = 0;
        for (int hold = 0; hold < 5; ++hold) {
            VirtualScheduler scheduler;
            std::optional<std::chrono::milliseconds> quitAt;
            test::FakeSessionControl session;
            KestrivalAppDelegate delegate(session, scheduler, *engine, [&] { quitAt = std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now()); }, key);
            delegate.applicationDidFinishLaunching();
            QVERIFY(QTest::qWaitForWindowActive(main.get()));
            ServerClock clock(key.nativeScanCode, m_typist.keycode(XK_Control_L), scheduler);

            m_typist.key(XK_Control_L, true);
            m_typist.key(XK_q, true);
            // Held for 2 s of the server's time: until an event that late has reached the guard.
            QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed >= 2000, 30000);
            m_typist.key(XK_q, false);
            m_typist.key(XK_Control_L, false);
            // Ctrl, let go last, does not repeat: its release is the last event of the hold.
            QTRY_VERIFY_WITH_TIMEOUT(clock.ctrlReleases == 1, 30000);
            unmarked += clock.unmarkedPairs;
            pairs += clock.repeatPairs;
            if (quitAt && *quitAt >= 1500ms && *quitAt <= 1800ms)
                ++quitInTime;
            else
                qWarning() << "hold" << hold << "quit at" << (quitAt ? quitAt->count() : -1) << "ms";
        }
        qInfo() << "holds quit in time:" << quitInTime << "of 5;" << unmarked << "of" << pairs << "repeat pairs unmarked";
        QCOMPARE(quitInTime, 5);

        // The brief press, Ctrl let go first, under the same load.
        VirtualScheduler scheduler;
        int quits = 0;
        test::FakeSessionControl session;
        KestrivalAppDelegate delegate(session, scheduler, *engine, [&] { ++quits; }, key);
        delegate.applicationDidFinishLaunching();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        ServerClock clock(key.nativeScanCode, m_typist.keycode(XK_Control_L), scheduler);
        m_typist.key(XK_Control_L, true);
        m_typist.key(XK_q, true);
        m_typist.key(XK_Control_L, false);
        m_typist.key(XK_q, false);
        QTRY_VERIFY_WITH_TIMEOUT(clock.releases == 1, 30000);
        QTRY_VERIFY(!delegate.quitWarning().window()->isVisible());
        scheduler.advance(2500ms);
        QCOMPARE(quits, 0);
        QCOMPARE(main->property("shortcutHits").toInt(), 0);
    }
};

QTEST_MAIN(TestQuitKeys)
#include "tst_quitkeys.moc"
