// Renders Kestrival's windows on the running X server (Xvfb in scripts/screenshots.sh) and saves
// them as PNG files, to compare against the sizes and colours they are meant to have. Runs the
// real application objects and QML on a throwaway HOME; never part of the test suite.

#include "engine/core/enginepaths.h"
#include "engine/core/realscheduler.h"
#include "platform/preferences.h"
#include "platform/processlogstore.h"
#include "platform/systemappearance.h"
#include "shell/app/enginewiring.h"
#include "shell/app/kestrivalapp.h"
#include "shell/app/startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <functional>

namespace {

Q_LOGGING_CATEGORY(lcProcess, "kestrival.process")
Q_LOGGING_CATEGORY(lcDevices, "kestrival.devices")
Q_LOGGING_CATEGORY(lcWatch, "kestrival.watch")

/// Runs the event loop until `done` holds, at most `ms`.
bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void settle(int ms = 400)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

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

QQuickWindow *windowNamed(const QString &name)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == name)
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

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

} // namespace

int main(int argc, char *argv[])
{
    kestrival::ProcessLogStore::install();
    QApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Kestrival"));
    application.setApplicationName(QStringLiteral("Kestrival"));
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(outDir);

    const kestrival::EnginePaths paths = kestrival::EnginePaths::fromEnvironment();
    kestrival::Preferences preferences;
    // A known SDK so the splash runs its device scan; the system in dark mode.
    preferences.setSdkPath(paths.home + QStringLiteral("/flutter"));
    kestrival::RealScheduler scheduler;
    kestrival::SystemAppearance system(true, false);
    kestrival::KestrivalApp app(preferences, system, scheduler, paths);
    kestrival::KestrivalApp::Engine wiring = kestrival::engineWiring(scheduler, nullptr);
    wiring.refreshDevices = [&]() -> QCoro::Task<> {
        co_await scheduler.sleep(std::chrono::milliseconds(700));
        app.state().setDevices({
            {QStringLiteral("emulator-5554"), QStringLiteral("sdk gphone64 arm64"), kestrival::DeviceKind::androidEmulator, true,
             std::nullopt, true},
            {QStringLiteral("linux"), QStringLiteral("Linux"), kestrival::DeviceKind::other, true, std::nullopt, true},
        });
    };
    app.setEngine(wiring);

    kestrival::prepareViews();
    QQmlApplicationEngine engine;
    kestrival::addModuleImportPath(engine);
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&app)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kestrival/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *mainWindow = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    int failures = 0;

    // The splash while the scan runs, then at ready.
    auto *boot = app.boot();
    if (!waitFor([&] { return mainWindow->isExposed(); })) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }
    settle(300);
    failures += !save(mainWindow, outDir, QStringLiteral("splash-scanning"));
    if (waitFor([&] { return boot->phase() == kestrival::BootPhase::ready; })) {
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
    app.state().setStatus(kestrival::AttachStatus::connected());
    settle(800);
    failures += !save(mainWindow, outDir, QStringLiteral("panel-dark"));
    // The appearance menu open from the keyboard, on the stored mode, in each palette.
    auto saveAppearanceMenu = [&](const QString &name) {
        QObject *menu = findObject(mainWindow, QStringLiteral("appearanceMenu"));
        QObject *popup = findObject(mainWindow, QStringLiteral("appearanceMenuPopup"));
        if (!menu || !popup || !QMetaObject::invokeMethod(menu, "openMenu", Q_ARG(QVariant, true))
            || !waitFor([&] { return popup->property("opened").toBool(); })) {
            std::fprintf(stderr, "the appearance menu did not open\n");
            return false;
        }
        settle();
        const bool saved = save(mainWindow, outDir, name);
        QMetaObject::invokeMethod(popup, "close");
        settle(300);
        return saved;
    };
    failures += !saveAppearanceMenu(QStringLiteral("appearance-menu-dark"));
    preferences.setAppearanceMode(QStringLiteral("light"));
    settle();
    failures += !save(mainWindow, outDir, QStringLiteral("panel-light"));
    failures += !saveAppearanceMenu(QStringLiteral("appearance-menu-light"));
    app.state().setStatus(kestrival::AttachStatus::error(QStringLiteral("Flutter SDK not found")));
    settle();
    failures += !save(mainWindow, outDir, QStringLiteral("panel-light-error"));
    preferences.setAppearanceMode(QStringLiteral("system"));

    // The onboarding sheet over the main window, in the system's dark scheme, then light.
    QObject *sheet = findObject(mainWindow, QStringLiteral("onboardingSheet"));
    if (sheet && !sheet->property("opened").toBool())
        QMetaObject::invokeMethod(sheet, "open");
    if (!sheet || !waitFor([&] { return sheet->property("opened").toBool(); })) {
        std::fprintf(stderr, "the onboarding sheet did not open\n");
        ++failures;
    } else {
        settle();
        failures += !save(mainWindow, outDir, QStringLiteral("onboarding-dark"));
        system.setIsDark(false);
        // With the keyboard on the first listed folder, to show its focus ring.
        if (auto *first = qobject_cast<QQuickItem *>(findObject(mainWindow, QStringLiteral("candidate_0"))))
            first->forceActiveFocus(Qt::TabFocusReason);
        settle();
        failures += !save(mainWindow, outDir, QStringLiteral("onboarding-light"));
        system.setIsDark(true);
    }

    // The Logs window on each tab, with a session's output and some of the process's own messages;
    // it follows the system's scheme.
    for (const char *line : sessionLines)
        app.state().appendLog(QString::fromUtf8(line));
    qCInfo(lcDevices) << "3 devices found";
    qCInfo(lcProcess) << "attach started for emulator-5554";
    qCWarning(lcWatch) << "lib folder is gone; watching for it to appear";
    qCCritical(lcProcess) << "Flutter SDK not found";
    preferences.setLogWindowTab(QStringLiteral("appLog"));
    app.openLogWindow();
    QQuickWindow *logWindow = nullptr;
    if (!waitFor([&] { return (logWindow = windowNamed(QStringLiteral("logWindow"))) && logWindow->isExposed(); })) {
        std::fprintf(stderr, "the Logs window did not open\n");
        ++failures;
    } else {
        settle();
        failures += !save(logWindow, outDir, QStringLiteral("logs-applog-dark"));
        preferences.setLogWindowTab(QStringLiteral("console"));
        settle();
        failures += !save(logWindow, outDir, QStringLiteral("logs-console-dark"));
        system.setIsDark(false);
        // With the keyboard on the Console segment, to show its focus ring.
        if (auto *segment = qobject_cast<QQuickItem *>(findObject(logWindow, QStringLiteral("tab_console"))))
            segment->forceActiveFocus(Qt::TabFocusReason);
        settle();
        failures += !save(logWindow, outDir, QStringLiteral("logs-console-light"));
        // A longer session: the list scrolls, its bar shows and the newest line is at the bottom.
        for (int round = 0; round < 4; ++round) {
            for (const char *line : sessionLines)
                app.state().appendLog(QString::fromUtf8(line));
        }
        preferences.setLogWindowTab(QStringLiteral("appLog"));
        settle();
        failures += !save(logWindow, outDir, QStringLiteral("logs-applog-light"));
    }
    return failures == 0 ? 0 : 1;
}
