// Global hot keys on a real X server (the test command runs this under Xvfb), with key presses made
// through the XTest extension, as if typed while another application is in front.
#include "engine/hotkeys/hotkeybindings.h"
#include "engine/hotkeys/hotkeymanager.h"
#include "platform/x11hotkeybackend.h"

#include <QTest>

#include <memory>

#include "support/xtesttypist.h"

using namespace kestrival;
using kestrival::testing::Typist;

namespace {

const QList<KeySym> reloadKeys{XK_Super_L, XK_Shift_L};
const QList<KeySym> restartKeys{XK_Control_L, XK_Super_L, XK_Shift_L};

QProcessEnvironment displayOnly()
{
    // Only the display: the developer's own session variables must not decide what is tested here.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    return environment;
}

struct Counts
{
    int reload = 0;
    int restart = 0;
};

std::unique_ptr<HotkeyManager> makeManager(Counts &counts)
{
    return std::make_unique<HotkeyManager>([&counts] { ++counts.reload; }, [&counts] { ++counts.restart; },
                                           std::make_unique<X11HotkeyBackend>(displayOnly()));
}

} // namespace

class TestX11Hotkeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (the test command provides one)");
        QVERIFY(m_typist.isOpen());
        QVERIFY(m_typist.keycode(XK_Super_L) != 0);
    }

    void pressesCallOnce_data()
    {
        QTest::addColumn<QList<KeySym>>("modifiers");
        QTest::addColumn<KeySym>("letter");
        QTest::addColumn<KeySym>("lock");
        QTest::addColumn<int>("reloads");
        QTest::addColumn<int>("restarts");

        const KeySym noLock = NoSymbol;
        QTest::newRow("Super+Shift+R") << reloadKeys << KeySym(XK_r) << noLock << 1 << 0;
        QTest::newRow("Ctrl+Super+Shift+R") << restartKeys << KeySym(XK_r) << noLock << 0 << 1;
        QTest::newRow("with Num Lock on") << reloadKeys << KeySym(XK_r) << KeySym(XK_Num_Lock) << 1 << 0;
        QTest::newRow("with Caps Lock on") << restartKeys << KeySym(XK_r) << KeySym(XK_Caps_Lock) << 0 << 1;
        QTest::newRow("Super+R") << QList<KeySym>{XK_Super_L} << KeySym(XK_r) << noLock << 0 << 0;
        QTest::newRow("Alt+Super+Shift+R") << QList<KeySym>{XK_Alt_L, XK_Super_L, XK_Shift_L} << KeySym(XK_r)
                                           << noLock << 0 << 0;
        QTest::newRow("Super+Shift+T") << reloadKeys << KeySym(XK_t) << noLock << 0 << 0;
    }

    void pressesCallOnce()
    {
        QFETCH(QList<KeySym>, modifiers);
        QFETCH(KeySym, letter);
        QFETCH(KeySym, lock);
        QFETCH(int, reloads);
        QFETCH(int, restarts);

        Counts counts;
        auto manager = makeManager(counts);
        manager->registerKeys();
        QVERIFY(manager->isRegistered());

        if (lock != NoSymbol) {
            m_typist.key(lock, true);
            m_typist.key(lock, false);
            QVERIFY(m_typist.lockedModifiers() != 0);
        }
        const auto unlock = qScopeGuard([&] {
            if (lock != NoSymbol) {
                m_typist.key(lock, true);
                m_typist.key(lock, false);
            }
        });

        m_typist.type(modifiers, letter);
        // A restart press after it: once that arrived, anything the first press caused has too.
        m_typist.type(restartKeys);
        QTRY_COMPARE(counts.restart, restarts + 1);
        QCOMPARE(counts.reload, reloads);
    }

    void heldKeyCallsOnce()
    {
        Counts counts;
        auto manager = makeManager(counts);
        manager->registerKeys();
        QVERIFY(manager->isRegistered());

        unsigned delay = 0, interval = 0;
        m_typist.repeatRate(&delay, &interval);
        m_typist.setRepeat(20, 10);
        const auto restoreRate = qScopeGuard([&] { m_typist.setRepeat(delay, interval); });

        for (KeySym sym : reloadKeys)
            m_typist.key(sym, true);
        m_typist.key(XK_r, true);
        QTest::qWait(250); // long enough for a dozen repeats
        m_typist.key(XK_r, false);
        for (KeySym sym : reloadKeys)
            m_typist.key(sym, false);

        m_typist.type(restartKeys);
        QTRY_COMPARE(counts.restart, 1);
        QCOMPARE(counts.reload, 1);
    }

    void combinationTakenByAnotherProgram()
    {
        Typist other;
        QVERIFY(other.grab(restartKeys));
        const auto release = qScopeGuard([&] { other.ungrab(restartKeys); });

        Counts counts;
        auto manager = makeManager(counts);
        manager->registerKeys();
        QVERIFY(!manager->isRegistered());
        // The free combination was let go again: another program can take it.
        QVERIFY(other.grab(reloadKeys));
        other.ungrab(reloadKeys);
        m_typist.type(reloadKeys);

        // Once the other program lets go, registering again works, and only the new press counts.
        other.ungrab(restartKeys);
        manager->registerKeys();
        QVERIFY(manager->isRegistered());
        m_typist.type(reloadKeys);
        QTRY_COMPARE(counts.reload, 1);
        m_typist.type(restartKeys);
        QTRY_COMPARE(counts.restart, 1);
        QCOMPARE(counts.reload, 1);
    }

    void unregisterThenRegister()
    {
        Counts counts;
        auto manager = makeManager(counts);
        manager->registerKeys();
        QVERIFY(manager->isRegistered());
        manager->unregister();
        QVERIFY(!manager->isRegistered());
        {
            Typist other; // both combinations are free again
            QVERIFY(other.grab(reloadKeys));
            QVERIFY(other.grab(restartKeys));
        }
        m_typist.type(reloadKeys);

        manager->registerKeys();
        QVERIFY(manager->isRegistered());
        m_typist.type(reloadKeys);
        m_typist.type(restartKeys);
        QTRY_COMPARE(counts.restart, 1);
        QCOMPARE(counts.reload, 1);

        manager.reset(); // releasing the manager releases the keys
        Typist other;
        QVERIFY(other.grab(reloadKeys));
    }

    void actionMayDropTheManager()
    {
        std::unique_ptr<HotkeyManager> manager;
        int reloads = 0;
        manager = std::make_unique<HotkeyManager>(
            [&] {
                ++reloads;
                manager.reset();
            },
            [] {}, std::make_unique<X11HotkeyBackend>(displayOnly()));
        manager->registerKeys();
        QVERIFY(manager->isRegistered());
        m_typist.type(reloadKeys);
        QTRY_VERIFY(!manager);
        QCOMPARE(reloads, 1);
        Typist other;
        QVERIFY(other.grab(reloadKeys));
    }

    // A press that reached the connection during a round trip sits in the client's queue with the
    // socket quiet; it must still be delivered.
    void pressReadDuringARoundTripIsDelivered()
    {
        X11HotkeyBackend backend(displayOnly());
        int presses = 0;
        QVERIFY(backend.installHandler([&](const HotkeyCombination &) { ++presses; }));
        QVERIFY(backend.grab(hotkeyBinding(HotkeyAction::reload).combination));
        QCoreApplication::processEvents();

        m_typist.type(reloadKeys); // synchronous: the server has sent the press when this returns
        QVERIFY(backend.grab(hotkeyBinding(HotkeyAction::restart).combination));
        QTRY_COMPARE(presses, 1);
        backend.removeHandler();
    }

private:
    Typist m_typist;
};

QTEST_GUILESS_MAIN(TestX11Hotkeys)
#include "tst_x11hotkeys.moc"
