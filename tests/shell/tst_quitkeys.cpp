// The quit guard on a real X server (the test command runs this under Xvfb): Ctrl+Q typed through
// XTest into the focused main window, with the server's own auto-repeat, while a shortcut of the
// window claims the same keys. Time of the guard is virtual; key events are real.

#include "engine/core/virtualscheduler.h"
#include "shell/app/kestrivalappdelegate.h"
#include "support/fakesessioncontrol.h"
#include "support/viewtestsupport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScopeGuard>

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

} // namespace

// Xlib's macros (KeyPress, ...) would clash with the code above.
#include "support/xtesttypist.h"

using kestrival::testing::Typist;

class TestQuitKeys : public QObject
{
    Q_OBJECT

private:
    Typist m_typist;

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
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\n"
                          "Window {\n"
                          "    property int shortcutHits: 0\n"
                          "    title: \"Kestrival\"\n"
                          "    width: 400; height: 300; visible: true\n"
                          "    Shortcut { sequences: [StandardKey.Quit, \"Ctrl+Q\"]; onActivated: shortcutHits++ }\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QQuickWindow> main(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(main, qPrintable(component.errorString()));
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
};

QTEST_MAIN(TestQuitKeys)
#include "tst_quitkeys.moc"
