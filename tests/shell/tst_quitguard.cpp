// The quit guard in virtual time, fed key events as Qt delivers them, and the warning it shows.
#include "engine/core/virtualscheduler.h"
#include "engine/hotkeys/hotkeybindings.h"
#include "platform/x11keynames.h"
#include "shell/app/quitguard.h"
#include "shell/app/quitwarning.h"
#include "support/viewtestsupport.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QScreen>

using namespace kestrival;
using namespace std::chrono_literals;

namespace {

// The key that carries Q on a US keyboard, as evdev numbers it; any other code stands for another key.
constexpr quint32 keyQ = 24;
constexpr quint32 keyW = 25;
constexpr quint32 keyX = 53; // types Q under a Dvorak layout
constexpr quint32 keyCtrl = 37;
constexpr quint32 keyShift = 50;

/// What a step does to the keys the X server holds down, which it knows before the application.
enum class AtServer {
    Changes, // the key goes down or up as the event is delivered
    Unchanged, // half of an auto-repeat, or the late event of a change already made
    Only, // the key goes down or up there; its event is still on its way
};

/// One key event at a moment of virtual time.
struct Step
{
    int atMs;
    QEvent::Type type;
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
    bool autoRepeat = false;
    quint32 scanCode = keyQ;
    int qtKey = Qt::Key_Q;
    AtServer atServer = AtServer::Changes;
};
using Steps = QList<Step>;

Step down(int at, Qt::KeyboardModifiers m = Qt::ControlModifier) { return {at, QEvent::KeyPress, m}; }
Step up(int at, Qt::KeyboardModifiers m = Qt::ControlModifier) { return {at, QEvent::KeyRelease, m}; }
Step override(int at, Qt::KeyboardModifiers m = Qt::ControlModifier) { return {at, QEvent::ShortcutOverride, m}; }
// Ctrl itself: its release still carries the modifier as the server reports it.
Step ctrlDown(int at) { return {at, QEvent::KeyPress, Qt::ControlModifier, false, keyCtrl, Qt::Key_Control}; }
Step ctrlUp(int at) { return {at, QEvent::KeyRelease, Qt::ControlModifier, false, keyCtrl, Qt::Key_Control}; }
/// A held key under X11: a release and a press at the same moment, both marked as repeats.
Steps repeat(int at, Qt::KeyboardModifiers m = Qt::ControlModifier)
{
    return {{at, QEvent::KeyRelease, m, true, keyQ, Qt::Key_Q, AtServer::Unchanged},
            {at, QEvent::KeyPress, m, true, keyQ, Qt::Key_Q, AtServer::Unchanged}};
}
/// The same pair as Qt delivers it on a busy machine: not marked as a repeat.
Steps unmarkedRepeat(int at, Qt::KeyboardModifiers m = Qt::ControlModifier)
{
    return {{at, QEvent::KeyRelease, m, false, keyQ, Qt::Key_Q, AtServer::Unchanged},
            {at, QEvent::KeyPress, m, false, keyQ, Qt::Key_Q, AtServer::Unchanged}};
}
/// A release the server has made at `at` whose event arrives at `arrives`.
Steps lateRelease(int at, int arrives, quint32 scanCode = keyQ)
{
    const int qtKey = scanCode == keyQ ? int(Qt::Key_Q) : int(Qt::Key_Control);
    return {{at, QEvent::KeyRelease, Qt::ControlModifier, false, scanCode, qtKey, AtServer::Only},
            {arrives, QEvent::KeyRelease, Qt::ControlModifier, false, scanCode, qtKey, AtServer::Unchanged}};
}

/// Counts the key events that got past the application's event filters.
class Receiver : public QObject
{
public:
    int delivered = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
            || event->type() == QEvent::ShortcutOverride)
            ++delivered;
        return QObject::event(event);
    }
};

} // namespace

Q_DECLARE_METATYPE(Steps)

class TestQuitGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitKeyIsTheSharedBindingOnThisDisplay()
    {
        // Offscreen there is no X11 display to ask: the evdev numbering stands in.
        const QuitKey key = QuitKey::fromBinding();
        QCOMPARE(key.nativeScanCode, keyQ);
        QCOMPARE(key.modifiers, Qt::KeyboardModifiers(Qt::ControlModifier));
        QCOMPARE(QuitWarning::text(), QStringLiteral("Hold Ctrl+Q to quit"));
    }

    void standardKeycodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("keycode");
        QTest::newRow("Q") << "AD01" << 24;
        QTest::newRow("R") << "AD04" << 27;
        QTest::newRow("]") << "AD12" << 35;
        QTest::newRow("1") << "AE01" << 10;
        QTest::newRow("=") << "AE12" << 21;
        QTest::newRow("A") << "AC01" << 38;
        QTest::newRow("'") << "AC11" << 48;
        QTest::newRow("Z") << "AB01" << 52;
        QTest::newRow("/") << "AB10" << 61;
        QTest::newRow("past the row") << "AB11" << -1;
        QTest::newRow("key 00") << "AD00" << -1;
        QTest::newRow("other row") << "FK01" << -1;
        QTest::newRow("short") << "AD1" << -1;
    }
    void standardKeycodes()
    {
        QFETCH(QString, name);
        QFETCH(int, keycode);
        const QByteArray raw = name.toLatin1();
        const auto found = standardKeycodeOf(std::string_view(raw.constData(), size_t(raw.size())));
        QCOMPARE(found ? int(*found) : -1, keycode);
    }

    void holdToQuit_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("expected"); // what the guard did, at which millisecond
        QTest::addColumn<int>("delivered"); // key events that got through to the window
        QTest::addColumn<bool>("display"); // the X server can be asked which keys it holds down

        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("brief press") << Steps{override(0), down(0), up(200)} << QStringList{"0 override taken", "0 show", "200 hide"} << 0 << true;
        QTest::newRow("held") << Steps{override(0), down(0)} << QStringList{"0 override taken", "0 show", "1500 hide", "1500 quit"} << 0 << true;
        QTest::newRow("held, repeating as release/press pairs")
            << Steps{down(0)} + repeat(660) + repeat(700) + repeat(1460) + repeat(1520)
            << QStringList{"0 show", "1500 hide", "1500 quit"} << 0 << true;
        QTest::newRow("released at 1.49 s") << Steps{down(0), up(1490)} << QStringList{"0 show", "1490 hide"} << 0 << true;
        // Letting go of either key ends the hold, in any order.
        QTest::newRow("Q released first") << Steps{down(0), up(300), ctrlUp(320)} << QStringList{"0 show", "300 hide"} << 1 << true;
        QTest::newRow("Ctrl released first by 20 ms") << Steps{down(0), ctrlUp(300), up(320, none)}
                                                      << QStringList{"0 show", "300 hide"} << 1 << true;
        QTest::newRow("both released at once") << Steps{down(0), ctrlUp(300), up(300, none)}
                                               << QStringList{"0 show", "300 hide"} << 1 << true;
        QTest::newRow("Ctrl released at 1.49 s, Q held on")
            << Steps{down(0), ctrlUp(1490)} + repeat(1520, none) << QStringList{"0 show", "1490 hide"} << 3 << true;
        QTest::newRow("Ctrl re-pressed while Q is held")
            << Steps{down(0), ctrlUp(300), ctrlDown(400)} + repeat(660) + repeat(1460) + repeat(1600) + Steps{up(2000)}
            << QStringList{"0 show", "300 hide"} << 2 << true;
        QTest::newRow("repeating, then Ctrl released")
            << Steps{down(0)} + repeat(660) + repeat(700) + Steps{ctrlUp(1000)} + repeat(1100, none) + repeat(1520, none)
            << QStringList{"0 show", "1000 hide"} << 5 << true;
        QTest::newRow("Shift released while Ctrl+Q is held")
            << Steps{down(0, ctrlShift), {300, QEvent::KeyRelease, ctrlShift, false, 50, Qt::Key_Shift}}
            << QStringList{"0 show", "1500 hide", "1500 quit"} << 1 << true;
        // Only an unbroken hold counts: a second press must itself last the full time.
        QTest::newRow("pressed again at 1.0 s")
            << Steps{down(0), up(500), down(1000)}
            << QStringList{"0 show", "500 hide", "1000 show", "2500 hide", "2500 quit"} << 0 << true;
        QTest::newRow("pressed again, then released")
            << Steps{down(0), up(500), down(1000), up(1200)}
            << QStringList{"0 show", "500 hide", "1000 show", "1200 hide"} << 0 << true;
        QTest::newRow("pressed again, released after the first check")
            << Steps{down(0), up(500), down(1000), up(2000)}
            << QStringList{"0 show", "500 hide", "1000 show", "2000 hide"} << 0 << true;
        QTest::newRow("a repeat without a hold starts none") << repeat(0) << QStringList{} << 0 << true;
        QTest::newRow("Ctrl+Shift+Q held") << Steps{override(0, ctrlShift), down(0, ctrlShift)}
                                           << QStringList{"0 override taken", "0 show", "1500 hide", "1500 quit"} << 0 << true;
        QTest::newRow("Ctrl+Shift+Q brief") << Steps{down(0, ctrlShift), up(100, ctrlShift)}
                                            << QStringList{"0 show", "100 hide"} << 0 << true;
        QTest::newRow("Q alone passes") << Steps{override(0, none), down(0, none), up(100, none)} << QStringList{} << 3 << true;
        QTest::newRow("Ctrl+W passes")
            << Steps{{0, QEvent::ShortcutOverride, Qt::ControlModifier, false, keyW, Qt::Key_W},
                     {0, QEvent::KeyPress, Qt::ControlModifier, false, keyW, Qt::Key_W}}
            << QStringList{} << 2 << true;
        // The key is the one in Q's place, whatever letter the layout gives it.
        QTest::newRow("Q's place typing A") << Steps{{0, QEvent::KeyPress, Qt::ControlModifier, false, keyQ, Qt::Key_A}}
                                            << QStringList{"0 show", "1500 hide", "1500 quit"} << 0 << true;
        QTest::newRow("Q typed by another key")
            << Steps{{0, QEvent::KeyPress, Qt::ControlModifier, false, keyX, Qt::Key_Q}} << QStringList{} << 1 << true;
        QTest::newRow("no scan code") << Steps{{0, QEvent::KeyPress, Qt::ControlModifier, false, 0, Qt::Key_Q}}
                                      << QStringList{} << 1 << true;
            // Qt marks a pair as a repeat only when the press is already in its queue as it reads the
        // release; on a busy machine most pairs come unmarked. The server, asked, still holds the key.
        QTest::newRow("held, repeating unmarked")
            << Steps{down(0)} + unmarkedRepeat(660) + unmarkedRepeat(700) + unmarkedRepeat(1460) + unmarkedRepeat(1520)
            << QStringList{"0 show", "1500 hide", "1500 quit"} << 0 << true;
        QTest::newRow("held, repeating marked and unmarked")
            << Steps{down(0)} + unmarkedRepeat(660) + repeat(700) + unmarkedRepeat(740) + repeat(1460) + unmarkedRepeat(1540)
            << QStringList{"0 show", "1500 hide", "1500 quit"} << 0 << true;
        QTest::newRow("repeating unmarked, then released at 1.2 s")
            << Steps{down(0)} + unmarkedRepeat(660) + repeat(700) + unmarkedRepeat(740) + Steps{up(1200)}
            << QStringList{"0 show", "1200 hide"} << 0 << true;
        QTest::newRow("repeating unmarked, then Ctrl released")
            << Steps{down(0)} + unmarkedRepeat(660) + Steps{ctrlUp(1000)} + unmarkedRepeat(1100, none) + unmarkedRepeat(1520, none)
            << QStringList{"0 show", "1000 hide"} << 5 << true;
        QTest::newRow("pressed again while held")
            << Steps{down(0), down(700)} << QStringList{"0 show", "1500 hide", "1500 quit"} << 0 << true;
        // The check asks the server: a release it has made ends the hold, though its event is late.
        QTest::newRow("released at 1.45 s, its event late")
            << Steps{down(0)} + unmarkedRepeat(660) + lateRelease(1450, 1600) << QStringList{"0 show", "1500 hide"} << 0 << true;
        QTest::newRow("Ctrl released at 1.45 s, its event late")
            << Steps{down(0)} + lateRelease(1450, 1600, keyCtrl) + Steps{up(1700, Qt::NoModifier)}
            << QStringList{"0 show", "1500 hide"} << 1 << true;
        // Where the server cannot be asked, every release is one and every check quits.
        QTest::newRow("brief press, no display") << Steps{down(0), up(200)} << QStringList{"0 show", "200 hide"} << 0 << false;
        QTest::newRow("held, no display") << Steps{down(0)} + repeat(660) << QStringList{"0 show", "1500 hide", "1500 quit"} << 0 << false;
    }

    void holdToQuit()
    {
        QFETCH(Steps, steps);
        QFETCH(QStringList, expected);
        QFETCH(int, delivered);
        QFETCH(bool, display);

        // The server's keys: the ones the first event's modifiers need, then as the steps change them.
        QSet<quint32> serverKeys;
        if (!steps.isEmpty() && steps.first().modifiers.testFlag(Qt::ControlModifier))
            serverKeys << keyCtrl;
        if (!steps.isEmpty() && steps.first().modifiers.testFlag(Qt::ShiftModifier))
            serverKeys << keyShift;
        const auto probe = [&]() -> std::optional<HeldKeys> {
            if (!display)
                return std::nullopt;
            HeldKeys held;
            for (quint32 code : std::as_const(serverKeys))
                held.keycodes.set(code);
            if (serverKeys.contains(keyCtrl))
                held.modifiers |= Qt::ControlModifier;
            if (serverKeys.contains(keyShift))
                held.modifiers |= Qt::ShiftModifier;
            return held;
        };

        VirtualScheduler scheduler;
        QuitGuard guard(scheduler, QuitKey{keyQ, Qt::ControlModifier}, probe);
        guard.install();
        QStringList log;
        const auto note = [&](const QString &what) {
            log << QStringLiteral("%1 %2").arg(std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now()).count()).arg(what);
        };
        connect(&guard, &QuitGuard::warningRequested, this, [&] { note("show"); });
        connect(&guard, &QuitGuard::warningDismissed, this, [&] { note("hide"); });
        connect(&guard, &QuitGuard::quitRequested, this, [&] { note("quit"); });

        Receiver window;
        for (const Step &step : steps) {
            scheduler.advance(std::chrono::milliseconds(step.atMs) - scheduler.now());
            if (step.atServer != AtServer::Unchanged && step.type == QEvent::KeyPress)
                serverKeys.insert(step.scanCode);
            if (step.atServer != AtServer::Unchanged && step.type == QEvent::KeyRelease)
                serverKeys.remove(step.scanCode);
            if (step.atServer == AtServer::Only)
                continue;
            QKeyEvent event(step.type, step.qtKey, step.modifiers, step.scanCode, 0, 0, QString(), step.autoRepeat);
            QCoreApplication::sendEvent(&window, &event);
            if (step.type == QEvent::ShortcutOverride && event.isAccepted())
                note("override taken");
        }
        scheduler.advance(4s - scheduler.now());
        QCOMPARE(log, expected);
        QCOMPARE(window.delivered, delivered);
    }

    void removedGuardLetsKeysPassAndNeverQuits()
    {
        VirtualScheduler scheduler;
        QuitGuard guard(scheduler, QuitKey{keyQ, Qt::ControlModifier}, [] { return std::nullopt; });
        int quits = 0;
        connect(&guard, &QuitGuard::quitRequested, this, [&] { ++quits; });
        guard.install();
        Receiver window;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, keyQ, 0, 0);
        QCoreApplication::sendEvent(&window, &press);
        QCOMPARE(window.delivered, 0);
        guard.remove();
        scheduler.advance(2s); // the pending check went with it
        QCOMPARE(quits, 0);
        QCoreApplication::sendEvent(&window, &press);
        QCOMPARE(window.delivered, 1);
    }

    void warningPanel_data()
    {
        QTest::addColumn<QString>("mainTitle");
        QTest::addColumn<bool>("mainVisible");
        QTest::addColumn<bool>("overMainWindow");
        QTest::newRow("on the main window") << "Kestrival" << true << true;
        QTest::newRow("main window hidden") << "Kestrival" << false << false;
        QTest::newRow("main window retitled") << "Kestrival 2" << true << false;
    }
    void warningPanel()
    {
        QFETCH(QString, mainTitle);
        QFETCH(bool, mainVisible);
        QFETCH(bool, overMainWindow);

        QWindow main;
        main.setTitle(mainTitle);
        main.setGeometry(101, 57, 770, 540);
        if (mainVisible) {
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
        }

        auto engine = test::makeEngine();
        QuitWarning warning(*engine);
        QVERIFY(!warning.window()); // made on first use
        warning.show();
        QQuickWindow *panel = warning.window();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->size(), QSize(320, 64));
        const Qt::WindowFlags flags = panel->flags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(flags.testFlag(Qt::WindowTransparentForInput));

        const QRect reference = overMainWindow ? main.frameGeometry() : QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(panel->geometry().center(), reference.center());

        auto *label = test::findByName(panel, QStringLiteral("quitWarningLabel"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Hold Ctrl+Q to quit"));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Hold Ctrl+Q to quit"));
        QCOMPARE(accessible->role(), QAccessible::AlertMessage);
        // Cut to its rounded shape: the corners are outside the window, its middle and edges inside.
        const QRegion shape = panel->mask();
        QVERIFY(!shape.contains(QPoint(0, 0)) && !shape.contains(QPoint(319, 63)));
        QVERIFY(shape.contains(QPoint(160, 32)) && shape.contains(QPoint(160, 1)) && shape.contains(QPoint(1, 32)));

        warning.hide();
        QVERIFY(!panel->isVisible());
        warning.show();
        QCOMPARE(warning.window(), panel); // kept, not made again
    }

    void warningPanelGeometry()
    {
        // Odd-sized references round down, as the other placements do.
        QCOMPARE(QuitWarning::frameOver(QRect(0, 0, 1441, 901)), QRect(560, 418, 320, 64));
        QCOMPARE(QuitWarning::frameOver(QRect(1920, 100, 770, 540)), QRect(2145, 338, 320, 64));
    }
};

QTEST_MAIN(TestQuitGuard)
#include "tst_quitguard.moc"
