// Through the real process runner and the scripted tools: one attach (the VM service line connects,
// hot reload reaches the tool's standard input, stop ends the tool), sessions that end by themselves,
// the end of everything at shutdown, and one simulator boot that polls `xcrun simctl` and closes
// with a device refresh.

#include "engine/core/virtualscheduler.h"
#include "engine/devices/devicediscoveryservice.h"
#include "engine/session/flutterprocessmanager.h"
#include "engine/process/shortcommandrunner.h"
#include "engine/process/realprocessfactory.h"

#include "support/attachstatustesting.h"
#include "support/devicetesting.h"
#include "support/processprobes.h"
#include "fakes/faketools.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace kestrival;
using namespace kestrival::testing;
using namespace std::chrono_literals;

// Registers FakeResponse with Qt's metatype system, which QTest::addColumn needs for the
// FakeResponse columns of the data functions below.
Q_DECLARE_METATYPE(kestrival::testing::FakeResponse)

namespace {

// The device every test but attachReloadStop attaches to; its id is the `-d` argument that the
// fallback `flutter run` gets in sessionEndsByItself.
const DeviceInfo kIPhone{"00008110-001A2B3C4D5E801E", "iPhone 16 Pro", DeviceKind::realDevice, true, std::nullopt,
                         true};

/// A manager on the real runner and the fake `flutter`, with a project whose target and flavor are set.
struct Session
{
    // killDelay goes into the RunnerContext as the time between SIGTERM to a tool's group and the
    // kill check. The default of 3s is why attachReloadStop advances virtual time by exactly 3s
    // before checking that the tool was reaped.
    explicit Session(std::chrono::nanoseconds killDelay = 3s)
    {
        // Kept in canonical form so it compares equal to the working directory the fake records
        // for its call, as attachReloadStop checks.
        projectPath = QDir(project.path()).canonicalPath();
        paths.home = project.path();
        paths.appDataDir = project.path();
        // Both roots point at a path that is never created.
        paths.homebrewRoot = paths.usrLocalRoot = project.path() + "/none";
        // The SDK of the scripted tools, so the manager's `flutter` is the fake that records calls
        // and answers from respond().
        state.setSdkPath(FakeTools::sdkRoot());
        ProjectInfo info;
        info.id = QUuid::createUuid();
        info.path = projectPath;
        info.target = QStringLiteral("lib/main_dev.dart");
        info.flavor = QStringLiteral("dev");
        // The only project, so attach() can take it from selectedProject(); its target and flavor
        // are what the expected argument lists carry.
        state.setProjects({info});
        // The process factory and the short command runner share the one virtual scheduler, kill
        // delay and paths.
        RunnerContext context{&scheduler, killDelay, paths};
        manager = std::make_unique<FlutterProcessManager>(state, scheduler, std::make_shared<RealProcessFactory>(context),
                                                          std::make_shared<ShortCommandRunner>(context), paths);
    }
    void attach() { manager->attach(*state.selectedProject(), kIPhone); }

    QTemporaryDir project;
    QString projectPath;
    EnginePaths paths;
    AppState state;
    VirtualScheduler scheduler; // the manager's timers and the runner's kill check stay still
    std::unique_ptr<FlutterProcessManager> manager;
};

/// The `flutter emulators` of a refresh has run to its end.
bool emulatorsListed(const FakeTools &fakes)
{
    // A recorded exitStatus marks a call that has ended; the hung-listing tests use this to know
    // the refresh's other listing finished while `flutter devices` still hangs.
    const QList<FakeCall> calls = fakes.calls("flutter");
    return std::any_of(calls.cbegin(), calls.cend(),
                       [](const FakeCall &c) { return c.arguments.value(0) == "emulators" && c.exitStatus; });
}

} // namespace

class TestSessionEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aToolThatCannotStartEndsTheAttachWithItsReason()
    {
        // An SDK whose flutter is there and executable but cannot be run (its interpreter is gone).
        QTemporaryDir sdk;
        // Makes `bin/flutter` a script whose first line names an interpreter that does not exist,
        // so starting it fails after the file is found.
        QVERIFY(QDir().mkpath(sdk.filePath("bin")));
        QFile flutter(sdk.filePath("bin/flutter"));
        QVERIFY(flutter.open(QIODevice::WriteOnly));
        flutter.write("#!/nonexistent/interpreter\n");
        flutter.close();
        // The script is executable, so the failure comes from starting the process, not from
        // finding or permitting it.
        QVERIFY(flutter.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        Session s;
        s.state.setSdkPath(sdk.path());
        s.attach();
        // The attach cannot start, nor can the run it falls back to: the status says why.
        QTRY_VERIFY_WITH_TIMEOUT(s.state.status().kind() == AttachStatus::Kind::error, 5000);
        // The label must name the tool's path, so the error points at the broken file.
        QVERIFY2(s.state.status().label().contains(sdk.filePath("bin/flutter")), qPrintable(s.state.status().label()));
        // This notice shows the manager did fall back to `flutter run` before giving up.
        QVERIFY(s.state.logs().contains(QString::fromUtf8("flutter attach ended before it connected \u2014 launching with "
                                                          "flutter run (first build can take a while).")));
        QVERIFY(!s.manager->session().hasSession());
        QVERIFY(!s.state.launchProgress());
    }

    void attachReloadStop()
    {
        FakeTools fakes;
        // The fake prints three lines, the last with the VM service URL. It keeps running and
        // holds, and it answers an `r` on standard input with a reload line.
        fakes.respond("flutter", "attach",
                      {.stdoutData = "Waiting for a connection from Flutter on sdk gphone64 arm64...\n"
                                     "Syncing files to device sdk gphone64 arm64...                    577ms\n"
                                     "A Dart VM Service on sdk gphone64 arm64 is available at: "
                                     "http://127.0.0.1:50123/AbCd12_xYz=/\n",
                       .keepRunning = true,
                       .hold = true,
                       .onInput = {{"r", "Reloaded 1 of 512 libraries in 342ms.\n"}}});
        Session session;
        AppState &state = session.state;
        const DeviceInfo emulator{"emulator-5554", "sdk gphone64 arm64", DeviceKind::androidEmulator, true,
                                  std::nullopt, true};
        session.manager->attach(*state.selectedProject(), emulator);
        // The status turns connected only once the VM service line has been read.
        QTRY_COMPARE(state.status(), AttachStatus::connected());
        QCOMPARE(state.devToolsURL(), std::optional(QUrl("http://127.0.0.1:50123/AbCd12_xYz=/")));
        // Three logs: one for each stdout line of the fake.
        QCOMPARE(state.logs().size(), 3);
        // Launch progress is full at connection.
        QCOMPARE(state.launchProgress(), std::optional(1.0));

        QTRY_COMPARE(fakes.calls("flutter").size(), 1);
        const FakeCall call = fakes.calls("flutter").first();
        // Attach gets the target but no `--flavor`, although the project sets flavor dev; only the
        // fallback run in sessionEndsByItself adds it.
        QCOMPARE(call.arguments, QStringList({"attach", "-d", "emulator-5554", "--target", "lib/main_dev.dart"}));
        QCOMPARE(call.cwd, session.projectPath);
        // The real pid is kept for the isGone and isZombie checks after stop.
        QVERIFY(call.pid > 0);

        session.manager->hotReload();
        // The status turns reloading at once, before the tool has answered.
        QCOMPARE(state.status(), AttachStatus::reloading());
        // hotReload writes `r` and a newline to the tool's standard input.
        QTRY_COMPARE(fakes.calls("flutter").first().stdinData, QByteArray("r\n"));
        // The tool's answer arrives as a log line without its trailing newline.
        QTRY_COMPARE(state.logs().last(), QStringLiteral("Reloaded 1 of 512 libraries in 342ms."));

        session.manager->stop();
        // stop sets idle at once, without waiting for the tool to end.
        QCOMPARE(state.status(), AttachStatus::idle());
        // The tool is gone soon after SIGTERM to its group; it is reaped at the kill check.
        QTRY_VERIFY_WITH_TIMEOUT(isGone(call.pid), 5000);
        // 3s is the Session's default kill delay, so this advance reaches the kill check that
        // reaps the tool.
        session.scheduler.advance(3s);
        QTRY_VERIFY(!isZombie(call.pid));
    }

    void sessionEndsByItself_data()
    {
        // attach and run script the two fake commands, status and logTail are what must remain,
        // and fallsBack says whether `flutter run` must follow the attach.
        QTest::addColumn<FakeResponse>("attach");
        QTest::addColumn<FakeResponse>("run");
        QTest::addColumn<AttachStatus>("status");
        QTest::addColumn<QStringList>("logTail");
        QTest::addColumn<bool>("fallsBack");

        const QByteArray target = "Target file \"lib/main_dev.dart\" not found.\n";
        const QString fallback = QString::fromUtf8(
            "flutter attach ended before it connected \u2014 launching with flutter run (first build can take a "
            "while).");
        // Attach fails with exit 1, so the manager falls back to run, which fails the same way.
        // The tail holds attach's exit, the fallback notice, run's stderr line and run's exit, and
        // the status takes run's error line.
        QTest::newRow("the target is missing, for attach and for run")
            << FakeResponse{.stderrData = target, .exitStatus = 1} << FakeResponse{.stderrData = target, .exitStatus = 1}
            << AttachStatus::error(QStringLiteral("Target file \"lib/main_dev.dart\" not found."))
            << QStringList{"flutter exited with status 1", fallback, "Target file \"lib/main_dev.dart\" not found.",
                           "flutter exited with status 1"}
            << true;
        // A "No supported devices" message on stdout ends the session with that error and no
        // fallback.
        QTest::newRow("no device for attach: its error stays, no flutter run")
            << FakeResponse{.stdoutData = "No supported devices connected.\n", .exitStatus = 1} << FakeResponse{}
            << AttachStatus::error(QStringLiteral("No supported devices connected."))
            << QStringList{"No supported devices connected.", "flutter exited with status 1"} << false;
        const QString refused = QStringLiteral(
            "Error connecting to the service protocol: failed to connect to http://127.0.0.1:50123/AbCd12_xYz=/");
        // A service-protocol connection failure with exit 2 keeps that error and does not fall
        // back.
        QTest::newRow("attach cannot reach the app's service: its error stays, no flutter run")
            << FakeResponse{.stdoutData = "Waiting for a connection from Flutter on iPhone 16 Pro...\n" + refused.toUtf8() + "\n",
                            .exitStatus = 2}
            << FakeResponse{} << AttachStatus::error(refused) << QStringList{refused, "flutter exited with status 2"}
            << false;
        // A silent attach falls back. Run's stdout ends with a blank line, which stays in the log
        // as "", but the status takes the last line with text.
        QTest::newRow("attach ends without a word, run wants a flavor")
            << FakeResponse{.exitStatus = 1}
            << FakeResponse{.stdoutData = "Launching lib/main_dev.dart on iPhone 16 Pro in debug mode...\n"
                                          "The Xcode project defines schemes: dev, Runner\n"
                                          "You must specify a --flavor option to select one of the available "
                                          "schemes.\n\n",
                            .exitStatus = 1}
            << AttachStatus::error(
                   QStringLiteral("You must specify a --flavor option to select one of the available schemes."))
            << QStringList{"You must specify a --flavor option to select one of the available schemes.", "",
                           "flutter exited with status 1"}
            << true;
        // After connecting, an exit with status 0 leaves the status idle and starts no run.
        QTest::newRow("connected, then the app went away")
            << FakeResponse{.stdoutData = "Syncing files to device iPhone 16 Pro...                  577ms\n"
                                          "A Dart VM Service on iPhone 16 Pro is available at: "
                                          "http://127.0.0.1:50123/AbCd12_xYz=/\n"
                                          "Lost connection to device.\n"}
            << FakeResponse{} << AttachStatus::idle()
            << QStringList{"Lost connection to device.", "flutter exited with status 0"} << false;
    }
    void sessionEndsByItself()
    {
        QFETCH(FakeResponse, attach);
        QFETCH(FakeResponse, run);
        QFETCH(AttachStatus, status);
        QFETCH(QStringList, logTail);
        QFETCH(bool, fallsBack);
        FakeTools fakes;
        fakes.respond("flutter", "attach", attach);
        fakes.respond("flutter", "run", run);
        Session session;
        session.attach();
        // Attaching, connected or the fallback's launch: settled once the session is over.
        QTRY_VERIFY_WITH_TIMEOUT(!session.manager->session().hasSession(), 10000);
        QCOMPARE(session.state.status(), status);
        // Only the last logTail.size() lines are compared, so the earlier lines of the session
        // need not be listed.
        QCOMPARE(session.state.logs().mid(session.state.logs().size() - logTail.size()), logTail);
        QVERIFY(!session.state.launchProgress());
        QVERIFY(!session.state.devToolsURL());
        const QList<FakeCall> calls = fakes.calls("flutter");
        // Two calls exactly when the data row expects the fallback.
        QCOMPARE(calls.size(), fallsBack ? 2 : 1);
        if (calls.size() == 2)
            QCOMPARE(calls[1].arguments,
                     QStringList({"run", "-d", kIPhone.id, "--target", "lib/main_dev.dart", "--flavor", "dev"}));
    }

    void shutdownLeavesNothingBehind_data()
    {
        // graceMs becomes the Session's kill delay, and stopFirst calls stop() before shutdown().
        QTest::addColumn<FakeResponse>("tool");
        QTest::addColumn<bool>("stopFirst");
        QTest::addColumn<int>("graceMs");
        const FakeResponse obeys{.stdoutData = "Waiting for a connection from Flutter on iPhone 16 Pro...\n",
                                 .keepRunning = true,
                                 .hold = true};
        // Like obeys, but the tool and the child it starts both ignore SIGTERM.
        FakeResponse ignores = obeys;
        ignores.ignoreTerm = true;
        ignores.childIgnoringTerm = true;
        // Like ignores, but without hold, so the tool ends once its standard input closes while
        // its child remains.
        FakeResponse endsOnInput = ignores;
        endsOnInput.hold = false;
        // A grace far longer than the tool's own end: a shutdown that waited it out would show.
        QTest::newRow("the tool ends on SIGTERM") << obeys << false << 20000;
        QTest::newRow("the tool and its child ignore SIGTERM") << ignores << false << 300;
        QTest::newRow("the tool ends on the close of its input, its child lives on") << endsOnInput << false << 300;
        QTest::newRow("detached just before, both ignore SIGTERM") << ignores << true << 300;
    }
    void shutdownLeavesNothingBehind()
    {
        QFETCH(FakeResponse, tool);
        QFETCH(bool, stopFirst);
        QFETCH(int, graceMs);
        FakeTools fakes;
        fakes.respond("flutter", "attach", tool);
        // The short grace of 300 ms keeps the rows whose processes ignore SIGTERM quick.
        Session session{std::chrono::milliseconds(graceMs)};
        session.attach();
        // The first log line shows the tool is running before its group is inspected.
        QTRY_COMPARE(session.state.logs().size(), 1);
        const FakeCall call = fakes.calls("flutter").value(0);
        // liveMembers lists the live processes of the tool's group; it must not be empty before
        // shutdown.
        QCOMPARE(liveMembers(call.pid).isEmpty(), false);
        if (tool.childIgnoringTerm)
            QVERIFY(liveMembers(call.pid).contains(call.childPid));
        if (stopFirst)
            session.manager->stop();

        QElapsedTimer timer;
        timer.start();
        // shutdown is timed because it must return with the whole group gone.
        session.manager->shutdown();
        const qint64 elapsed = timer.elapsed();
        const QList<qint64> left = liveMembers(call.pid);
        for (qint64 pid : left)
            ::kill(pid_t(pid), SIGKILL); // a survivor would hold the test's output open
        // Empty only if shutdown ended every member of the group, the child included, in every
        // row.
        QCOMPARE(left, QList<qint64>{});
        QCOMPARE(session.state.status(), AttachStatus::idle());
        // Only the 20000 ms row checks timing: a tool that obeys SIGTERM must not make shutdown
        // wait out the grace.
        if (graceMs > 10000)
            QVERIFY2(elapsed < graceMs / 2, qPrintable(QString::number(elapsed)));
    }

    // A `flutter devices` that never answers and ignores SIGTERM, with a child that does too.
    void hungListingsNeverPileUpNorOutliveKestrival()
    {
        FakeTools fakes;
        // The listing sleeps 1000 s and, with its child, ignores SIGTERM, so only SIGKILL ends it.
        fakes.respond("flutter", FakeTools::argsKey({"devices", "--machine"}),
                      {.sleepSeconds = 1000, .ignoreTerm = true, .childIgnoringTerm = true});
        fakes.respond("flutter", "emulators", {.stdoutData = "No emulators available.\n"});
        // A kill delay of 300 ms between SIGTERM and SIGKILL.
        Session session{300ms};
        std::optional<bool> firstDone;
        std::optional<bool> secondDone;
        // Starts a refresh as a coroutine that marks done when refreshDevices returns. The task is
        // not kept; it runs until its first suspension at once.
        const auto refresh = [&](std::optional<bool> *done) {
            [](FlutterProcessManager &m, std::optional<bool> *d) -> QCoro::Task<> {
                co_await m.refreshDevices();
                *d = true;
            }(*session.manager, done);
        };
        // Only the `flutter devices` calls, leaving out the emulators listing.
        const auto listings = [&] {
            QList<FakeCall> calls = fakes.calls("flutter");
            calls.removeIf([](const FakeCall &c) { return c.arguments.value(0) != "devices"; });
            return calls;
        };
        refresh(&firstDone);
        // A nonzero childPid means the hung listing has started its child.
        QTRY_VERIFY(listings().size() == 1 && listings().first().childPid != 0);
        refresh(&secondDone); // waits for the first instead of starting another listing
        // The emulators listing ends while devices still hangs, so the two listings do not wait on
        // each other.
        QTRY_VERIFY(emulatorsListed(fakes));
        QCOMPARE(listings().size(), 1);
        // Neither refresh may end while the listing hangs.
        QVERIFY(!firstDone && !secondDone);
        const FakeCall hung = listings().first();
        QVERIFY(liveMembers(hung.pid).contains(hung.childPid));

        // The end of the application ends the hung listing's whole group before it returns.
        session.manager->shutdown();
        const QList<qint64> left = liveMembers(hung.pid);
        for (qint64 pid : left)
            ::kill(pid_t(pid), SIGKILL); // a survivor would hold the test's output open
        QCOMPARE(left, QList<qint64>{});
        // The refreshes end; the one still owed is not run after the end.
        QTRY_VERIFY(firstDone && secondDone);
        // Still one listing: the second refresh did not start its own, even after shutdown.
        QCOMPARE(listings().size(), 1);
        // No process of any recorded call remains, the emulators listing included.
        for (const FakeCall &call : fakes.calls("flutter"))
            QVERIFY(liveMembers(call.pid).isEmpty());
    }

    void aListingPastItsTimeLimitIsEnded()
    {
        FakeTools fakes;
        fakes.respond("flutter", FakeTools::argsKey({"devices", "--machine"}),
                      {.sleepSeconds = 1000, .ignoreTerm = true, .childIgnoringTerm = true});
        fakes.respond("flutter", "emulators",
                      {.stdoutData = "Pixel_7 \xe2\x80\xa2 Pixel 7 \xe2\x80\xa2 Google \xe2\x80\xa2 android\n"});
        // A kill delay of 3s, matched by the advances of 2999ms and 1ms below.
        Session session{3s};
        std::optional<bool> done;
        [](FlutterProcessManager &m, std::optional<bool> *d) -> QCoro::Task<> {
            co_await m.refreshDevices();
            *d = true;
        }(*session.manager, &done);
        const auto listing = [&] {
            const QList<FakeCall> calls = fakes.calls("flutter");
            const auto it = std::find_if(calls.cbegin(), calls.cend(),
                                         [](const FakeCall &c) { return c.arguments.value(0) == "devices"; });
            return it == calls.cend() ? FakeCall{} : *it;
        };
        QTRY_VERIFY(listing().childPid != 0);
        const FakeCall hung = listing();
        // 1 ms short of the 60 s limit that the expected log line names, so nothing is ended yet.
        session.scheduler.advance(59999ms);
        QTRY_VERIFY(emulatorsListed(fakes));
        QVERIFY(!done);
        // The listing's own process, its group's leader, is still alive just before the limit.
        QVERIFY(liveMembers(hung.pid).contains(hung.pid));
        session.scheduler.advance(1ms); // the limit: SIGTERM to the group, which ignores it
        // 1 ms short of the 3 s kill delay: the group ignores SIGTERM, so its child still lives.
        session.scheduler.advance(2999ms);
        QVERIFY(!done);
        QVERIFY(liveMembers(hung.pid).contains(hung.childPid));
        session.scheduler.advance(1ms); // the kill delay: SIGKILL
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(liveMembers(hung.pid).isEmpty());
        // The ended listing leaves one log line and nothing else.
        QCOMPARE(session.state.logs(),
                 QStringList{"flutter devices --machine did not answer within 60 s and was ended"});
        // The scan is marked failed even though the refresh produced devices.
        QVERIFY(session.state.deviceScanFailed());
        // The refresh ends with what it has.
        QCOMPARE(session.state.devices().size(), 1);
        // The one device comes from the emulators listing; the ended devices listing added none.
        QCOMPARE(session.state.devices().first().id, QStringLiteral("Pixel_7"));
    }

    void bootSimulatorThenRefresh()
    {
        const QString udid = QStringLiteral("5A1F0B9E-2C3D-4E5F-8A9B-0C1D2E3F4A5B");
        FakeTools fakes;
        // The listing reports the simulator as Booted, so the first poll after the boot finds it
        // ready.
        fakes.respond("xcrun", FakeTools::argsKey({"simctl", "list", "devices", "available", "--json"}),
                      {.stdoutData = QStringLiteral("{\"devices\":{\"com.apple.CoreSimulator.SimRuntime.iOS-18-5\":["
                                                    "{\"udid\":\"%1\",\"isAvailable\":true,\"state\":\"Booted\","
                                                    "\"name\":\"iPhone 16 Pro\"}]}}")
                                         .arg(udid)
                                         .toUtf8()});
        // `flutter devices` lists nothing, so the refresh's devices come from simctl and the
        // emulators listing.
        fakes.respond("flutter", FakeTools::argsKey({"devices", "--machine"}), {.stdoutData = "[]"});
        fakes.respond("flutter", "emulators",
                      {.stdoutData = "1 available emulator:\n\nId \xe2\x80\xa2 Name \xe2\x80\xa2 Manufacturer \xe2\x80\xa2 "
                                     "Platform\n\nPixel_7 \xe2\x80\xa2 Pixel 7 \xe2\x80\xa2 Google \xe2\x80\xa2 android\n"});
        QTemporaryDir home;
        EnginePaths paths;
        paths.home = home.path();
        paths.appDataDir = home.path();
        paths.homebrewRoot = paths.usrLocalRoot = home.path() + "/none";
        // xcrun and open resolve to the fakes, so the boot and the Simulator launch are recorded.
        paths.xcrun = FakeTools::path("xcrun");
        paths.open = FakeTools::path("open");
        AppState state;
        state.setSdkPath(FakeTools::sdkRoot());
        VirtualScheduler scheduler;
        auto manager = FlutterProcessManager::create(state, scheduler, paths);

        std::optional<bool> result;
        // Wraps the Task<bool> in a coroutine that stores its result, so the loop below can tell
        // when the boot has ended.
        [](QCoro::Task<bool> task, std::optional<bool> *out) -> QCoro::Task<> { *out = co_await std::move(task); }(
            manager->bootIfNeeded(DeviceInfo{udid, "iPhone 16 Pro", DeviceKind::iosSimulator, false, udid, true}),
            &result);
        // The status turns bootingSimulator as soon as bootIfNeeded starts.
        QCOMPARE(state.status(), AttachStatus::bootingSimulator());
        // Real commands, virtual pauses between polls. Time stands still while a command runs, so
        // its time limit is then the earliest deadline, a whole limit ahead: the loop waits in real
        // time for the command's end (which disarms the limit) and moves virtual time only to the
        // end of a pause, exactly.
        for (int turn = 0; turn < 1000 && !result; ++turn) {
            // The earliest deadline pending on the virtual clock, if any.
            const std::optional<Scheduler::TimePoint> due = scheduler.nextDue();
            // A deadline closer than a command's time limit is a pause between polls, so time
            // jumps exactly to it. One a full limit ahead belongs to a running command and is left
            // alone.
            if (due && *due - scheduler.now() < DeviceDiscoveryService::commandTimeLimit) {
                scheduler.advance(*due - scheduler.now());
                continue;
            }
            // Waits in real time until the command ends and its deadline changes, or the boot
            // finishes; 30 s bounds each wait.
            QVERIFY(QTest::qWaitFor([&] { return result || scheduler.nextDue() != due; }, 30000));
        }
        QCOMPARE(result, std::optional(true));
        QCOMPARE(state.status(), AttachStatus::idle());
        QVERIFY(!state.launchProgress());

        const QList<FakeCall> xcrun = fakes.calls("xcrun");
        QCOMPARE(xcrun.size(), 3); // boot, one poll, the refresh's listing
        QCOMPARE(xcrun[0].arguments, QStringList({"simctl", "boot", udid}));
        // open is called once, with `-a Simulator`.
        QCOMPARE(fakes.calls("open").size(), 1);
        QCOMPARE(fakes.calls("open")[0].arguments, QStringList({"-a", "Simulator"}));
        // The simulator returns with its fourth field true where the request passed false. The
        // Pixel_7 entry comes from the emulators listing.
        const QList<DeviceInfo> expected{
            {udid, "iPhone 16 Pro", DeviceKind::iosSimulator, true, udid, true},
            {"Pixel_7", "Pixel 7", DeviceKind::androidEmulator, false, QStringLiteral("Pixel_7"), true},
        };
        QCOMPARE(state.devices(), expected);
        // The booted simulator becomes the selected device.
        QCOMPARE(state.selectedDeviceID(), std::optional(udid));
    }
};

QTEST_GUILESS_MAIN(TestSessionEndToEnd)
#include "tst_sessionendtoend.moc"
