// One attach through the real process runner and the scripted `flutter`: the VM service line
// connects, hot reload reaches the tool's standard input, stop ends the tool.

#include "engine/core/virtualscheduler.h"
#include "engine/process/flutterprocessmanager.h"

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
};

QTEST_GUILESS_MAIN(TestSessionEndToEnd)
#include "tst_sessionendtoend.moc"
