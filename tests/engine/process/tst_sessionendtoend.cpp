// Through the real process runner and the scripted tools: one attach (the VM service line connects,
// hot reload reaches the tool's standard input, stop ends the tool), and one simulator boot that
// polls `xcrun simctl` and closes with a device refresh.

#include "engine/core/virtualscheduler.h"
#include "engine/process/flutterprocessmanager.h"

#include "devicetesting.h"
#include "fakes/faketools.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace kestrival;
using namespace kestrival::testing;

class TestSessionEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void attachReloadStop()
    {
        FakeTools fakes;
        fakes.respond("flutter", "attach",
                      {.stdoutData = "Waiting for a connection from Flutter on sdk gphone64 arm64...\n"
                                     "Syncing files to device sdk gphone64 arm64...                    577ms\n"
                                     "A Dart VM Service on sdk gphone64 arm64 is available at: "
                                     "http://127.0.0.1:50123/AbCd12_xYz=/\n",
                       .keepRunning = true,
                       .hold = true,
                       .onInput = {{"r", "Reloaded 1 of 512 libraries in 342ms.\n"}}});
        QTemporaryDir project;
        const QString projectPath = QDir(project.path()).canonicalPath();

        EnginePaths paths;
        paths.home = project.path();
        paths.appDataDir = project.path();
        paths.homebrewRoot = paths.usrLocalRoot = project.path() + "/none";
        AppState state;
        state.setSdkPath(FakeTools::sdkRoot());
        ProjectInfo info;
        info.id = QUuid::createUuid();
        info.path = projectPath;
        info.target = QStringLiteral("lib/main.dart");
        info.flavor = QStringLiteral("dev");
        state.setProjects({info});
        VirtualScheduler scheduler; // the manager's timers stay still; the runner's reader is real
        auto manager = FlutterProcessManager::create(state, scheduler, paths);

        manager->attach(projectPath, DeviceInfo{"emulator-5554", "sdk gphone64 arm64", DeviceKind::androidEmulator,
                                                true, std::nullopt, true});
        QTRY_COMPARE(state.status(), AttachStatus::connected());
        QCOMPARE(state.devToolsURL(), std::optional(QUrl("http://127.0.0.1:50123/AbCd12_xYz=/")));
        QCOMPARE(state.logs().size(), 3);
        QCOMPARE(state.launchProgress(), std::optional(1.0));

        QTRY_COMPARE(fakes.calls("flutter").size(), 1);
        const FakeCall call = fakes.calls("flutter").first();
        QCOMPARE(call.arguments, QStringList({"attach", "-d", "emulator-5554", "--target", "lib/main.dart"}));
        QCOMPARE(call.cwd, projectPath);
        QVERIFY(call.pid > 0);

        manager->hotReload();
        QCOMPARE(state.status(), AttachStatus::reloading());
        QTRY_COMPARE(fakes.calls("flutter").first().stdinData, QByteArray("r\n"));
        QTRY_COMPARE(state.logs().last(), QStringLiteral("Reloaded 1 of 512 libraries in 342ms."));

        manager->stop();
        QCOMPARE(state.status(), AttachStatus::idle());
        // The tool is gone (and reaped) soon after SIGTERM to its group, long before any kill delay.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(call.pid), 0) != 0, 5000);
    }

    void bootSimulatorThenRefresh()
    {
        const QString udid = QStringLiteral("5A1F0B9E-2C3D-4E5F-8A9B-0C1D2E3F4A5B");
        FakeTools fakes;
        fakes.respond("xcrun", FakeTools::argsKey({"simctl", "list", "devices", "available", "--json"}),
                      {.stdoutData = QStringLiteral("{\"devices\":{\"com.apple.CoreSimulator.SimRuntime.iOS-18-5\":["
                                                    "{\"udid\":\"%1\",\"isAvailable\":true,\"state\":\"Booted\","
                                                    "\"name\":\"iPhone 16 Pro\"}]}}")
                                         .arg(udid)
                                         .toUtf8()});
        fakes.respond("flutter", FakeTools::argsKey({"devices", "--machine"}), {.stdoutData = "[]"});
        fakes.respond("flutter", "emulators",
                      {.stdoutData = "1 available emulator:\n\nId \xe2\x80\xa2 Name \xe2\x80\xa2 Manufacturer \xe2\x80\xa2 "
                                     "Platform\n\nPixel_7 \xe2\x80\xa2 Pixel 7 \xe2\x80\xa2 Google \xe2\x80\xa2 android\n"});
        QTemporaryDir home;
        EnginePaths paths;
        paths.home = home.path();
        paths.appDataDir = home.path();
        paths.homebrewRoot = paths.usrLocalRoot = home.path() + "/none";
        paths.xcrun = FakeTools::path("xcrun");
        paths.open = FakeTools::path("open");
        AppState state;
        state.setSdkPath(FakeTools::sdkRoot());
        VirtualScheduler scheduler;
        auto manager = FlutterProcessManager::create(state, scheduler, paths);

        std::optional<bool> result;
        [](QCoro::Task<bool> task, std::optional<bool> *out) -> QCoro::Task<> { *out = co_await std::move(task); }(
            manager->bootIfNeeded(DeviceInfo{udid, "iPhone 16 Pro", DeviceKind::iosSimulator, false, udid, true}),
            &result);
        QCOMPARE(state.status(), AttachStatus::bootingSimulator());
        // Real commands, virtual pauses between polls.
        for (int i = 0; i < 500 && !result; ++i) {
            QTest::qWait(10);
            scheduler.advance(std::chrono::seconds(2));
        }
        QCOMPARE(result, std::optional(true));
        QCOMPARE(state.status(), AttachStatus::idle());
        QVERIFY(!state.launchProgress());

        const QList<FakeCall> xcrun = fakes.calls("xcrun");
        QCOMPARE(xcrun.size(), 3); // boot, one poll, the refresh's listing
        QCOMPARE(xcrun[0].arguments, QStringList({"simctl", "boot", udid}));
        QCOMPARE(fakes.calls("open").size(), 1);
        QCOMPARE(fakes.calls("open")[0].arguments, QStringList({"-a", "Simulator"}));
        const QList<DeviceInfo> expected{
            {udid, "iPhone 16 Pro", DeviceKind::iosSimulator, true, udid, true},
            {"Pixel_7", "Pixel 7", DeviceKind::androidEmulator, false, QStringLiteral("Pixel_7"), true},
        };
        QCOMPARE(state.devices(), expected);
        QCOMPARE(state.selectedDeviceID(), std::optional(udid));
    }
};

QTEST_GUILESS_MAIN(TestSessionEndToEnd)
#include "tst_sessionendtoend.moc"
