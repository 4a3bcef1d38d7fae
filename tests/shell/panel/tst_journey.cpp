// The main road of a user, on the real application under X: add a project with the folder chooser,
// see the devices the (fake) Flutter tool lists, select one, attach, hot reload, detach. Driven
// by mouse and key events on the window (Ctrl+Q typed through the X server); the engine runs the
// fake tools of tests/fakes as its SDK.

#include "support/viewtestsupport.h"
#include "engine/core/virtualscheduler.h"
#include "engine/state/appstate.h"
#include "fakes/faketools.h"
#include "platform/bookmark.h"
#include "platform/processlogstore.h"
#include "shell/app/composition.h"
#include "support/fakesessioncontrol.h"
#include "support/platformfakes.h"

#include <QAccessible>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

using namespace kestrival;
using kestrival::testing::FakeCall;
using kestrival::testing::FakeTools;

namespace {

const QByteArray devicesJson = R"json([
  {"name": "sdk gphone64 arm64", "id": "emulator-5554", "isSupported": true, "targetPlatform": "android-arm64",
   "emulator": true, "sdk": "Android 14 (API 34)"},
  {"name": "Linux", "id": "linux", "isSupported": true, "targetPlatform": "linux-x64", "emulator": false,
   "sdk": "Debian GNU/Linux 12 (bookworm) 6.1.0-13-amd64"}
])json";

// What the tool prints on attach, as it words it today.
const QByteArray attachOutput = "Waiting for a connection from Flutter on sdk gphone64 arm64...\n"
                                "Syncing files to device sdk gphone64 arm64...                    1,042ms\n"
                                "\n"
                                "Flutter run key commands.\n"
                                "r Hot reload. \xf0\x9f\x94\xa5\xf0\x9f\x94\xa5\xf0\x9f\x94\xa5\n"
                                "R Hot restart.\n"
                                "A Dart VM Service on sdk gphone64 arm64 is available at: "
                                "http://127.0.0.1:50300/Xl9vQ2t1ZkE=/\n";

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

/// Presses Tab until the keyboard focus is on `name` (or on an item inside it); false when it
/// never gets there.
bool tabTo(QQuickWindow *window, const QString &name)
{
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
            if (item->objectName() == name)
                return true;
        }
    }
    return false;
}

QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
    return node ? node->text(QAccessible::Name) : QString();
}

bool groupIsGone(pid_t group)
{
    return ::kill(-group, 0) != 0 && errno == ESRCH;
}

} // namespace

// Xlib's macros clash with Qt's names: after every Qt header.
#include "support/xtesttypist.h"

using kestrival::testing::Typist;

class TestJourney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addProjectAttachReloadDetach()
    {
        FakeTools fakes;
        fakes.respond("flutter", FakeTools::argsKey({"devices", "--machine"}), {.stdoutData = devicesJson});
        fakes.respond("flutter", "emulators", {.stdoutData = "No emulators available.\n"});
        fakes.respond("flutter", "attach",
                      {.stdoutData = attachOutput,
                       .keepRunning = true,
                       .onInput = {{"r", "Performing hot reload...\nReloaded 1 of 512 libraries in 342ms.\n"}}});

        QTemporaryDir home;
        EnginePaths paths = test::pathsIn(home);
        paths.homebrewRoot = paths.usrLocalRoot = home.filePath("none");
        paths.xcrun = home.filePath("none/xcrun");
        const QString projectPath = home.filePath("src/R&D app");
        QVERIFY(QDir().mkpath(projectPath + "/lib"));

        auto virtualTime = std::make_unique<VirtualScheduler>();
        VirtualScheduler &scheduler = *virtualTime;
        LocalBookmarkService bookmarks;
        FakeClipboard clipboard;
        FakeUrlOpener urlOpener;
        FakeFolderChooser chooser;
        QuickFolderChooser folderSheet(paths.home);
        XdgAutostart loginItem(home.filePath("autostart"), QStringLiteral("/usr/bin/kestrival"));
        test::FakeHotkeyBackend::Display display;
        int quits = 0;
        Composition composition(
            {.paths = paths,
             .preferencesFile = home.filePath("prefs.ini"),
             .scheduler = std::move(virtualTime),
             .systemAppearance = std::make_unique<SystemAppearance>(true, true),
             .services = PlatformServices{&clipboard, &urlOpener, &chooser, &folderSheet, &bookmarks,
                                          &ProcessLogStore::instance(), &loginItem},
             .hotkeyBackend = std::make_unique<test::FakeHotkeyBackend>(display),
             .quit = [&quits] { ++quits; }});
        composition.preferences().setSdkPath(FakeTools::sdkRoot());
        AppState &state = composition.state();
        QVERIFY(composition.load());
        KestrivalApp &app = composition.app();
        QQuickWindow *const window = composition.mainWindow();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));

        // The splash scans the devices with the real runner, then hands over to the panel.
        QTRY_COMPARE_WITH_TIMEOUT(state.devices().size(), 2, 10000);
        scheduler.advance(std::chrono::seconds(2));
        QTRY_VERIFY(app.boot()->booted());
        window->resize(770, 900);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = test::findByName(window, "menuBarView")));
        QTRY_VERIFY(!test::findByName(window, "splashView"));

        // Add the project with the mouse: the project menu, then "Add Project…".
        auto *menuTile = test::findByName(window, "projectMenu");
        QVERIFY(menuTile);
        QCOMPARE(accessibleName(menuTile), QStringLiteral("Projects"));
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(menuTile));
        auto *addItem = test::findByName(window, "addProjectItem");
        QVERIFY(addItem);
        QTRY_VERIFY(addItem->isVisible());
        chooser.answers = {QUrl::fromLocalFile(projectPath)};
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(addItem));
        QTRY_COMPARE(state.projects().size(), 1);
        QCOMPARE(chooser.acceptLabels, QStringList{"Add"});
        auto *title = test::findByName(window, "projectTitle");
        QTRY_COMPARE(title->property("text").toString(), QStringLiteral("R&D app"));

        // The devices the tool listed, the emulator running.
        auto *emulatorRow = test::findByName(window, "deviceRow_sdk gphone64 arm64");
        QVERIFY(emulatorRow && test::findByName(window, "deviceRow_Linux"));
        QCOMPARE(accessibleName(emulatorRow), QStringLiteral("sdk gphone64 arm64, Booted"));
        auto *attach = test::findByName(window, "attachButton");
        QVERIFY(attach);
        QCOMPARE(accessibleName(attach), QStringLiteral("Attach"));
        QVERIFY(!attach->isEnabled()); // no device selected yet

        // Select the device with the keyboard: Tab to its row, Space.
        QVERIFY(tabTo(window, "deviceRow_sdk gphone64 arm64"));
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(state.selectedDeviceID(), std::optional<QString>("emulator-5554"));
        QTRY_VERIFY(attach->isEnabled());
        QCOMPARE(attach->property("text").toString(), QStringLiteral("Attach"));

        // Attach with the keyboard: Tab to the button, Return.
        QVERIFY(tabTo(window, "attachButton"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(state.status(), AttachStatus::connected(), 10000);
        const FakeCall call = fakes.calls("flutter").constLast();
        QCOMPARE(call.arguments, (QStringList{"attach", "-d", "emulator-5554"}));
        QCOMPARE(call.cwd, QDir(projectPath).canonicalPath());
        auto *pill = test::findByName(window, "statusText");
        QTRY_COMPARE(pill->property("text").toString(), QStringLiteral("Connected"));
        auto *rowState = test::findByName(emulatorRow, "deviceState");
        QTRY_COMPARE(rowState->property("text").toString(), QStringLiteral("Connected"));
        QCOMPARE(attach->property("text").toString(), QStringLiteral("Detach"));
        QCOMPARE(accessibleName(emulatorRow), QStringLiteral("sdk gphone64 arm64, Connected"));

        // Hot Reload with the mouse: "r" reaches the tool, and the status comes back after 0.6 s.
        auto *reloadTile = test::findByName(window, "hotReloadTile");
        QTRY_VERIFY(reloadTile->isEnabled());
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(reloadTile));
        QCOMPARE(state.status(), AttachStatus::reloading());
        QTRY_COMPARE(fakes.calls("flutter").constLast().stdinData, QByteArray("r\n"));
        scheduler.advance(std::chrono::milliseconds(599));
        QCOMPARE(state.status(), AttachStatus::reloading());
        scheduler.advance(std::chrono::milliseconds(1));
        QCOMPARE(state.status(), AttachStatus::connected());
        QTRY_COMPARE(pill->property("text").toString(), QStringLiteral("Connected"));

        // Reload on save, switched on from the keyboard: a saved Dart file reloads the session.
        QVERIFY(tabTo(window, "autoReloadSwitch"));
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(state.autoReloadEnabled());
        QVERIFY(app.panel()->watcher());
        {
            QFile source(projectPath + "/lib/main.dart");
            QVERIFY(source.open(QIODevice::WriteOnly));
            source.write("void main() {}\n");
        }
        const int before = int(fakes.calls("flutter").constLast().stdinData.count('r'));
        QTRY_VERIFY_WITH_TIMEOUT((scheduler.advance(std::chrono::milliseconds(300)), QCoreApplication::processEvents(),
                                  fakes.calls("flutter").constLast().stdinData.count('r') > before),
                                 5000);
        scheduler.advance(std::chrono::milliseconds(600));
        QCOMPARE(state.status(), AttachStatus::connected());

        // Ctrl+Q typed on the keyboard, Ctrl let go first as many people do (and as a scripted
        // ctrl+q does): the notice shows and hides again, and Kestrival goes on with its session.
        {
            Typist typist;
            QVERIFY(typist.isOpen());
            typist.key(XK_Control_L, true);
            typist.key(XK_q, true);
            QuitWarning &notice = composition.delegate().quitWarning();
            QTRY_VERIFY(notice.window() && notice.window()->isVisible());
            typist.key(XK_Control_L, false);
            typist.key(XK_q, false);
            QTRY_VERIFY(!notice.window()->isVisible());
            scheduler.advance(std::chrono::milliseconds(2500));
            QCoreApplication::processEvents();
            QCOMPARE(quits, 0);
            QCOMPARE(state.status(), AttachStatus::connected());
        }

        // Detach with the mouse: the tool's whole process group ends.
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(attach));
        QCOMPARE(state.status(), AttachStatus::idle());
        QTRY_COMPARE(attach->property("text").toString(), QStringLiteral("Attach"));
        scheduler.advance(std::chrono::seconds(3)); // past the kill check
        QTRY_VERIFY_WITH_TIMEOUT(groupIsGone(pid_t(call.pid)), 5000);
    }
};

QTEST_MAIN(TestJourney)
#include "tst_journey.moc"
