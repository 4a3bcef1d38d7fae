// Renders Kestrival's windows on the running X server (Xvfb in scripts/screenshots.sh) and saves
// them as PNG files, to compare against the sizes and colours they are meant to have. Runs the
// real application objects and QML on a throwaway HOME; never part of the test suite.

#include "engine/core/enginepaths.h"
#include "engine/core/enginelogging.h"
#include "platform/logging.h"
#include "platform/preferences.h"
#include "platform/processlogstore.h"
#include "platform/gui/systemappearance.h"
#include "engine/projects/projectstore.h"
#include "shell/panel/menubarmodel.h"
#include "shell/app/composition.h"
#include "support/fakesessioncontrol.h"
#include "shell/hud/hudcontroller.h"
#include "shell/hud/kestrivalhudpanel.h"
#include "shell/settings/settingsmodel.h"
#include "platform/autostart.h"
#include "platform/bookmark.h"
#include "platform/gui/quickfolderchooser.h"
#include "engine/session/sessioncontrol.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQmlComponent>
#include <QQuickView>
#include <QQuickWindow>

#include <cstdio>
#include <functional>

namespace {

/// Runs the event loop until `done` holds, at most `ms`.
bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    // The condition is checked before any events run, so one that already holds returns true at
    // once.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        // Events run in slices of at most 20 ms, so `done` is checked again at least that often.
        // With the default 5000 ms, the loop gives up once more than 5000 ms have passed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for a fixed time whatever happens, so animations and bindings finish before
// a grab. Callers choose the time against an animation's length.
void settle(int ms = 400)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A null grab or a failed write reports on stderr and returns false, which main adds to its
// failure count. A success prints the path and pixel size on stdout.
bool save(QQuickWindow *window, const QString &dir, const QString &name)
{
    const QImage image = window->grabWindow();
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(file), image.width(), image.height());
    return true;
}

// Returns the first top-level window with this object name, or null if none has it or it is not a
// QQuickWindow.
QQuickWindow *windowNamed(const QString &name)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == name)
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

// Depth-first search, first match wins. A window's content item, an item's visual children and its
// QObject children are all searched, so an object reachable through the visual tree or the object
// tree is found.
QObject *findObject(QObject *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    if (auto *window = qobject_cast<QQuickWindow *>(root)) {
        if (QObject *found = findObject(window->contentItem(), name))
            return found;
    }
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = findObject(child, name))
                return found;
        }
    }
    for (QObject *child : root->children()) {
        if (QObject *found = findObject(child, name))
            return found;
    }
    return nullptr;
}

/// Opens Kestrival's own folder chooser over `window`, with the keyboard on its list, saves the
/// picture and cancels it.
bool saveFolderChooser(kestrival::QuickFolderChooser &chooser, QQuickWindow *window, const QString &dir,
                       const QString &name)
{
    // The chooser's task is started, and its result goes to an empty continuation; cancel() below
    // ends it.
    QCoro::connect(chooser.chooseFolder(QStringLiteral("Choose the Flutter SDK folder")), &chooser,
                   [](const std::optional<QUrl> &) {});
    QObject *sheet = findObject(window, QStringLiteral("folderChooserSheet"));
    // A sheet that is missing or never opens counts as a failure. The chooser is cancelled even
    // so, so it does not stay open over later pictures.
    if (!sheet || !waitFor([&] { return sheet->property("opened").toBool(); })) {
        std::fprintf(stderr, "the folder chooser did not open\n");
        chooser.cancel();
        return false;
    }
    // Tab focus and index 0 put the keyboard on the first row, so its highlight shows in the
    // picture.
    if (auto *list = qobject_cast<QQuickItem *>(findObject(window, QStringLiteral("folderList")))) {
        list->forceActiveFocus(Qt::TabFocusReason);
        list->setProperty("currentIndex", 0);
    }
    settle();
    const bool saved = save(window, dir, name);
    // Cancelled, then given 300 ms, so the sheet has closed before the next screenshot.
    chooser.cancel();
    settle(300);
    return saved;
}

// Sample output fed to the log views, with a long line and non-ASCII text, read with fromUtf8.
// There are eleven entries; the two adjacent literals join into one.
const char *const sessionLines[] = {
    "Connected to the VM Service.",
    "Syncing files to device sdk gphone64 arm64...",
    "Flutter run key commands.",
    "r Hot reload. 🔥🔥🔥",
    "R Hot restart.",
    "A Dart VM Service on sdk gphone64 arm64 is available at: http://127.0.0.1:50300/Xl9vQ2t1ZkE=/",
    "The Flutter DevTools debugger and profiler on sdk gphone64 arm64 is available at: "
    "http://127.0.0.1:9100?uri=http://127.0.0.1:50300/Xl9vQ2t1ZkE=/",
    "Performing hot reload...",
    "Reloaded 1 of 512 libraries in 342ms (compile: 48 ms, reload: 157 ms, reassemble: 101 ms).",
    "Performing hot restart...",
    "Restarted application in 1,237ms.",
};

// The settings sheet over a window of the control panel's size, as the panel presents it.
const QByteArray settingsHostQml = R"(
import QtQuick
import Kestrival
Window {
    id: host
    width: 770
    height: 540
    visible: true
    required property SettingsModel settings
    property bool dark: true
    color: Glass.palette(dark).material
    GlassBackground { anchors.fill: parent; theme: Glass.palette(host.dark) }
    required property QuickFolderChooser chooser
    SettingsSheet { objectName: "sheet"; model: settings; theme: Glass.palette(dark); reduceMotion: true }
    FolderChooserSheet { id: folderSheet; chooser: host.chooser; dark: host.dark }
    Connections {
        target: host.chooser
        function onOpenChanged() { if (host.chooser.open) folderSheet.open(); else folderSheet.close() }
    }
}
)";

/// A session that does nothing: the heads-up panel's buttons only need somewhere to go.
class IdleSession : public kestrival::SessionControl
{
public:
    // Each coroutine finishes at once, and bootIfNeeded reports success, so the panel's buttons
    // get an answer and nothing happens.
    QCoro::Task<> refreshDevices() override { co_return; }
    QCoro::Task<bool> bootIfNeeded(kestrival::DeviceInfo, kestrival::CancelToken) override { co_return true; }
    QCoro::Task<> attach(kestrival::ProjectInfo, kestrival::DeviceInfo) override { co_return; }
    void hotReload() override {}
    void hotRestart() override {}
    void stop() override {}
    void shutdown() override {}
};

} // namespace

// Returns 1 at once if the composition fails to load, the main window or boot never arrives, or
// the heads-up panel fails to load. Otherwise it returns 1 only if some picture failed.
int main(int argc, char *argv[])
{
    // Installed before the application exists, so messages from the very start are recorded for
    // the Logs window.
    kestrival::ProcessLogStore::install();
    QGuiApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Kestrival"));
    application.setApplicationName(QStringLiteral("Kestrival"));
    // The first argument names the output folder, else "screenshots" under the working directory;
    // mkpath creates it if needed.
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(outDir);

    // All folders made below go under paths.home, which the environment supplies.
    const kestrival::EnginePaths paths = kestrival::EnginePaths::fromEnvironment();
    kestrival::test::FakeSessionControl session;
    // The system in dark mode.
    kestrival::Composition composition({.paths = paths,
                                        .systemAppearance = std::make_unique<kestrival::SystemAppearance>(true, false),
                                        .session = &session});
    // References into objects the composition owns; they stay valid while `composition` lives,
    // which is to the end of main.
    kestrival::Preferences &preferences = composition.preferences();
    kestrival::Scheduler &scheduler = composition.scheduler();
    kestrival::SystemAppearance &system = composition.systemAppearance();
    kestrival::AppState &state = composition.state();
    kestrival::ProjectStore &projectStore = composition.projectStore();
    QQmlApplicationEngine &engine = composition.engine();
    // A known SDK so the splash runs its device scan.
    preferences.setSdkPath(paths.home + QStringLiteral("/flutter"));
    // Each project folder gets a lib subfolder before it is added; one name holds a space and an
    // ampersand, which then show in the pictures.
    QDir().mkpath(paths.home + QStringLiteral("/src/shop_app/lib"));
    QDir().mkpath(paths.home + QStringLiteral("/src/weather & news/lib"));
    projectStore.add(paths.home + QStringLiteral("/src/weather & news"));
    projectStore.add(paths.home + QStringLiteral("/src/shop_app"));
    projectStore.updateSelected(QStringLiteral("staging"), QStringLiteral("lib/main_staging.dart"));
    // The scan waits 700 ms on the scheduler first, so the splash can be caught while scanning,
    // then sets five devices and selects the emulator.
    session.onRefresh = [&]() -> QCoro::Task<> {
        co_await scheduler.sleep(std::chrono::milliseconds(700));
        using kestrival::DeviceKind;
        state.setDevices({
            {QStringLiteral("emulator-5554"), QStringLiteral("sdk gphone64 arm64"), DeviceKind::androidEmulator, true,
             std::nullopt, true},
            {QStringLiteral("linux"), QStringLiteral("Linux"), DeviceKind::other, true, std::nullopt, true},
            {QStringLiteral("Pixel_7_API_34"), QStringLiteral("Pixel 7 API 34"), DeviceKind::androidEmulator, false,
             QStringLiteral("Pixel_7_API_34"), true},
            {QStringLiteral("Pixel_Tablet_API_34"), QStringLiteral("Pixel Tablet API 34"), DeviceKind::androidEmulator,
             false, QStringLiteral("Pixel_Tablet_API_34"), true},
            {QStringLiteral("00008110-001A2B3C4D5E"), QStringLiteral("Kim\u2019s phone with a rather long device name"),
             DeviceKind::realDevice, false, std::nullopt, true},
        });
        state.setSelectedDeviceID(QStringLiteral("emulator-5554"));
    };
    // Nothing has been drawn yet, so a failed load ends the run with no pictures.
    if (!composition.load())
        return 1;
    kestrival::KestrivalApp &app = composition.app();
    QQuickWindow *const mainWindow = composition.mainWindow();
    int failures = 0;

    // The splash while the scan runs, then at ready.
    auto *boot = app.boot();
    if (!waitFor([&] { return mainWindow->isExposed(); })) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }
    settle(300);
    // !save is 1 on a failure, so each failed picture adds one.
    failures += !save(mainWindow, outDir, QStringLiteral("splash-scanning"));
    // If Ready never comes, one failure is counted with no picture, and the run goes on.
    if (waitFor([&] { return boot->phase() == kestrival::BootPhase::Ready; })) {
        settle(270); // past the lines' 0.25 s ease, before the 0.3 s hold ends
        failures += !save(mainWindow, outDir, QStringLiteral("splash-ready"));
    } else {
        ++failures;
    }

    // The control panel, dark (the system's scheme), then light (the stored choice).
    if (!waitFor([&] { return boot->booted(); })) {
        std::fprintf(stderr, "the boot did not finish\n");
        return 1;
    }
    // Collapsed, expanded, launching and connected, in each appearance.
    auto *devices = app.panel()->devices();
    // Each pass starts idle and collapsed, so the dark and light pictures show the same states.
    for (const QString &mode : {QStringLiteral("dark"), QStringLiteral("light")}) {
        preferences.setAppearanceMode(mode);
        state.setStatus(kestrival::AttachStatus::idle());
        settle(500);
        failures += !save(mainWindow, outDir, QStringLiteral("panel-%1-collapsed").arg(mode));
        // Expanded for one picture, then collapsed again before the launch states.
        devices->toggleExpanded();
        settle(500);
        failures += !save(mainWindow, outDir, QStringLiteral("panel-%1-expanded").arg(mode));
        devices->toggleExpanded();
        state.setStatus(kestrival::AttachStatus::attaching());
        // 0.65 puts the bar part-way along in the launching pictures.
        state.setLaunchProgress(0.65);
        state.setLaunchProgressLabel(QStringLiteral("Build finished \u2014 installing\u2026"));
        // Half-way through the footer's 0.3 s opening, then once it is open.
        settle(150);
        failures += !save(mainWindow, outDir, QStringLiteral("panel-%1-launch-opening").arg(mode));
        settle(700);
        failures += !save(mainWindow, outDir, QStringLiteral("panel-%1-launching").arg(mode));
        state.setStatus(kestrival::AttachStatus::connected());
        // nullopt clears the progress, so the connected picture shows no bar.
        state.setLaunchProgress(std::nullopt);
        state.setDevToolsURL(QUrl(QStringLiteral("http://127.0.0.1:9100?uri=http://127.0.0.1:50300/Xl9vQ2t1ZkE=/")));
        // The session's lines fill the log for the connected picture.
        for (const char *line : sessionLines)
            state.appendLog(QString::fromUtf8(line));
        // The keyboard's place: a device row reached with Tab.
        if (auto *row = qobject_cast<QQuickItem *>(findObject(mainWindow, QStringLiteral("deviceRow_Linux"))))
            row->forceActiveFocus(Qt::TabFocusReason);
        settle(700);
        failures += !save(mainWindow, outDir, QStringLiteral("panel-%1-connected").arg(mode));
        // Logs and the DevTools address are cleared, so the light pass starts from the same state
        // as the dark one.
        state.setLogs({});
        state.setDevToolsURL(std::nullopt);
    }
    // The appearance menu open from the keyboard, on the stored mode, in each palette.
    auto saveAppearanceMenu = [&](const QString &name) {
        // Both objects must exist and openMenu must be invokable, else this counts as one failure
        // with no picture.
        QObject *menu = findObject(mainWindow, QStringLiteral("appearanceMenu"));
        QObject *popup = findObject(mainWindow, QStringLiteral("appearanceMenuPopup"));
        // The true argument opens the menu as from the keyboard, the case this picture shows.
        if (!menu || !popup || !QMetaObject::invokeMethod(menu, "openMenu", Q_ARG(QVariant, true))
            || !waitFor([&] { return popup->property("opened").toBool(); })) {
            std::fprintf(stderr, "the appearance menu did not open\n");
            return false;
        }
        settle();
        const bool saved = save(mainWindow, outDir, name);
        // The popup is closed and given 300 ms, so the next picture starts without it.
        QMetaObject::invokeMethod(popup, "close");
        settle(300);
        return saved;
    };
    // The stored mode is set before each opening, so the menu opens on that mode in that palette.
    preferences.setAppearanceMode(QStringLiteral("dark"));
    settle();
    failures += !saveAppearanceMenu(QStringLiteral("appearance-menu-dark"));
    preferences.setAppearanceMode(QStringLiteral("light"));
    settle();
    failures += !saveAppearanceMenu(QStringLiteral("appearance-menu-light"));
    state.setStatus(kestrival::AttachStatus::error(
        QStringLiteral("Target file \"lib/main_dev.dart\" not found. Check the target in the project card.")));
    app.panel()->runControls()->setHotkeysAvailable(false); // as when another program holds them
    settle();
    failures += !save(mainWindow, outDir, QStringLiteral("panel-light-error"));
    // Restored after the error picture, so later pictures show the hot keys as available.
    app.panel()->runControls()->setHotkeysAvailable(true);
    state.setStatus(kestrival::AttachStatus::idle());

    // The project menu with several projects under one long folder: their paths are cut in the
    // middle, so their ends (what tells them apart) show.
    const QString clientWork =
        paths.home + QStringLiteral("/work/clients/northwind-traders/mobile-apps/flutter-projects-2024");
    // Three projects under one long folder, so the menu has to shorten paths that share a start.
    for (const char *name : {"loyalty_app", "loyalty_app_admin", "driver_companion"}) {
        QDir().mkpath(clientWork + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/lib"));
        projectStore.add(clientWork + QLatin1Char('/') + QLatin1String(name));
    }
    for (const QString &mode : {QStringLiteral("light"), QStringLiteral("dark")}) {
        preferences.setAppearanceMode(mode);
        // The menu is made at its first opening.
        QObject *tile = findObject(mainWindow, QStringLiteral("projectMenu"));
        QObject *popup = nullptr;
        // The popup is looked up only after openMenu, since it is made at the first opening. On
        // failure, continue moves to the next mode.
        if (!tile || !QMetaObject::invokeMethod(tile, "openMenu", Q_ARG(QVariant, false))
            || !(popup = findObject(mainWindow, QStringLiteral("projectMenuPopup")))
            || !waitFor([&] { return popup->property("opened").toBool(); })) {
            std::fprintf(stderr, "the project menu did not open\n");
            ++failures;
            continue;
        }
        settle();
        failures += !save(mainWindow, outDir, QStringLiteral("project-menu-%1").arg(mode));
        QMetaObject::invokeMethod(popup, "close");
        settle(300);
    }
    // Back to "system", so the following windows follow system.setIsDark.
    preferences.setAppearanceMode(QStringLiteral("system"));

    // The onboarding sheet over the main window, in the system's dark scheme, then light.
    boot->setShowOnboarding(true);
    QObject *sheet = findObject(mainWindow, QStringLiteral("onboardingSheet"));
    if (!sheet || !waitFor([&] { return sheet->property("opened").toBool(); })) {
        std::fprintf(stderr, "the onboarding sheet did not open\n");
        ++failures;
    } else {
        settle();
        failures += !save(mainWindow, outDir, QStringLiteral("onboarding-dark"));
        // The system turns light while the sheet is open, so the same sheet is pictured in both
        // schemes.
        system.setIsDark(false);
        // With the keyboard on the first listed folder, to show its focus ring.
        if (auto *first = qobject_cast<QQuickItem *>(findObject(mainWindow, QStringLiteral("candidate_0"))))
            first->forceActiveFocus(Qt::TabFocusReason);
        settle();
        failures += !save(mainWindow, outDir, QStringLiteral("onboarding-light"));
        // Kestrival's own folder chooser over it, asked for as "Choose Different Folder…" does.
        failures += !saveFolderChooser(*composition.services().folderSheet, mainWindow, outDir,
                                       QStringLiteral("onboarding-folder-chooser-light"));
        // The system is dark again before the Logs window opens.
        system.setIsDark(true);
    }

    // The Logs window on each tab, with a session's output and some of the process's own messages;
    // it follows the system's scheme.
    for (const char *line : sessionLines)
        state.appendLog(QString::fromUtf8(line));
    // Info, warning and critical messages go through the store installed at the start, so the App
    // Log tab shows several levels.
    qCInfo(kestrival::lcDevices) << "3 devices found";
    qCInfo(kestrival::lcProcess) << "attach started for emulator-5554";
    qCWarning(kestrival::lcWatch) << "lib folder is gone; watching for it to appear";
    qCCritical(kestrival::lcProcess) << "Flutter SDK not found";
    // Set before the window opens, so it opens on the App Log tab.
    preferences.setLogWindowTab(QStringLiteral("appLog"));
    app.openLogWindow();
    QQuickWindow *logWindow = nullptr;
    // The window appears only after the event loop runs, so it is looked up inside the wait.
    if (!waitFor([&] { return (logWindow = windowNamed(QStringLiteral("logWindow"))) && logWindow->isExposed(); })) {
        std::fprintf(stderr, "the Logs window did not open\n");
        ++failures;
    } else {
        settle();
        failures += !save(logWindow, outDir, QStringLiteral("logs-applog-dark"));
        // Changing the stored tab switches the window that is already open.
        preferences.setLogWindowTab(QStringLiteral("console"));
        settle();
        failures += !save(logWindow, outDir, QStringLiteral("logs-console-dark"));
        system.setIsDark(false);
        // With the keyboard on the Console segment, to show its focus ring.
        if (auto *segment = qobject_cast<QQuickItem *>(findObject(logWindow, QStringLiteral("tab_Console"))))
            segment->forceActiveFocus(Qt::TabFocusReason);
        settle();
        failures += !save(logWindow, outDir, QStringLiteral("logs-console-light"));
        // A longer session: the list scrolls, its bar shows and the newest line is at the bottom.
        for (int round = 0; round < 4; ++round) {
            for (const char *line : sessionLines)
                state.appendLog(QString::fromUtf8(line));
        }
        preferences.setLogWindowTab(QStringLiteral("appLog"));
        settle();
        failures += !save(logWindow, outDir, QStringLiteral("logs-applog-light"));
    }

    // The settings sheet in both palettes; the light one after a failed change of the login item
    // (its folder's parent is a file), so the red reason shows.
    {
        // `blocked` becomes a plain file, so the autostart folder under it cannot be made and
        // turning on launch at login fails.
        const QString blocked = paths.home + QStringLiteral("/blocked");
        // The temporary QFile creates the empty file and closes it at the end of the statement.
        QFile(blocked).open(QIODevice::WriteOnly);
        kestrival::XdgAutostart autostart(blocked + QStringLiteral("/autostart"), QCoreApplication::applicationFilePath());
        kestrival::LocalBookmarkService bookmarks;
        kestrival::QuickFolderChooser chooser(paths.home);
        kestrival::SettingsModel settings(state, preferences, bookmarks, chooser, autostart, paths);
        QQmlComponent component(&engine);
        // The QML comes from the byte array; the URL only gives it a base for resolving names and
        // for error messages.
        component.setData(settingsHostQml, QUrl(QStringLiteral("qrc:/screenshots/SettingsHost.qml")));
        // The two required properties are set at creation. A component that is not ready gives
        // null, and the sheet check below then reports errorString.
        std::unique_ptr<QObject> host(component.isReady() ? component.createWithInitialProperties(
                                                                {{QStringLiteral("settings"), QVariant::fromValue(&settings)},
                                                                 {QStringLiteral("chooser"), QVariant::fromValue(&chooser)}})
                                                          : nullptr);
        auto *window = qobject_cast<QQuickWindow *>(host.get());
        QObject *sheet = window ? findObject(window, QStringLiteral("sheet")) : nullptr;
        if (!sheet) {
            std::fprintf(stderr, "the settings sheet did not load: %s\n", qPrintable(component.errorString()));
            ++failures;
        } else {
            QMetaObject::invokeMethod(sheet, "open");
            // The wait's result is ignored: the picture is taken even if the sheet is not yet
            // reported open.
            waitFor([&] { return window->isExposed() && sheet->property("opened").toBool(); });
            settle();
            failures += !save(window, outDir, QStringLiteral("settings-dark"));
            window->setProperty("dark", false);
            settings.setLaunchAtLogin(true);
            // And with a folder that holds no Flutter tool, and hot keys another program holds.
            const std::optional<QString> sdkPath = state.sdkPath();
            // A folder with no Flutter tool in it makes the sheet show its SDK error.
            state.setSdkPath(paths.home);
            settings.setHotkeysAvailable(false);
            settle();
            failures += !save(window, outDir, QStringLiteral("settings-light-error"));
            state.setSdkPath(sdkPath);
            // Dark again, so the folder chooser is pictured over the dark sheet.
            window->setProperty("dark", true);
            failures += !saveFolderChooser(chooser, window, outDir, QStringLiteral("settings-folder-chooser-dark"));
        }
    }

    // The heads-up panel, connected and idle, in the system's dark and light appearance.
    {
        // A local session that does nothing; it shadows the fake session, so the panel's buttons
        // reach nothing.
        IdleSession session;
        kestrival::HUDController hud(state, session, preferences, system);
        QQmlComponent panelComponent(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Kestrival/FloatingHUDPanel.qml")));
        const std::unique_ptr<QObject> panel(panelComponent.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue(&hud)},
             {QStringLiteral("hud"), QVariant::fromValue(hud.model())}}));
        if (!panel) {
            std::fprintf(stderr, "the floating panel did not load: %s\n", qPrintable(panelComponent.errorString()));
            // Without the panel nothing below can be pictured, so the run ends here.
            return 1;
        }
        system.setIsDark(true);
        state.setStatus(kestrival::AttachStatus::connected());
        hud.show();
        // As with the settings sheet, a panel never reported exposed is still grabbed.
        waitFor([&] { return hud.panel()->isExposed(); });
        settle();
        failures += !save(hud.panel(), outDir, QStringLiteral("hud-dark-connected"));
        state.setStatus(kestrival::AttachStatus::idle());
        settle();
        failures += !save(hud.panel(), outDir, QStringLiteral("hud-dark-idle"));
        system.setIsDark(false);
        state.setStatus(kestrival::AttachStatus::connected());
        settle();
        failures += !save(hud.panel(), outDir, QStringLiteral("hud-light-connected"));
        // The error text shows in the light panel, the last picture.
        state.setStatus(kestrival::AttachStatus::error(QStringLiteral("Flutter SDK not found")));
        settle();
        failures += !save(hud.panel(), outDir, QStringLiteral("hud-light-error"));
    }
    // 0 only when no picture or opening failed.
    return failures == 0 ? 0 : 1;
}
