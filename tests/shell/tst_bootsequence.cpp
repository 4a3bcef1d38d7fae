/*
 * Drives the boot sequence through virtual time and checks when it turns ready and booted, whether
 * it asks for onboarding, and how it runs the device scan. Harness builds an AppState and a
 * BootSequence over one VirtualScheduler; FakeScan hands the sequence a refresh coroutine that
 * sleeps in virtual time and then publishes one device. The expected times are a 900 ms minimum
 * before ready, a 15 s cap on the wait for the scan, and booted 300 ms after ready. The last
 * data-driven test swaps FakeScan for the real process manager and the scripted tool. It checks
 * what each outcome of the device listing writes to the log and shows on the splash.
 */
#include "engine/core/virtualscheduler.h"
#include "engine/session/flutterprocessmanager.h"
#include "engine/state/appstate.h"
#include "shell/app/bootsequence.h"

#include "fakes/faketools.h"
#include "support/processprobes.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrival;
using namespace kestrival::testing;
using namespace std::chrono_literals;

// Registers FakeResponse with the meta-type system so it can be a column of the data-driven scan
// test.
Q_DECLARE_METATYPE(kestrival::testing::FakeResponse)

namespace {
// A device scan that takes `duration` of virtual time and then publishes one device.
struct FakeScan
{
    // Held by reference, so the scheduler and the state must outlive the scan; Harness declares
    // them first.
    VirtualScheduler &scheduler;
    AppState &state;
    // Virtual time each scan sleeps before it publishes its device; Harness overrides it per test.
    Scheduler::Duration duration = 200ms;
    // started grows on each call of the refresh; finished grows only once a scan's sleep has
    // ended, so the two differ while a scan is still running.
    int started = 0;
    int finished = 0;

    BootSequence::Refresh refresh()
    {
        return [this]() -> QCoro::Task<> {
            ++started;
            co_await scheduler.sleep(duration);
            // Publishes exactly one device, so the tests that count devices after a scan expect 1.
            state.setDevices({DeviceInfo{QStringLiteral("emulator-5554"), QStringLiteral("Pixel"), DeviceKind::androidEmulator,
                                         true, std::nullopt, true}});
            ++finished;
        };
    }
};

struct Harness
{
    VirtualScheduler scheduler;
    AppState state;
    // Declared after scheduler and state, which it is built from; boot is declared last, so it is
    // destroyed first.
    FakeScan scan{scheduler, state};
    std::unique_ptr<BootSequence> boot;

    explicit Harness(std::optional<QString> sdkPath, Scheduler::Duration scanTime = 200ms)
    {
        state.setSdkPath(sdkPath);
        scan.duration = scanTime;
        // The SDK path is already in the state when the sequence is created.
        boot = std::make_unique<BootSequence>(state, scheduler, scan.refresh());
    }
    // Turns an absolute instant into a relative advance; t is expected not to lie before now().
    void advanceTo(Scheduler::Duration t) { scheduler.advance(t - scheduler.now()); }
};
} // namespace

class TestBootSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readyAfterScanOrMinimum_data()
    {
        QTest::addColumn<qint64>("scanMs");
        QTest::addColumn<qint64>("readyAtMs");
        // The expected instant is the later of the scan's end and 900 ms, capped at 15000: a 200
        // ms scan waits until 900, a 3000 ms one until 3000, and a 60000 ms one stops waiting at
        // 15000.
        QTest::newRow("short scan waits for the minimum") << qint64(200) << qint64(900);
        QTest::newRow("scan ending at the minimum") << qint64(900) << qint64(900);
        QTest::newRow("long scan adds no wait") << qint64(3000) << qint64(3000);
        QTest::newRow("hanging scan is capped at 15 s") << qint64(60000) << qint64(15000);
    }
    void readyAfterScanOrMinimum()
    {
        QFETCH(qint64, scanMs);
        QFETCH(qint64, readyAtMs);
        Harness h(QStringLiteral("/opt/flutter"), std::chrono::milliseconds(scanMs));
        QSignalSpy booted(h.boot.get(), &BootSequence::bootedChanged);
        h.boot->start();
        QCOMPARE(h.boot->phase(), BootPhase::ScanningDevices);
        QCOMPARE(h.scan.started, 1);
        QVERIFY(h.boot->deviceScanRunning());

        // One millisecond before the expected instant the phase must not yet have moved.
        h.advanceTo(std::chrono::milliseconds(readyAtMs) - 1ms);
        QCOMPARE(h.boot->phase(), BootPhase::ScanningDevices);
        h.advanceTo(std::chrono::milliseconds(readyAtMs));
        QCOMPARE(h.boot->phase(), BootPhase::Ready);
        // Ready and booted are separate steps: booted follows ready by 300 ms of virtual time.
        QVERIFY(!h.boot->booted());
        // A scan past the cap is still running at ready: the splash has no count to show.
        QCOMPARE(h.boot->deviceScanRunning(), scanMs > readyAtMs);

        // At 299 ms after ready the sequence is not yet booted; at 300 ms it is, with exactly one
        // bootedChanged.
        h.advanceTo(std::chrono::milliseconds(readyAtMs) + 299ms);
        QVERIFY(!h.boot->booted());
        h.advanceTo(std::chrono::milliseconds(readyAtMs) + 300ms);
        QVERIFY(h.boot->booted());
        QCOMPARE(booted.count(), 1);
        // With a known path the sequence never asks for onboarding.
        QVERIFY(!h.boot->showOnboarding());

        // A capped scan still ends in the background and publishes its devices.
        h.advanceTo(std::chrono::milliseconds(std::max(scanMs, readyAtMs)) + 1s);
        QCOMPARE(h.scan.finished, 1);
        QCOMPARE(h.state.devices().size(), 1);
        QVERIFY(!h.boot->deviceScanRunning());
        QCOMPARE(h.scan.started, 1); // the boot's own scan is the only one
    }

    // Without a path the sequence stays in LocatingSDK for the same 900 ms minimum, turns booted
    // at 1200 ms, asks for onboarding and never scans.
    void noSdkPathSkipsTheScanAndAsksForOne()
    {
        Harness h(std::nullopt);
        h.boot->start();
        QCOMPARE(h.boot->phase(), BootPhase::LocatingSDK);
        h.advanceTo(899ms);
        QCOMPARE(h.boot->phase(), BootPhase::LocatingSDK);
        h.advanceTo(900ms);
        QCOMPARE(h.boot->phase(), BootPhase::Ready);
        QVERIFY(!h.boot->showOnboarding());
        h.advanceTo(1200ms);
        QVERIFY(h.boot->booted());
        QVERIFY(h.boot->showOnboarding());
        QCOMPARE(h.scan.started, 0);
    }

    void emptyStoredPathCountsAsKnown()
    {
        // A present empty string still counts as a known path, so the scan runs and there is no
        // onboarding.
        Harness h{QString()};
        h.boot->start();
        QCOMPARE(h.boot->phase(), BootPhase::ScanningDevices);
        h.advanceTo(2s);
        QVERIFY(h.boot->booted());
        QVERIFY(!h.boot->showOnboarding());
        QCOMPARE(h.scan.started, 1);
    }

    // Calls of start while running, and after booting, start no second scan.
    void runsOncePerObject()
    {
        Harness h(QStringLiteral("/sdk"));
        h.boot->start();
        h.boot->start();
        h.advanceTo(2s);
        h.boot->start();
        h.advanceTo(4s);
        QCOMPARE(h.scan.started, 1);
    }

    // Cancelling at 100 ms ends the waits at once: the sequence is ready and booted without the
    // rest of the minimum, and still asks for onboarding.
    void cancelledWaitsCountAsFinished()
    {
        Harness h(std::nullopt);
        h.boot->start();
        h.advanceTo(100ms);
        h.boot->cancel();
        QVERIFY(h.boot->booted());
        QCOMPARE(h.boot->phase(), BootPhase::Ready);
        QVERIFY(h.boot->showOnboarding());
    }

    void destroyedWhileWaitingDoesNotResume()
    {
        // A 5 s scan, so the sequence is destroyed in the middle of its wait.
        Harness h(QStringLiteral("/sdk"), 5s);
        h.boot->start();
        h.advanceTo(1s);
        h.boot.reset();
        h.advanceTo(30s); // the scan still ends; nothing touches the gone sequence
        QCOMPARE(h.scan.finished, 1);
    }

    // The placement request is queued: booted is already set within advance, but the signal only
    // arrives once pending events are processed.
    void placementIsPostedAfterTheHandOver()
    {
        Harness h(QStringLiteral("/sdk"));
        QSignalSpy place(h.boot.get(), &BootSequence::placeMainWindowRequested);
        h.boot->start();
        h.advanceTo(1200ms);
        QVERIFY(h.boot->booted());
        QCOMPARE(place.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(place.count(), 1);
    }

    void newSdkPathAfterBootRefreshesOnce()
    {
        Harness h(std::nullopt);
        h.state.setSdkPath(QStringLiteral("/early")); // before the boot: its own scan covers it
        QCOMPARE(h.scan.started, 0);
        // Cleared again before start, so the boot itself finds no path.
        h.state.setSdkPath(std::nullopt);
        h.boot->start();
        h.advanceTo(1200ms);
        QVERIFY(h.boot->booted());

        // After boot, a change to a new present path starts one refresh. The same path again, or a
        // change to no path, starts none.
        h.state.setSdkPath(QStringLiteral("/opt/flutter"));
        QCOMPARE(h.scan.started, 1);
        h.state.setSdkPath(QStringLiteral("/opt/flutter")); // unchanged
        QCOMPARE(h.scan.started, 1);
        h.state.setSdkPath(std::nullopt); // a change to no path asks for nothing
        QCOMPARE(h.scan.started, 1);
        h.state.setSdkPath(QStringLiteral("/other"));
        QCOMPARE(h.scan.started, 2);
        // Both refreshes end within the 5 s of virtual time.
        h.advanceTo(5s);
        QCOMPARE(h.scan.finished, 2);
    }

    // The first scan through the real runner and the scripted tool: what each outcome of
    // `flutter devices` writes to the App Log and what the splash's device step then says.
    void scanOutcomesReachTheLogAndTheSplash_data()
    {
        QTest::addColumn<QString>("outcome"); // "answers", "cannot start", "fails", "hangs"
        QTest::addColumn<FakeResponse>("devices");
        QTest::addColumn<QStringList>("logLines"); // "%1": the flutter executable
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("detail");
        // One device in the listing's JSON; with Pixel_7 from the emulator listing the splash
        // reports 2 found.
        const QByteArray phone = "[{\"id\":\"R5CT30\",\"name\":\"Galaxy\",\"targetPlatform\":\"android-arm64\"}]";
        QTest::newRow("answers") << "answers" << FakeResponse{.stdoutData = phone} << QStringList{} << "Devices ready"
                                 << "2 found";
        // Both listings fail to start, so each writes its own line and no device is published.
        QTest::newRow("cannot start")
            << "cannot start" << FakeResponse{}
            << QStringList{"flutter devices --machine could not be run: The command \"%1\" could not be started: No "
                           "such file or directory",
                           "flutter emulators could not be run: The command \"%1\" could not be started: No such "
                           "file or directory"}
            << "Device scan failed" << "see the App Log";
        // The expected log line holds only the stderr text; the progress line on stdout is not
        // part of the reason.
        QTest::newRow("exits 1 with its reason on stderr")
            << "fails"
            << FakeResponse{.stdoutData = "Checking Dart SDK version...\n",
                            .stderrData = "Error: Unable to find git in your PATH.\n",
                            .exitStatus = 1}
            << QStringList{"flutter devices --machine failed with status 1: Error: Unable to find git in your PATH."}
            << "Device scan failed" << "see the App Log";
        // The listing sleeps far beyond every limit and, with its child, ignores SIGTERM, so only
        // SIGKILL can end it.
        QTest::newRow("never answers, ignoring SIGTERM")
            << "hangs" << FakeResponse{.sleepSeconds = 1000, .ignoreTerm = true, .childIgnoringTerm = true}
            << QStringList{"flutter devices --machine did not answer within 60 s and was ended"}
            << "Device scan failed" << "see the App Log";
    }
    void scanOutcomesReachTheLogAndTheSplash()
    {
        QFETCH(QString, outcome);
        QFETCH(FakeResponse, devices);
        QFETCH(QStringList, logLines);
        QFETCH(QString, step);
        QFETCH(QString, detail);
        FakeTools fakes;
        // Every row answers the emulator listing with one emulator, Pixel_7; only the device
        // listing differs.
        fakes.respond("flutter", FakeTools::argsKey({"devices", "--machine"}), devices);
        fakes.respond("flutter", "emulators",
                      {.stdoutData = "Pixel_7 \xe2\x80\xa2 Pixel 7 \xe2\x80\xa2 Google \xe2\x80\xa2 android\n"});
        QTemporaryDir home;
        QString sdk = FakeTools::sdkRoot();
        if (outcome == "cannot start") {
            // A flutter that is there and executable but cannot be run: its interpreter is gone.
            sdk = home.filePath("sdk");
            QVERIFY(QDir().mkpath(sdk + "/bin"));
            QFile flutter(sdk + "/bin/flutter");
            QVERIFY(flutter.open(QIODevice::WriteOnly));
            flutter.write("#!/nonexistent/interpreter\n");
            flutter.close();
            // Readable and executable by the owner only: the file can be run, but its interpreter
            // line names a path that does not exist.
            QVERIFY(flutter.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        EnginePaths paths;
        paths.home = paths.appDataDir = home.path();
        paths.homebrewRoot = paths.usrLocalRoot = home.path() + "/none";
        paths.xcrun = home.path() + "/none/xcrun"; // none here, as on every Linux: says nothing
        VirtualScheduler scheduler;
        AppState state;
        state.setSdkPath(sdk);
        // The real manager, with its real process runner, feeds the sequence through
        // refreshDevices instead of FakeScan.
        auto manager = FlutterProcessManager::create(state, scheduler, paths);
        BootSequence boot(state, scheduler, [&manager] { return manager->refreshDevices(); });
        boot.start();
        if (outcome == "hangs") {
            // The hung listing is under way and the emulator listing has answered and been reaped (gone
            // from the process table, not only ended): a limit passing from then on cannot count it as hung.
            QTRY_VERIFY([&] {
                const QList<FakeCall> calls = fakes.calls("flutter");
                // A nonzero childPid marks a listing whose child has started. The emulators call
                // must have an exit status and no longer have a /proc entry.
                return std::any_of(calls.cbegin(), calls.cend(), [](const FakeCall &c) { return c.childPid != 0; })
                    && std::any_of(calls.cbegin(), calls.cend(), [](const FakeCall &c) {
                           return c.arguments.value(0) == "emulators" && c.exitStatus
                               && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(c.pid));
                       });
            }());
            scheduler.advance(15s); // the splash's cap: ready, the scan goes on in the background
            QCOMPARE(boot.phase(), BootPhase::Ready);
            QVERIFY(boot.deviceScanRunning());
            scheduler.advance(45s); // the listing's time limit: SIGTERM, which it ignores
            scheduler.advance(3s);  // the kill delay: SIGKILL
        }
        // Real processes end in real time, so this waits with a real timeout while virtual time
        // stands still.
        QTRY_VERIFY_WITH_TIMEOUT(!boot.deviceScanRunning(), 10000);
        scheduler.advance(2s);
        QCOMPARE(boot.phase(), BootPhase::Ready);

        QString flutter = QDir(sdk).filePath("bin/flutter");
        // Each %1 in the expected lines becomes the path of bin/flutter under the SDK this row
        // uses.
        for (QString &line : logLines)
            line.replace(QStringLiteral("%1"), flutter);
        QCOMPARE(state.logs(), logLines);
        // The sequence reports a failed scan exactly when the row expects something in the log.
        QCOMPARE(boot.deviceScanFailed(), !logLines.isEmpty());
        // The splash's device step is computed from the same phase, path, count and failure flag
        // that the splash reads.
        const SplashContent splash =
            SplashContent::compute(boot.phase(), sdk, boot.deviceCount(), boot.deviceScanFailed());
        QCOMPARE(splash.devices.label, step);
        QCOMPARE(splash.devices.detail, detail);
        // Only the row where the listing answers marks the device step done.
        QCOMPARE(splash.devices.mark == SplashMark::Done, logLines.isEmpty());
        // The emulator listing answered: what it holds is there all the same.
        QVERIFY(std::any_of(state.devices().cbegin(), state.devices().cend(),
                            [&](const DeviceInfo &d) { return d.id == "Pixel_7"; }) == (outcome != "cannot start"));
        // No process group led by any of the tool's calls still has a running member.
        for (const FakeCall &call : fakes.calls("flutter"))
            QVERIFY(liveMembers(call.pid).isEmpty());
        QCOMPARE(state.status(), AttachStatus::idle());
    }

    // An empty path counts as present: it emits one sdkPathChanged and no deviceCountChanged. Two
    // devices then emit one deviceCountChanged and leave the path signal alone.
    void splashInputsFollowTheState()
    {
        Harness h(std::nullopt);
        QSignalSpy path(h.boot.get(), &BootSequence::sdkPathChanged);
        QSignalSpy devices(h.boot.get(), &BootSequence::deviceCountChanged);
        QVERIFY(!h.boot->hasSdkPath());
        h.state.setSdkPath(QString());
        QVERIFY(h.boot->hasSdkPath());
        QCOMPARE(h.boot->sdkPathText(), QString());
        QCOMPARE(path.count(), 1);
        QCOMPARE(devices.count(), 0);
        h.state.setDevices({DeviceInfo{}, DeviceInfo{}});
        QCOMPARE(h.boot->deviceCount(), 2);
        QCOMPARE(path.count(), 1);
        QCOMPARE(devices.count(), 1);
    }
};

// Runs on a core application without a GUI; the boot sequence needs no windows.
QTEST_GUILESS_MAIN(TestBootSequence)
#include "tst_bootsequence.moc"
