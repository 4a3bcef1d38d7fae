/*
 * Tests the main window and the models behind it, running the app over fakes that test::AppRig
 * wires together: a preferences file, a virtual scheduler, a session, hot keys and state. Most
 * tests load Main.qml, advance the virtual scheduler by 1200 ms so the boot completes and the
 * panel replaces the splash, then check named QML items, window sizes, grabbed pixels or the
 * accessibility tree. BootedWindow packages that boot for the tests that need an active panel.
 * SizeRecorder records resizes during the splash hand-over, and dialogsFromTheRoot lists the
 * dialogs a screen reader reaches. The other tests call WindowPlacement, Preferences and the
 * hot-key path directly, using table-driven rows, and every test keeps its settings file in the
 * shared m_dir.
 */
#include "engine/core/virtualscheduler.h"
#include "engine/hotkeys/hotkeybindings.h"
#include "engine/state/attachstatus.h"
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "shell/app/windowplacement.h"
#include "shell/settings/settingsmodel.h"
#include "shell/panel/menubarmodel.h"
#include "shell/theme/glasstheme.h"
#include "support/apprig.h"
#include "support/apprig.h"
#include "support/viewtestsupport.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

using namespace kestrival;

namespace {
/// Notes the size of each resize of the window it filters.
class SizeRecorder : public QObject
{
public:
    // Sizes in the order the window received them; entries are only ever appended, and the test
    // reads them after removing the filter.
    QList<QSize> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            seen << static_cast<QResizeEvent *>(event)->size();
        // The base implementation returns false, so the resize still reaches the window; the
        // recorder only observes it.
        return QObject::eventFilter(watched, event);
    }
};

/// The main window over fakes, booted to the control panel (an SDK path is stored), shown and active.
struct BootedWindow
{
    // The SDK path is stored before boot() loads the app, so the first start-up already finds it
    // and goes on to the control panel.
    explicit BootedWindow(const QString &prefsFile, const QTemporaryDir &dir)
        : rig(prefsFile, test::pathsIn(dir))
    {
        rig.prefs.setSdkPath(QStringLiteral("/opt/flutter"));
    }
    bool boot()
    {
        // If the rig cannot load, window stays null and callers must not use it.
        if (!rig.load())
            return false;
        window = rig.window;
        // Activation matters because key clicks from tabTo and the tests go to the active window's
        // focus item.
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        // The scheduler is virtual, so this costs no wall time; 1200 ms is the same advance after
        // which splashHandsOverToThePanel finds boot()->booted() true.
        rig.scheduler.advance(std::chrono::milliseconds(1200));
        // The panel view is created after the splash is swapped out, so this polls with events
        // processed until the menu bar exists or the default timeout passes.
        return QTest::qWaitFor([this] { return test::findByName(window, QStringLiteral("menuBarView")) != nullptr; });
    }
    /// Tabs to the control named `name`; false when it is not reached.
    bool tabTo(const QString &name)
    {
        // The name is checked before each Tab, so a control that already has focus needs no key
        // press; the cap of 60 stops a focus chain that never reaches the name from looping
        // forever.
        for (int i = 0; i < 60; ++i) {
            if (window->activeFocusItem() && window->activeFocusItem()->objectName() == name)
                return true;
            QTest::keyClick(window, Qt::Key_Tab);
        }
        return false;
    }

    test::AppRig rig;
    QQuickWindow *window = nullptr;
};

/// The dialogs a screen reader meets walking the window from its root, by name.
QStringList dialogsFromTheRoot(QQuickWindow *window)
{
    QStringList names;
    // Matching names are kept in tree order and duplicates are not removed, so one sheet exposed
    // twice would show up as two entries.
    for (const test::AccessibleNode &node : test::accessibleTree(QAccessible::queryAccessibleInterface(window))) {
        if (node.role == QAccessible::Dialog)
            names << node.name;
    }
    return names;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Shared by every test as the folder for its preferences file and app paths; a test that needs
    // an empty file removes it first.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void mainWindowIsTitledAndLogWindowIsOne()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("p.ini")), test::pathsIn(m_dir));
        KestrivalApp &app = rig.app();
        auto engine = test::makeEngine();
        // The view is built straight from Main.qml with the app as a context property, without
        // rig.load(), so only the window's title and the log window are exercised.
        auto root = test::createView(*engine, QStringLiteral("Main.qml"), {{QStringLiteral("app"), QVariant::fromValue(&app)}});
        QVERIFY(root);
        auto *window = qobject_cast<QWindow *>(root.get());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Kestrival"));

        // Top-level windows are listed again on each call, because the log window is created on
        // demand.
        auto logWindows = [] {
            QList<QWindow *> found;
            for (QWindow *w : QGuiApplication::topLevelWindows())
                if (w->objectName() == QStringLiteral("logWindow"))
                    found.append(w);
            return found;
        };
        QVERIFY(logWindows().isEmpty()); // not opened at launch
        app.openLogWindow();
        // Polled because the log window appears after openLogWindow returns.
        QTRY_COMPARE(logWindows().size(), 1);
        QWindow *logs = logWindows().constFirst();
        QCOMPARE(logs->title(), QStringLiteral("Logs"));
        QCOMPARE(logs->size(), QSize(720, 480));
        QVERIFY(logs->isVisible());
        // Hiding and reopening must reuse the same window object and make it visible again, not
        // create a second one.
        logs->hide();
        app.openLogWindow();
        QCOMPARE(logWindows().size(), 1);
        QCOMPARE(logWindows().constFirst(), logs);
        QVERIFY(logs->isVisible());
    }

    void splashHandsOverToThePanel()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("boot.ini")), test::pathsIn(m_dir));
        Preferences &prefs = rig.prefs;
        VirtualScheduler &scheduler = rig.scheduler;
        prefs.setSdkPath(QStringLiteral("/opt/flutter"));
        int refreshes = 0;
        // Each refresh is counted and takes 200 virtual ms, so the scan finishes well inside the
        // 1200 ms advance below.
        rig.session.onRefresh = [&]() -> QCoro::Task<> {
            ++refreshes;
            co_await scheduler.sleep(std::chrono::milliseconds(200));
        };
        KestrivalApp &app = rig.app();
        auto qml = test::makeEngine();
        auto root = test::createView(*qml, QStringLiteral("Main.qml"), {{QStringLiteral("app"), QVariant::fromValue(&app)}});
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *splash = test::findByName(window, QStringLiteral("splashView"));
        QVERIFY(splash);
        QCOMPARE(splash->size(), QSizeF(400, 300));
        QCOMPARE(splash->property("phase").value<BootPhase>(), BootPhase::ScanningDevices);
        // The splash starts exactly one refresh at launch and still shows the scanning phase,
        // since no virtual time has passed yet.
        QCOMPARE(refreshes, 1);
        QVERIFY(!test::findByName(window, QStringLiteral("menuBarView")));

        // Every size the window takes during the hand-over.
        SizeRecorder sizes;
        // Installed before the advance so every resize of the hand-over is captured.
        window->installEventFilter(&sizes);
        scheduler.advance(std::chrono::milliseconds(1200));
        QVERIFY(app.boot()->booted());
        QTRY_VERIFY(test::findByName(window, QStringLiteral("menuBarView")));
        QTRY_VERIFY(!test::findByName(window, QStringLiteral("splashView"))); // gone after the fade
        // The panel's minimum is its frame's, decorations included.
        const QMargins m = window->frameMargins();
        // The frame margins are added because the required 770x540 covers the whole frame; when
        // the window has no decorations the margins are zero and the minimum itself must be
        // 770x540.
        QCOMPARE(window->minimumSize() + QSize(m.left() + m.right(), m.top() + m.bottom()), QSize(770, 540));
        // From the splash's size straight to the placed one: never the splash's place grown to the
        // panel's minimum first.
        window->removeEventFilter(&sizes);
        // Only the splash's 400x300 or the final placed size may appear; the message names any
        // other size, for example a splash grown in place to the panel's minimum.
        for (const QSize &seen : std::as_const(sizes.seen))
            QVERIFY2(seen == QSize(400, 300) || seen == window->size(),
                     qPrintable(QStringLiteral("%1x%2 on the way to %3x%4")
                                    .arg(seen.width()).arg(seen.height()).arg(window->width()).arg(window->height())));
        auto *statusText = test::findByName(window, QStringLiteral("statusText"));
        QVERIFY(statusText);
        QCOMPARE(statusText->property("text").toString(), QStringLiteral("Idle"));
        // The status text follows state with no waiting, so it is compared right after the change.
        app.state().setStatus(AttachStatus::connected());
        QCOMPARE(statusText->property("text").toString(), QStringLiteral("Connected"));

        // The stored appearance drives the main window's background at once.
        QCOMPARE(window->color(), QColor(0x32, 0x32, 0x32));
        prefs.setAppearanceMode(QStringLiteral("light"));
        QCOMPARE(window->color(), QColor(0xec, 0xec, 0xec));
        auto *symbol = test::findByName(window, QStringLiteral("appearanceSymbol"));
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("sun.max.fill"));
    }

    void splashStatesNoCountWhileTheFirstScanRuns()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("capped.ini")), test::pathsIn(m_dir));
        rig.prefs.setSdkPath(QStringLiteral("/opt/flutter"));
        // The first scan sleeps 60 virtual seconds before reporting two devices, so it is still
        // running when the start-up cap expires.
        rig.session.onRefresh = [&]() -> QCoro::Task<> {
            co_await rig.scheduler.sleep(std::chrono::seconds(60)); // a tool that hangs
            rig.state.setDevices({DeviceInfo{}, DeviceInfo{}});
        };
        KestrivalApp &app = rig.app();
        QVERIFY(rig.load());
        QQuickWindow *window = rig.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *devicesLine = test::findByName(window, QStringLiteral("devicesLine"));
        QVERIFY(devicesLine);
        auto part = [&](const char *name) { return test::findByName(devicesLine, QString::fromLatin1(name)); };

        // After the 15 s cap the boot is Ready although the scan has not finished, and the devices
        // line shows the running mark and label with no device count.
        rig.scheduler.advance(std::chrono::seconds(15)); // the start-up's cap
        QCOMPARE(app.boot()->phase(), BootPhase::Ready);
        QCOMPARE(part("label")->property("text").toString(), QStringLiteral("Scanning devices\u2026"));
        QCOMPARE(part("detail")->property("text").toString(), QStringLiteral("continues in the background"));
        QVERIFY(part("mark_running")->property("active").toBool());
        QVERIFY(!part("mark_done")->isVisible());
        // The hung tool answers at last, so the scan's task ends before the rig goes.
        rig.scheduler.advance(std::chrono::seconds(60));
    }

    // A sheet is one dialog named by its title, however late the screen reader came: before the
    // sheet was made, or once it was open.
    void aSheetIsOneDialogNamedByItsTitle_data()
    {
        // The two flags are crossed: each sheet is tested with the screen reader turned on before
        // the window exists and after the sheet is already open.
        QTest::addColumn<bool>("onboarding");
        QTest::addColumn<bool>("readerFirst");
        QTest::newRow("settings, reader first") << false << true;
        QTest::newRow("settings, reader later") << false << false;
        QTest::newRow("onboarding, reader first") << true << true;
        QTest::newRow("onboarding, reader later") << true << false;
    }
    void aSheetIsOneDialogNamedByItsTitle()
    {
        QFETCH(bool, onboarding);
        QFETCH(bool, readerFirst);
        // Accessibility is turned off first because an earlier row may have left it active, which
        // would make "reader later" rows behave like "reader first".
        QAccessible::setActive(false);
        if (readerFirst)
            test::enableAccessibility();
        BootedWindow main(m_dir.filePath(QStringLiteral("dialog.ini")), m_dir);
        QVERIFY(main.boot());
        KestrivalApp &app = main.rig.app();
        if (onboarding)
            app.boot()->setShowOnboarding(true);
        else
            app.panel()->setShowSettings(true);
        const QString sheetName = onboarding ? QStringLiteral("onboardingSheet") : QStringLiteral("settingsSheet");
        QObject *sheet = nullptr;
        // The double parentheses let the assignment sit inside the macro's condition, and the
        // macro retries until the sheet exists.
        QTRY_VERIFY((sheet = test::findByName<QObject>(main.window, sheetName)));
        QTRY_VERIFY(sheet->property("opened").toBool());
        if (!readerFirst)
            test::enableAccessibility();

        const QString title = onboarding ? QStringLiteral("Welcome to Kestrival") : QStringLiteral("Settings");
        // Exactly one entry is expected, so a sheet exposed as two dialogs, or one named other
        // than its title, fails here.
        QCOMPARE(dialogsFromTheRoot(main.window), QStringList{title});
        // The dialog holds the sheet's controls.
        QAccessibleInterface *dialog = nullptr;
        // The last dialog in tree order is kept; the check above has already shown that there is
        // only one.
        for (const test::AccessibleNode &node : test::accessibleTree(QAccessible::queryAccessibleInterface(main.window)))
            dialog = node.role == QAccessible::Dialog ? node.iface : dialog;
        QVERIFY(dialog);
        const QString control = onboarding ? QStringLiteral("Continue") : QStringLiteral("Done");
        bool holds = false;
        // Searching only the dialog's subtree proves the button belongs to the dialog and not to
        // another part of the tree.
        for (const test::AccessibleNode &node : test::accessibleTree(dialog))
            holds = holds || (node.role == QAccessible::Button && node.name == control);
        QVERIFY(holds);
    }

    // The settings sheet starts with the keyboard on its first control, with or without a Logs
    // window beside the main window; Escape gives it back to the pill.
    void settingsOpensOnItsFirstControl_data()
    {
        QTest::addColumn<bool>("logsOpen");
        QTest::newRow("alone") << false;
        QTest::newRow("beside the Logs window") << true;
    }
    void settingsOpensOnItsFirstControl()
    {
        QFETCH(bool, logsOpen);
        BootedWindow main(m_dir.filePath(QStringLiteral("focus.ini")), m_dir);
        QVERIFY(main.boot());
        KestrivalApp &app = main.rig.app();
        if (logsOpen) {
            // The Logs window is opened and exposed first, then the main window is activated again
            // so that Tab and Space go to it and not to the Logs window.
            app.openLogWindow();
            QWindow *logs = nullptr;
            QTRY_VERIFY((logs = test::findByName<QWindow>(main.window, QStringLiteral("logWindow"))));
            QVERIFY(QTest::qWaitForWindowExposed(logs));
            main.window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(main.window));
        }
        QVERIFY(main.tabTo(QStringLiteral("settingsPill")));
        QQuickItem *pill = main.window->activeFocusItem();
        // Space activates the focused pill, which opens the settings sheet.
        QTest::keyClick(main.window, Qt::Key_Space);
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = test::findByName<QObject>(main.window, QStringLiteral("settingsSheet"))));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem *focused = main.window->activeFocusItem();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), QStringLiteral("changeSdkButton"));
        // visualFocus being true means the focus was set by keyboard navigation and is drawn, not
        // only held.
        QVERIFY(focused->property("visualFocus").toBool());
        QTest::keyClick(main.window, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // After Escape, focus must return to the same pill item that opened the sheet.
        QCOMPARE(main.window->activeFocusItem(), pill);
    }

    // The panel's frame is a rounded rectangle of radius 20: at each corner the window's own
    // background shows outside the arc, the glass inside it and along the edges.
    void panelCornersAreRounded_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("dark") << QStringLiteral("dark");
        QTest::newRow("light") << QStringLiteral("light");
    }
    void panelCornersAreRounded()
    {
        QFETCH(QString, mode);
        BootedWindow main(m_dir.filePath(QStringLiteral("corners.ini")), m_dir);
        main.rig.prefs.setAppearanceMode(mode);
        QVERIFY(main.boot());
        // The grab is taken only after the splash is removed, so the pixels show the panel and not
        // the fading splash.
        QTRY_VERIFY(!test::findByName(main.window, QStringLiteral("splashView")));
        const QImage image = main.window->grabWindow();
        QVERIFY(!image.isNull());
        const QColor outside = main.window->color();
        // w and h are the last pixel indices, so w - 2 and w - 12 mirror 2 and 12 from the right
        // and bottom edges.
        const int w = image.width() - 1;
        const int h = image.height() - 1;
        // Per corner: a point outside the arc (2 px in from both edges) and one inside it (12 px in).
        const QList<QPair<QPoint, QPoint>> corners{{{2, 2}, {12, 12}},
                                                   {{w - 2, 2}, {w - 12, 12}},
                                                   {{2, h - 2}, {12, h - 12}},
                                                   {{w - 2, h - 2}, {w - 12, h - 12}}};
        // With radius 20 the arc's centre is at (20,20): the point (2,2) is about 25.5 px from it,
        // outside the arc, and (12,12) is about 11.3 px from it, inside.
        for (const auto &[out, in] : corners) {
            QCOMPARE(image.pixelColor(out), outside);
            QVERIFY2(image.pixelColor(in) != outside, qPrintable(QStringLiteral("%1,%2").arg(in.x()).arg(in.y())));
        }
        // Along an edge, away from the corners, the glass reaches the window's edge.
        QVERIFY(image.pixelColor(0, h / 2) != outside);
        // A point midway along the top edge must also be glass, not the window background.
        QVERIFY(image.pixelColor(w / 2, 0) != outside);
    }

    void placementFramesUseExactMidpoints()
    {
        // The odd width checks rounding: (1441-400)/2 = 520.5 becomes 520 and 25+(875-300)/2 =
        // 312.5 becomes 312, so half pixels are dropped; the main frame uses the full available
        // height at x = (1441-770)/2 = 335.
        const QRect available(0, 25, 1441, 875);
        QCOMPARE(WindowPlacement::splashFrame(available), QRect(520, 312, 400, 300));
        QCOMPARE(WindowPlacement::mainWindowFrame(available), QRect(335, 25, 770, 875));
        // On a screen starting at x 1920 the offset is added: 1920 + (1280-770)/2 = 2175.
        QCOMPARE(WindowPlacement::mainWindowFrame(QRect(1920, 0, 1280, 1024)), QRect(2175, 0, 770, 1024));
        // A decorated splash: its whole frame is centred.
        QCOMPARE(WindowPlacement::centredFrame(available, QSize(402, 325)), QRect(519, 300, 402, 325));
    }

    void placementLooksForTheVisibleMainWindow()
    {
        QWindow hidden;
        hidden.setTitle(QStringLiteral("Kestrival"));
        QWindow other;
        other.setTitle(QStringLiteral("Logs"));
        other.show();
        QWindow main;
        main.setTitle(QStringLiteral("Kestrival"));
        main.show();
        // The hidden window is skipped even though its title matches, and the visible "Logs"
        // window does not match.
        QCOMPARE(WindowPlacement::findMainWindow({&hidden, &other, &main}), &main);
        main.setTitle(QStringLiteral("Kestrival "));
        // The match is on the exact title, so a trailing space finds no window.
        QCOMPARE(WindowPlacement::findMainWindow({&hidden, &other, &main}), nullptr);
    }

    void storedSdkPathIsLoadedIntoState_data()
    {
        // A QVariant column separates "never stored" (invalid) from a stored empty string, which
        // must still load as a present value.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("absent") << QVariant() << std::optional<QString>();
        QTest::newRow("empty text counts") << QVariant(QString()) << std::optional<QString>(QString());
        QTest::newRow("path") << QVariant(QStringLiteral("/opt/flutter")) << std::optional<QString>(QStringLiteral("/opt/flutter"));
    }
    void storedSdkPathIsLoadedIntoState()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<QString>, expected);
        const QString file = m_dir.filePath(QStringLiteral("sdk.ini"));
        // Each row removes the file so that a value stored by an earlier row cannot leak into this
        // one.
        QFile::remove(file);
        test::AppRig rig(file, test::pathsIn(m_dir));
        if (stored.isValid())
            rig.prefs.setValue(Preferences::sdkPathKey, stored);
        QCOMPARE(rig.app().state().sdkPath(), expected);
    }

    void hotKeysThatCouldNotBeRegisteredShowAsNotAvailable_data()
    {
        QTest::addColumn<bool>("noDisplay");
        QTest::addColumn<QStringList>("heldElsewhere"); // "reload", "restart"
        QTest::addColumn<QString>("reason"); // the App Log line; none when registered

        QTest::newRow("registered") << false << QStringList{} << QString();
        QTest::newRow("no X11 display")
            << true << QStringList{}
            << "Global hot keys are not available: there is no X11 display to register them with";
        QTest::newRow("reload key held by another program")
            << false << QStringList{"reload"}
            << "Global hot keys are not available: another program holds Super+Shift+R";
        QTest::newRow("both held by another program")
            << false << QStringList{"reload", "restart"}
            << "Global hot keys are not available: another program holds Super+Shift+R and Ctrl+Super+Shift+R";
    }
    void hotKeysThatCouldNotBeRegisteredShowAsNotAvailable()
    {
        QFETCH(bool, noDisplay);
        QFETCH(QStringList, heldElsewhere);
        QFETCH(QString, reason);

        const QString file = m_dir.filePath(QStringLiteral("hotkeys.ini"));
        QFile::remove(file);
        test::AppRig rig(file, test::pathsIn(m_dir));
        // missing stands for having no X11 display, and heldElsewhere lists key combinations
        // another program already holds, taken from the same bindings the app uses.
        rig.hotkeys.missing = noDisplay;
        for (const QString &action : heldElsewhere)
            rig.hotkeys.heldElsewhere
                << hotkeyBinding(action == QLatin1String("reload") ? HotkeyAction::reload : HotkeyAction::restart).combination;
        MenuBarModel &panel = *rig.app().panel();
        SettingsModel &settings = *rig.app().settings();
        // Collects the two run-control hints, then the keys of each shortcut row; the expected
        // lists assume two rows, reload then restart.
        const auto shown = [&] {
            QStringList texts{panel.runControls()->reloadKeyHint(), panel.runControls()->restartKeyHint()};
            for (const ShortcutRow &row : settings.shortcuts())
                texts << row.keys;
            return texts;
        };
        const QStringList bound{"Super+Shift+R", "Ctrl+Super+Shift+R", "Super+Shift+R", "Ctrl+Super+Shift+R"};
        const QStringList unavailable{"Hot key not available", "Hot key not available",
                                      "Super+Shift+R (not available)", "Ctrl+Super+Shift+R (not available)"};

        // The first showing tries to register the keys and logs any failure.
        panel.appeared();
        panel.appeared(); // every showing tries again; the reason is logged once
        QCOMPARE(shown(), reason.isEmpty() ? bound : unavailable);
        // The log holds the reason exactly once despite two showings, and stays empty when
        // registration succeeded.
        QCOMPARE(rig.state.logs(), reason.isEmpty() ? QStringList() : QStringList{reason});

        // Once the keys are free again, the next showing registers them and says so everywhere.
        rig.hotkeys.missing = false;
        rig.hotkeys.heldElsewhere.clear();
        panel.appeared();
        QCOMPARE(shown(), bound);
        // Both bindings are now grabbed, which matches the two entries in the bound texts.
        QCOMPARE(rig.hotkeys.grabbed.size(), 2);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
