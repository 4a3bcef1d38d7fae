/*
 * Checks the floating heads-up panel that HUDController owns. The first checks cover the static
 * placement rule frameFor, given a saved frame, two side-by-side screens, a usable area and the
 * panel size. The rest use the live panel that Rig builds: its window flags and visibility, the
 * status dot, and the two buttons that only a connected status enables and that pass clicks on to
 * the session. They also cover the capsule colour following SystemAppearance, dragging, and the
 * frame that Preferences keeps across hides and across new rigs on the same settings file. init
 * empties that file before every test function, so each one starts with no frame saved.
 */
#include "engine/state/appstate.h"
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/hud/hudcontroller.h"
#include "shell/hud/kestrivalhudpanel.h"
#include "shell/theme/statuscolors.h"
#include "support/settingsfile.h"
#include "support/fakesessioncontrol.h"
#include "support/viewtestsupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <limits>

using namespace kestrival;

// Lets std::optional<QRect> travel through QTest data columns and QFETCH; the empty optional is
// the case where no frame was ever saved.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

/// The heads-up panel over a fake session, its frame kept in `prefsFile`.
struct Rig
{
    // Members are built in declaration order, not in the order written here. The controller comes
    // after the state, session, preferences and appearance it is given, and the QML panel after
    // both the engine and the controller. Destruction runs in reverse, so the panel window goes
    // before the controller and the engine.
    explicit Rig(const QString &prefsFile)
        : prefs(prefsFile)
        , engine(test::makeEngine())
        , hud(state, session, prefs, system)
        , window(test::createHUDPanel(*engine, hud))
    {
    }

    AppState state;
    test::FakeSessionControl session;
    Preferences prefs;
    // Both flags are false; followsTheSystemAppearance expects the capsule to start in its light
    // colour from here.
    SystemAppearance system{false, false};
    std::unique_ptr<QQmlEngine> engine;
    HUDController hud;
    std::unique_ptr<QObject> window;
};

// Integer division rounds the leftover space down: with an available area at 0,0 of 1000 by 800
// and a 176 by 44 panel, x is 412 and y is 378.
QRect centredOnPrimary(const QSize &size)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    return QRect(available.x() + (available.width() - size.width()) / 2,
                 available.y() + (available.height() - size.height()) / 2, size.width(), size.height());
}

} // namespace

class TestHud : public QObject
{
    Q_OBJECT

private:
    test::SettingsFile m_settings;

private Q_SLOTS:
    void init() { m_settings.clear(); }

    // Each row pairs the frame read back from the preferences with the frame frameFor must return.
    // The screens used below put the first at x 0..999, y 0..799 and the second at x 1000..2919, y
    // 0..1079.
    void frameFor_data()
    {
        QTest::addColumn<std::optional<QRect>>("saved");
        QTest::addColumn<QRect>("placed");
        // Two screens side by side; the panel is centred in the first one's usable area.
        const QRect centred((1000 - 176) / 2, 30 + (770 - 44) / 2, 176, 44);
        // The usable area handed to frameFor is 1000 by 770 from y 30, so the centred frame is at
        // x (1000 - 176) / 2 = 412 and y 30 + (770 - 44) / 2 = 393.
        QTest::newRow("nothing saved: centred") << std::optional<QRect>() << centred;
        QTest::newRow("on the first screen") << std::optional(QRect(40, 600, 176, 44)) << QRect(40, 600, 176, 44);
        QTest::newRow("on the second screen") << std::optional(QRect(1500, 100, 176, 44)) << QRect(1500, 100, 176, 44);
        QTest::newRow("across both screens: kept") << std::optional(QRect(1900, 10, 176, 44)) << QRect(1900, 10, 176, 44);
        // Its bottom would be at 1060 + 44 = 1104, past the second screen's 1080 rows, so only y
        // moves, to 1080 - 44 = 1036; x stays.
        QTest::newRow("partly below the second: pulled up") << std::optional(QRect(1500, 1060, 176, 44)) << QRect(1500, 1036, 176, 44);
        // x -100 lies left of the first screen's edge at 0, so x moves to 0 and y stays.
        QTest::newRow("partly left of the first: pulled in") << std::optional(QRect(-100, 300, 176, 44)) << QRect(0, 300, 176, 44);
        // x 4000 is past the second screen's right edge at 2919, so the frame touches no screen
        // and falls back to the centred frame.
        QTest::newRow("where a third screen was: centred") << std::optional(QRect(4000, 300, 176, 44)) << centred;
        // y 900 is below the first screen's 800 rows, and x 100..275 is left of the second screen,
        // so no screen holds any part of it.
        QTest::newRow("below the first screen only: centred") << std::optional(QRect(100, 900, 176, 44)) << centred;
        // Only the saved top-left is taken; the size comes from the panel size argument, here 176
        // by 44.
        QTest::newRow("another size saved: the place counts") << std::optional(QRect(40, 600, 500, 300)) << QRect(40, 600, 176, 44);
        // A saved frame of zero size is not placed, even at a position that would otherwise fit.
        QTest::newRow("empty frame: centred") << std::optional(QRect(40, 600, 0, 0)) << centred;
        // Hand-edited settings: corners at the ends of the integer range. Built from corners, so that
        // the test itself adds nothing to them.
        constexpr int lowest = std::numeric_limits<int>::min();
        constexpr int highest = std::numeric_limits<int>::max();
        // lowest + 175 and lowest + 43 make a 176 by 44 frame whose corners stay inside the int
        // range.
        QTest::newRow("lowest corner: centred") << std::optional(QRect(QPoint(lowest, lowest), QPoint(lowest + 175, lowest + 43)))
                                                << centred;
        // A one-pixel frame at the very top of the int range, far from both screens.
        QTest::newRow("highest corner: centred") << std::optional(QRect(QPoint(highest, highest), QPoint(highest, highest)))
                                                 << centred;
        // Corners at both ends of the int range, so the width and height QRect computes from them
        // do not fit in an int; the result must still be the centred frame.
        QTest::newRow("spanning everything: centred")
            << std::optional(QRect(QPoint(lowest, lowest), QPoint(highest, highest))) << centred;
        QTest::newRow("high x, low y: centred") << std::optional(QRect(QPoint(highest - 10, lowest), QPoint(highest, lowest + 10)))
                                                << centred;
    }
    void frameFor()
    {
        QFETCH(std::optional<QRect>, saved);
        QFETCH(QRect, placed);
        const QList<QRect> screens{QRect(0, 0, 1000, 800), QRect(1000, 0, 1920, 1080)};
        // frameFor is static and gets every input as an argument, so no screen of the machine
        // running the test plays a part.
        QCOMPARE(HUDController::frameFor(saved, screens, QRect(0, 30, 1000, 770), QSize(176, 44)), placed);
    }

    void isAFloatingToolWindowShownOnlyWhenAsked()
    {
        Rig rig(m_settings.path());
        KestrivalHUDPanel *panel = rig.hud.panel();
        QVERIFY(panel);
        // The type bits are masked off here and checked on their own below, because Qt::Tool is a
        // window type held in the same flags value; the remaining bits must be exactly these
        // three.
        QCOMPARE(panel->flags() & ~Qt::WindowType_Mask,
                 (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus));
        QCOMPARE(panel->flags() & Qt::WindowType_Mask, Qt::Tool);
        // The panel starts at 176 by 44, the size the frameFor table works with.
        QCOMPARE(panel->size(), QSize(176, 44));
        QVERIFY(panel->title() != QStringLiteral("Kestrival")); // that title finds the main window
        QVERIFY(!panel->isVisible());
        QVERIFY(!rig.hud.isVisible());
        // The panel's content comes from QML, and the named view must exist inside it before any
        // show.
        QVERIFY(test::findByName(panel->contentItem(), QStringLiteral("floatingHUDView")));

        rig.hud.show();
        QVERIFY(panel->isVisible());
        QVERIFY(rig.hud.isVisible());
        QCOMPARE(panel->geometry(), centredOnPrimary(panel->size())); // first show, nothing saved
        rig.hud.hide();
        QVERIFY(!panel->isVisible());
        QVERIFY(!rig.hud.isVisible());
        QCOMPARE(rig.hud.panel(), panel); // hidden, not closed
    }

    void buttonsFollowTheStatus_data()
    {
        // Only the connected status enables reload and restart; every other status disables both,
        // including the error one that carries a message.
        QTest::addColumn<AttachStatus>("status");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("idle") << AttachStatus::idle() << false;
        QTest::newRow("booting") << AttachStatus::bootingSimulator() << false;
        QTest::newRow("waiting") << AttachStatus::waitingForDevice() << false;
        QTest::newRow("attaching") << AttachStatus::attaching() << false;
        QTest::newRow("connected") << AttachStatus::connected() << true;
        QTest::newRow("reloading") << AttachStatus::reloading() << false;
        QTest::newRow("restarting") << AttachStatus::restarting() << false;
        QTest::newRow("error") << AttachStatus::error(QStringLiteral("Flutter SDK not found")) << false;
    }
    void buttonsFollowTheStatus()
    {
        QFETCH(AttachStatus, status);
        QFETCH(bool, enabled);
        Rig rig(m_settings.path());
        KestrivalHUDPanel *panel = rig.hud.panel();
        rig.hud.show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        auto *dot = test::findByName(panel->contentItem(), QStringLiteral("hudStatusDot"));
        auto *reload = test::findByName(panel->contentItem(), QStringLiteral("hudReloadButton"));
        auto *restart = test::findByName(panel->contentItem(), QStringLiteral("hudRestartButton"));
        QVERIFY(dot && reload && restart);
        QCOMPARE(test::accessibleName(reload), QStringLiteral("Hot Reload"));
        QCOMPARE(test::accessibleName(restart), QStringLiteral("Hot Restart"));

        // From connected to the status under test, so that every row is a change.
        rig.state.setStatus(AttachStatus::connected());
        rig.state.setStatus(status);
        // The dot's colour and its accessible name both come from the status, through statusColor
        // and the status label.
        QCOMPARE(dot->property("color").value<QColor>(), statusColor(status));
        QCOMPARE(test::accessibleName(dot), status.label());
        QCOMPARE(reload->isEnabled(), enabled);
        QCOMPARE(restart->isEnabled(), enabled);

        // One click on reload and two on restart, so the counts below tell which button passed on
        // which call; clicks on disabled buttons must not reach the session at all.
        QTest::mouseClick(panel, Qt::LeftButton, {}, test::centreOf(reload));
        QTest::mouseClick(panel, Qt::LeftButton, {}, test::centreOf(restart));
        QTest::mouseClick(panel, Qt::LeftButton, {}, test::centreOf(restart));
        QCOMPARE(rig.session.calls.count(QStringLiteral("reload")), enabled ? 1 : 0);
        QCOMPARE(rig.session.calls.count(QStringLiteral("restart")), enabled ? 2 : 0);
        // Clicks must leave neither button with the keyboard focus, in keeping with the
        // WindowDoesNotAcceptFocus flag checked earlier.
        QVERIFY(!reload->hasActiveFocus() && !restart->hasActiveFocus());
    }

    void followsTheSystemAppearance()
    {
        Rig rig(m_settings.path());
        auto *capsule = test::findByName(rig.hud.panel()->contentItem(), QStringLiteral("hudCapsule"));
        QVERIFY(capsule);
        // The panel is read without being shown, since the colour binding follows setIsDark on its
        // own. Lightness is QColor's 0..255 scale, so the dark colour must be under 100 and the
        // light one over 200.
        const QColor light = capsule->property("color").value<QColor>();
        rig.system.setIsDark(true);
        const QColor dark = capsule->property("color").value<QColor>();
        QVERIFY(dark.lightness() < 100);
        QVERIFY(light.lightness() > 200);
    }

    // Without a window manager to hand the drag to, the panel follows the pointer itself.
    void draggedByItsBackground()
    {
        Rig rig(m_settings.path());
        KestrivalHUDPanel *panel = rig.hud.panel();
        rig.hud.show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const QPoint before = panel->position();
        const QPoint grip(12, 22); // left of the dot
        QTest::mousePress(panel, Qt::LeftButton, {}, grip);
        QTest::mouseMove(panel, grip + QPoint(50, 10));
        QTest::mouseRelease(panel, Qt::LeftButton, {}, grip);
        // QTRY waits for the move to land; the panel shifts by the pointer's 50, 10 offset from
        // the press.
        QTRY_COMPARE(panel->position(), before + QPoint(50, 10));
        // Ending the drag stores the new frame: the moved top-left with the panel's fixed size.
        QTRY_COMPARE(rig.prefs.hudFrame(), std::optional(QRect(before + QPoint(50, 10), QSize(176, 44))));
        // The grip is on the background, so the drag presses neither button.
        QCOMPARE(rig.session.calls.count(QStringLiteral("reload")) + rig.session.calls.count(QStringLiteral("restart")), 0);
    }

    void frameIsKeptAcrossShowsAndLaunches()
    {
        // This is the full screen geometry, not the available area; the saved frame is checked at
        // 30, 40 from its corner.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint left = screen.topLeft() + QPoint(30, 40);
        {
            Rig rig(m_settings.path());
            rig.hud.show();
            rig.hud.panel()->setPosition(left); // as a drag leaves it
            QTRY_COMPARE(rig.prefs.hudFrame(), std::optional(QRect(left, QSize(176, 44))));
            rig.hud.hide();
            rig.hud.show();
            // Hiding and showing again keep the moved position rather than centring.
            QCOMPARE(rig.hud.panel()->position(), left);
        }
        {
            // A new rig on the same settings file stands for a relaunch; the panel takes the saved
            // position even before it is shown.
            Rig relaunched(m_settings.path());
            QCOMPARE(relaunched.hud.panel()->position(), left);
            relaunched.hud.show();
            QCOMPARE(relaunched.hud.panel()->position(), left);
            // The screen it was on is gone while the panel is hidden: the next show centres it.
            relaunched.hud.hide();
            // 500 pixels past the right edge of the primary screen's geometry, set while the panel
            // is hidden so that the next show places it afresh.
            relaunched.prefs.setHudFrame(QRect(screen.right() + 500, screen.top(), 176, 44));
            relaunched.hud.show();
            QCOMPARE(relaunched.hud.panel()->geometry(), centredOnPrimary(QSize(176, 44)));
        }
        {
            // Whatever the previous rig left stored, a further launch shows the panel centred too.
            Rig relaunched(m_settings.path());
            relaunched.hud.show();
            QCOMPARE(relaunched.hud.panel()->geometry(), centredOnPrimary(QSize(176, 44)));
        }
    }
};

// QTEST_MAIN builds the GUI application first, which primaryScreen and the panel windows need.
QTEST_MAIN(TestHud)
#include "tst_hud.moc"
