/*
 * Tests bootIfNeeded over the Rig: which commands a boot runs, how it polls on virtual time, when
 * it gives up, and what status, launch progress and selected device it leaves. Each test starts
 * the boot coroutine through store and advances rig.scheduler to the moment of interest; result
 * stays empty until the boot finishes. The runner's respond lambda scripts what each command
 * prints, and counting calls and batches tells the polls apart from the refresh that closes a
 * successful boot. Simulator polls come every 2 s and emulator polls every 3 s, with 60 of each
 * before the boot times out.
 */
#include "sessionrig.h"

using namespace kestrival;
using namespace kestrival::testing;
using namespace std::chrono_literals;

// The boots: a simulator or emulator started, polled until it is up, then the devices refreshed.
class TestDeviceBoots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- boot --------------------------------------------------------------------------------

    void aBootWhoseManagerGoesDuringItsLastRefreshLeadsNowhere()
    {
        // The device came up, but the manager went while the list was read again: whoever
        // awaits the boot must not go on to attach through it.
        Rig rig;
        // Giving the runner the scheduler and a 5 s batch delay keeps the closing refresh running
        // on virtual time while the manager is destroyed.
        rig.runner->scheduler = &rig.scheduler;
        rig.runner->batchDelay = 5s;
        rig.runner->respond = [](const CommandSpec &) { return output(simctlJson(kUdid, true)); };
        std::optional<bool> result;
        store(rig.manager->bootIfNeeded(kSimulator), &result);
        rig.scheduler.advance(2s); // the first poll finds it booted; the list is being read
        QVERIFY(!result);
        rig.manager.reset();
        // QTRY_VERIFY spins the event loop until the task finishes, which it does with false.
        QTRY_VERIFY(result);
        QCOMPARE(result, std::optional(false));
        rig.scheduler.advance(5s); // the listing still running ends, and what it finds lands nowhere
        // The listing that ends after the manager is gone changes no state, so the device list
        // stays empty.
        QVERIFY(rig.state.devices().isEmpty());
    }

    void bootSimulatorTimesOutAfterSixtyPolls()
    {
        Rig rig;
        rig.runner->respond = [](const CommandSpec &) { return output(simctlJson(kUdid, false)); };
        std::optional<bool> result;
        store(rig.manager->bootIfNeeded(kSimulator), &result);
        QCOMPARE(rig.state.status(), AttachStatus::bootingSimulator());
        QCOMPARE(rig.state.launchProgressLabel(), QString::fromUtf8("Booting simulator\u2026"));
        // The boot command and the opening of the Simulator app both run at once, before any poll.
        QCOMPARE(rig.runner->calls.size(), 2);
        QCOMPARE(rig.runner->calls[0].executable, QStringLiteral("/fake/xcrun"));
        QCOMPARE(rig.runner->calls[0].arguments, QStringList({"simctl", "boot", kUdid}));
        QCOMPARE(rig.runner->calls[1].executable, QStringLiteral("/fake/open"));
        QCOMPARE(rig.runner->calls[1].arguments, QStringList({"-a", "Simulator"}));
        // 118 s covers 59 polls at 2 s each; the 60th, at 120 s, ends the boot with false.
        rig.scheduler.advance(118s);
        QCOMPARE(rig.runner->count(kSimctlList), 59);
        QVERIFY(!result);
        rig.scheduler.advance(2s);
        QCOMPARE(rig.runner->count(kSimctlList), 60);
        QCOMPARE(result, std::optional(false));
        QCOMPARE(rig.lastLog(), "Timed out waiting for simulator " + kUdid + " to boot");
        QCOMPARE(rig.state.status(), AttachStatus::error("Simulator boot timed out"));
        QVERIFY(!rig.state.launchProgress());
        QCOMPARE(rig.state.launchProgressLabel(), QString());
        // No polls run after the time-out, however much more time passes.
        rig.scheduler.advance(60s);
        QCOMPARE(rig.runner->count(kSimctlList), 60);
    }

    void bootSimulatorUpAtThirdPoll_data()
    {
        QTest::addColumn<QString>("session"); // "none", "connected", "attaching", "error"
        QTest::addColumn<bool>("statusChangedMeanwhile");
        QTest::addColumn<AttachStatus>("status");
        QTest::newRow("status still booting: idle") << "none" << false << AttachStatus::idle();
        QTest::newRow("status changed meanwhile: kept") << "none" << true << AttachStatus::attaching();
        QTest::newRow("a connected session runs on: connected again") << "connected" << false << AttachStatus::connected();
        QTest::newRow("an attach still waits for its app: attaching") << "attaching" << false << AttachStatus::attaching();
        QTest::newRow("a session that reported an error: the error")
            << "error" << false << AttachStatus::error("Error: no app");
    }
    void bootSimulatorUpAtThirdPoll()
    {
        QFETCH(QString, session);
        QFETCH(bool, statusChangedMeanwhile);
        QFETCH(AttachStatus, status);
        Rig rig;
        if (session == "connected")
            rig.connect();
        else if (session != "none")
            rig.attach();
        if (session == "error")
            rig.line("Error: no app");
        // Progress starts above the 0.1 the boot would set, to show that the boot never lowers it.
        rig.state.setLaunchProgress(0.4);
        int polls = 0;
        rig.runner->respond = [&](const CommandSpec &c) {
            if (c.arguments.join(' ') != kSimctlList)
                return output(QString());
            // The closing refresh runs as a batch, so while no batch exists each listing is a
            // poll, and only polls advance the counter.
            if (rig.runner->batches.isEmpty()) // not the closing refresh
                ++polls;
            // The device reads as booted from the third poll on, which comes at 6 s.
            return output(simctlJson(kUdid, polls >= 3));
        };
        std::optional<bool> result;
        store(rig.manager->bootIfNeeded(kSimulator), &result);
        QCOMPARE(rig.state.launchProgress(), std::optional(0.4)); // never lowered by the boot's 0.1
        if (statusChangedMeanwhile)
            rig.state.setStatus(AttachStatus::attaching());
        // 5999 ms falls just before the third poll at 6000 ms.
        rig.scheduler.advance(5999ms);
        QVERIFY(!result);
        rig.scheduler.advance(1ms);
        QCOMPARE(result, std::optional(true));
        QCOMPARE(polls, 3);
        QCOMPARE(rig.runner->batches.size(), 1); // the closing refresh
        // The boot leaves idle only when nothing else happened; a status set meanwhile, or the
        // status of a session that already existed, stays in place, per the row.
        QCOMPARE(rig.state.status(), status);
        QVERIFY(!rig.state.launchProgress());
        // The simulator that came up becomes the selected device.
        QCOMPARE(rig.state.selectedDeviceID(), std::optional(kUdid));
        // Hot Reload answers again at once.
        rig.manager->hotReload();
        // Only a connected session gets the reload key, and nothing else has been sent to it.
        if (session == "connected")
            QCOMPARE(rig.session()->sent, QStringList{"r\n"});
    }

    void bootAlreadyBootedOrUnbootable_data()
    {
        QTest::addColumn<DeviceInfo>("device");
        QTest::addColumn<bool>("expected");
        DeviceInfo bootedSim = kSimulator;
        bootedSim.isBooted = true;
        DeviceInfo offPhone = kPhone;
        offPhone.isBooted = false;
        // Neither a phone nor a device of kind other can be booted here, so these rows give false
        // without running any command.
        DeviceInfo offOther{"web", "Web", K::other, false, std::nullopt, false};
        QTest::newRow("booted simulator") << bootedSim << true;
        QTest::newRow("booted phone") << kPhone << true;
        QTest::newRow("phone not booted") << offPhone << false;
        QTest::newRow("other not booted") << offOther << false;
    }
    void bootAlreadyBootedOrUnbootable()
    {
        QFETCH(DeviceInfo, device);
        QFETCH(bool, expected);
        Rig rig;
        // Status and progress are preset so the test can show that a boot with nothing to do
        // leaves both untouched.
        rig.state.setStatus(AttachStatus::error("keep"));
        rig.state.setLaunchProgress(0.3);
        std::optional<bool> result;
        store(rig.manager->bootIfNeeded(device), &result);
        QCOMPARE(result, std::optional(expected));
        QVERIFY(rig.runner->calls.isEmpty());
        QCOMPARE(rig.state.status(), AttachStatus::error("keep"));
        QCOMPARE(rig.state.launchProgress(), std::optional(0.3));
    }

    void bootEmulatorSucceedsOnAnyBootedEmulator()
    {
        Rig rig;
        rig.addProject("/work/app");
        rig.runner->respond = [&](const CommandSpec &c) {
            // The listing is empty until the launch has been made; after that it shows an emulator
            // under another id and name, which still counts.
            const bool launched = rig.runner->count("emulators --launch Pixel_7") > 0;
            return output(c.arguments.join(' ') != "devices --machine" ? QString()
                              : launched ? devicesJson("emulator-5556", "Other AVD", "android-arm64", true)
                                         : QStringLiteral("[]"));
        };
        std::optional<bool> result;
        store(rig.manager->bootIfNeeded(kEmulator), &result);
        QCOMPARE(rig.state.status(), AttachStatus::waitingForDevice());
        QCOMPARE(rig.state.launchProgressLabel(), QString::fromUtf8("Launching emulator\u2026"));
        QCOMPARE(rig.runner->calls.size(), 2); // what runs now, then the launch
        QCOMPARE(rig.runner->calls[0].arguments, QStringList({"devices", "--machine"}));
        QCOMPARE(rig.runner->calls[1].arguments, QStringList({"emulators", "--launch", "Pixel_7"}));
        // The emulator launch runs in the added project's folder.
        QCOMPARE(rig.runner->calls[1].cwd, std::optional<QString>("/work/app"));
        // The first poll comes at 3 s and already sees an emulator.
        rig.scheduler.advance(2999ms);
        QVERIFY(!result);
        rig.scheduler.advance(1ms);
        QCOMPARE(result, std::optional(true));
        QCOMPARE(rig.state.status(), AttachStatus::idle());
        QVERIFY(!rig.state.launchProgress());
    }

    void bootEmulatorWaitsForTheOneItStarted_data()
    {
        QTest::addColumn<QString>("lastRefresh"); // JSON objects the last refresh listed
        QTest::addColumn<QString>("atLaunch");    // JSON objects listed just before the launch
        QTest::addColumn<QStringList>("polls");   // what each poll lists
        QTest::addColumn<int>("upAtPoll");
        QTest::addColumn<QString>("attachedID");
        const QString other = QStringLiteral(
            "{\"id\":\"emulator-5554\",\"name\":\"Other AVD\",\"targetPlatform\":\"android-x64\",\"emulator\":true}");
        const QString started = QStringLiteral(
            "{\"id\":\"emulator-5556\",\"name\":\"sdk gphone64 x86 64\",\"targetPlatform\":\"android-x64\",\"emulator\":true}");
        const QString named = QStringLiteral(
            "{\"id\":\"emulator-5554\",\"name\":\"Pixel 7\",\"targetPlatform\":\"android-x64\",\"emulator\":true}");
        QTest::newRow("another one already running: waits for the new one")
            << other << other << QStringList{"[" + other + "]", "[" + other + "]", "[" + other + "," + started + "]"}
            << 3 << "emulator-5556";
        QTest::newRow("another one started since the last refresh: waits for the new one")
            << QString() << other
            << QStringList{"[" + other + "]", "[" + other + "]", "[" + other + "," + started + "]"} << 3
            << "emulator-5556";
        QTest::newRow("none running before: the first that runs")
            << QString() << QString() << QStringList{"[]", "[" + started + "]"} << 2 << "emulator-5556";
        QTest::newRow("one listed before under the chosen name")
            << named << named << QStringList{"[" + named + "]"} << 1 << "emulator-5554";
    }
    void bootEmulatorWaitsForTheOneItStarted()
    {
        QFETCH(QString, lastRefresh);
        QFETCH(QString, atLaunch);
        QFETCH(QStringList, polls);
        QFETCH(int, upAtPoll);
        QFETCH(QString, attachedID);
        Rig rig;
        rig.addProject("/work/app");
        rig.runner->respond = [&](const CommandSpec &c) {
            // This responder serves only refreshDevices, so the manager's last refresh lists the
            // lastRefresh objects.
            return output(c.arguments.join(' ') == "devices --machine" ? "[" + lastRefresh + "]" : QString());
        };
        rig.manager->refreshDevices();
        // Batches made so far; any batch beyond these is the closing refresh of the boot.
        const qsizetype refreshes = rig.runner->batches.size();
        int poll = 0;
        rig.runner->respond = [&](const CommandSpec &c) {
            if (c.arguments.join(' ') != "devices --machine")
                return output(QString());
            // Before the launch, the listing shows what is already running.
            if (rig.runner->count("emulators --launch Pixel_7") == 0)
                return output("[" + atLaunch + "]");
            if (rig.runner->batches.size() == refreshes) // a poll, not the closing refresh
                ++poll;
            // Poll n reads polls[n - 1], clamped to the last entry, so the closing refresh sees
            // the same list as the final poll.
            return output(polls.at(std::min<qsizetype>(poll, polls.size()) - 1));
        };
        std::optional<bool> result;
        store(rig.manager->bootIfNeeded(kEmulator), &result);
        // This lands on the poll just before the one that finds the emulator; with upAtPoll 3, for
        // example, it stops at 6 s, on the second poll.
        rig.scheduler.advance(3s * (upAtPoll - 1));
        QVERIFY(!result);
        rig.scheduler.advance(3s);
        QCOMPARE(result, std::optional(true));
        QCOMPARE(poll, upAtPoll);
        QCOMPARE(rig.state.selectedDeviceID(), std::optional(attachedID));
        // The attach that follows goes to the emulator that came up.
        rig.attach(kEmulator);
        // The attach uses the id of the emulator that came up, not the name of the virtual device.
        QCOMPARE(rig.session()->arguments, QStringList({"attach", "-d", attachedID}));
    }

    void bootEmulatorTimesOut()
    {
        Rig rig;
        std::optional<bool> result;
        store(rig.manager->bootIfNeeded(kEmulator), &result);
        // 177 s covers 59 polls at 3 s each; the 60th, at 180 s, ends the boot.
        rig.scheduler.advance(177s);
        QVERIFY(!result);
        rig.scheduler.advance(3s);
        QCOMPARE(result, std::optional(false));
        QCOMPARE(rig.runner->count("devices --machine"), 61); // what ran before the launch, then 60 polls
        QCOMPARE(rig.lastLog(), QStringLiteral("Timed out waiting for emulator Pixel_7"));
        QCOMPARE(rig.state.status(), AttachStatus::error("Android emulator boot timed out"));
        QVERIFY(!rig.state.launchProgress());
    }

    void bootEmulatorWithoutSdk()
    {
        Rig rig;
        // Without an SDK the emulator boot fails at once, runs no command and leaves progress as
        // it was.
        rig.state.setSdkPath(std::nullopt);
        rig.state.setLaunchProgress(0.3);
        std::optional<bool> result;
        store(rig.manager->bootIfNeeded(kEmulator), &result);
        QCOMPARE(result, std::optional(false));
        QCOMPARE(rig.state.status(), AttachStatus::error("Flutter SDK not found"));
        QCOMPARE(rig.state.launchProgress(), std::optional(0.3));
        QVERIFY(rig.runner->calls.isEmpty());
    }

    void cancelledBootPollsOnWithoutWaits()
    {
        Rig rig;
        const CancelToken token = CancelToken::create();
        std::optional<bool> result;
        store(rig.manager->bootIfNeeded(kSimulator, token), &result);
        // By 2500 ms only the first poll, at 2 s, has run.
        rig.scheduler.advance(2500ms);
        QCOMPARE(rig.runner->count(kSimctlList), 1);
        token.cancel();
        QCOMPARE(result, std::optional(false)); // 59 more polls at once, then the usual time-out
        QCOMPARE(rig.runner->count(kSimctlList), 60);
        // No virtual time passes after the cancel.
        QCOMPARE(rig.scheduler.now(), Scheduler::TimePoint(2500ms));
        QCOMPARE(rig.state.status(), AttachStatus::error("Simulator boot timed out"));
    }
};

// A GUI-less main is enough, since the tests need only the event loop and virtual time.
QTEST_GUILESS_MAIN(TestDeviceBoots)
#include "tst_deviceboots.moc"
