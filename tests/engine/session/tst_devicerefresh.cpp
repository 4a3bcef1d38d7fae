/*
 * Tests the device refresh of FlutterProcessManager through a Rig whose runner records each batch
 * of commands and answers each command through its respond function, keyed on the joined
 * arguments. One refresh runs the Flutter device listing, the simctl listing and the Flutter
 * emulator listing as a single batch. It merges what they print into the state's device list, may
 * move the selection, and logs and flags each listing that failed. The later cases put the runner
 * on the rig's virtual scheduler with a five-second batch delay, so overlapping refreshes,
 * shutdown and release can be stepped through in time.
 */
#include "sessionrig.h"

using namespace kestrival;
using namespace kestrival::testing;
using namespace std::chrono_literals;

// The device refresh: what a discovery finds, published one run at a time.
class TestDeviceRefresh : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- refresh -----------------------------------------------------------------------------

    void refreshMergesAndDeduplicates()
    {
        // Three listings that overlap: the booted simulator is in both the Flutter listing and
        // simctl, and the emulator listing repeats ids and names that the other two already hold.
        Rig rig;
        const QString flutterDevices = QStringLiteral(
            "[{\"id\":\"emulator-5554\",\"name\":\"Pixel 3 API 30\",\"targetPlatform\":\"android-x64\",\"emulator\":true},"
            " {\"id\":\"%1\",\"name\":\"iPhone 16 Pro\",\"targetPlatform\":\"ios\",\"emulator\":true}]")
                                           .arg(kUdid);
        const QString simctl = QStringLiteral(
            "{\"devices\":{\"com.apple.CoreSimulator.SimRuntime.iOS-18-0\":[{\"udid\":\"%1\",\"name\":\"iPhone 16 Pro\",\"state\":\"Booted\"},"
            "{\"udid\":\"SHUT\",\"name\":\"iPad\",\"state\":\"Shutdown\"}]}}")
                                   .arg(kUdid);
        const QString emulators = QString::fromUtf8("Id \u2022 Name \u2022 Manufacturer \u2022 Platform\n\n"
                                                    "Pixel_3_API_30 \u2022 pixel 3 api 30 \u2022 Google \u2022 android\n"
                                                    "emulator-5554 \u2022 Other \u2022 Google \u2022 android\n"
                                                    "SHUT \u2022 Shut \u2022 Google \u2022 android\n"
                                                    "apple_ios_simulator \u2022 iOS Simulator \u2022 Apple \u2022 ios\n"
                                                    "Resizable \u2022 Resizable API 33 \u2022 Google \u2022 android\n");
        // Any command that is neither the device listing nor the simctl listing gets the emulator
        // text; that is how flutter emulators is answered here.
        rig.runner->respond = [&](const CommandSpec &c) {
            const QString args = c.arguments.join(' ');
            return output(args == "devices --machine" ? flutterDevices : args == kSimctlList ? simctl : emulators);
        };
        rig.manager->refreshDevices();
        // The expected merge, traced from the inputs: emulator-5554 and the simulator come from
        // the Flutter listing as running devices (true, no fifth value). From simctl only the
        // shut-down iPad is new, with its udid as fifth value. From the emulator listing only
        // Resizable is new. Pixel_3_API_30 is left out, its name matching the running Pixel 3 API
        // 30 apart from case, and so are the rows whose ids are already taken and the ios row.
        const Devices expected{
            device("emulator-5554", "Pixel 3 API 30", K::androidEmulator, true, std::nullopt, true),
            device(kUdid, "iPhone 16 Pro", K::iosSimulator, true, std::nullopt, true),
            device("SHUT", "iPad", K::iosSimulator, false, QStringLiteral("SHUT"), true),
            device("Resizable", "Resizable API 33", K::androidEmulator, false, QStringLiteral("Resizable"), true),
        };
        // Devices compare as a list, so the order counts: the Flutter listing's entries first,
        // then simctl's, then the emulators'.
        QCOMPARE(rig.state.devices(), expected);
        // All three commands went out in one batch, not one batch each.
        QCOMPARE(rig.runner->batches.size(), 1);
        QCOMPARE(rig.state.selectedDeviceID(), std::optional<QString>()); // two booted: left alone
    }

    void refreshCommandsAndWorkingDirectory_data()
    {
        QTest::addColumn<bool>("withProject");
        QTest::newRow("no project") << false;
        QTest::newRow("project") << true;
    }
    void refreshCommandsAndWorkingDirectory()
    {
        QFETCH(bool, withProject);
        Rig rig;
        // With a project the Flutter commands run in its folder; without one they get no working
        // directory.
        if (withProject)
            rig.addProject("/work/app");
        rig.manager->refreshDevices();
        QCOMPARE(rig.runner->batches.size(), 1);
        // The batch holds exactly three commands in a fixed order: device listing, simctl listing,
        // emulator listing.
        const QList<CommandSpec> batch = rig.runner->batches.first();
        QCOMPARE(batch.size(), 3);
        const QString flutter = QStringLiteral(KESTRIVAL_TEST_FAKES "/bin/flutter");
        const auto cwd = withProject ? std::optional<QString>("/work/app") : std::nullopt;
        QCOMPARE(batch[0].executable, flutter);
        QCOMPARE(batch[0].arguments, QStringList({"devices", "--machine"}));
        QCOMPARE(batch[0].cwd, cwd);
        // xcrun runs from its own path and never gets the project folder, with or without a
        // project.
        QCOMPARE(batch[1].executable, QStringLiteral("/fake/xcrun"));
        QCOMPARE(batch[1].arguments.join(' '), kSimctlList);
        QCOMPARE(batch[1].cwd, std::optional<QString>());
        QCOMPARE(batch[2].executable, flutter);
        QCOMPARE(batch[2].arguments, QStringList({"emulators"}));
        QCOMPARE(batch[2].cwd, cwd);
        // Every command of the batch is bounded by 60 s; the timed-out case in refreshOutcomes
        // logs that bound.
        for (const CommandSpec &command : batch)
            QCOMPARE(command.timeLimit, std::chrono::nanoseconds(60s));
        QVERIFY(rig.state.devices().isEmpty()); // empty output: no devices
    }

    void refreshSelection_data()
    {
        QTest::addColumn<QStringList>("bootedIDs");
        QTest::addColumn<QString>("expected"); // empty: the earlier selection stands
        QTest::newRow("none booted") << QStringList{} << "";
        QTest::newRow("one booted replaces the choice") << QStringList{"b1"} << "b1";
        QTest::newRow("two booted") << QStringList{"b1", "b2"} << "";
    }
    void refreshSelection()
    {
        QFETCH(QStringList, bootedIDs);
        QFETCH(QString, expected);
        Rig rig;
        // The disconnected entry is always present; an entry holding only an id counts as a booted
        // device for the selection rule.
        QStringList objects{"{\"id\":\"off\",\"isConnected\":false}"};
        for (const QString &id : bootedIDs)
            objects << QStringLiteral("{\"id\":\"%1\"}").arg(id);
        const QString json = "[" + objects.join(',') + "]";
        rig.runner->respond = [&](const CommandSpec &c) {
            return output(c.arguments.join(' ') == "devices --machine" ? json : QString());
        };
        // gone is in no listing. The rows show that this stale selection is kept unless exactly
        // one booted device offers a replacement: zero or two booted leave gone in place.
        rig.state.setSelectedDeviceID(QStringLiteral("gone"));
        rig.manager->refreshDevices();
        // The disconnected device is still published, so the count is one plus the booted ones,
        // e.g. 3 for two booted.
        QCOMPARE(rig.state.devices().size(), 1 + bootedIDs.size());
        QCOMPARE(rig.state.selectedDeviceID(), std::optional<QString>(expected.isEmpty() ? "gone" : expected));
    }

    void refreshOutcomes_data()
    {
        QTest::addColumn<CaptureResult>("devices");
        QTest::addColumn<CaptureResult>("xcrun");
        QTest::addColumn<QStringList>("logLines");
        const QString flutter = QStringLiteral(KESTRIVAL_TEST_FAKES "/bin/flutter");
        // A one-device listing that every row with a working Flutter reuses.
        const CaptureResult fine = output(devicesJson("R5CT30", "Galaxy", "android-arm64", false));
        // Exit -1 with a could-not-start message is a program that did not start. For xcrun this
        // gives no log line, as the first row shows, while the same case for flutter is logged.
        const CaptureResult missingXcrun{QString(), "The command \"/fake/xcrun\" could not be started: No such file or directory", -1};
        QTest::newRow("all answer; no xcrun here") << fine << missingXcrun << QStringList{};
        QTest::newRow("flutter cannot start")
            << CaptureResult{QString(), "The command \"" + flutter + "\" could not be started: Permission denied", -1}
            << missingXcrun
            << QStringList{"flutter devices --machine could not be run: The command \"" + flutter
                           + "\" could not be started: Permission denied"};
        // Only the Error line of stderr is quoted, not the download notice before it or the blank
        // lines after it.
        QTest::newRow("flutter exits 1 with its reason on stderr")
            << CaptureResult{QString(), "Downloading Dart SDK...\nError: Unable to find git in your PATH.\n\n", 1}
            << missingXcrun
            << QStringList{"flutter devices --machine failed with status 1: Error: Unable to find git in your PATH."};
        QTest::newRow("flutter exits 1 without a word") << CaptureResult{QString(), QString(), 1} << missingXcrun
                                                        << QStringList{"flutter devices --machine failed with status 1"};
        // The fourth field marks the run as timed out; the log then names the 60 s bound instead
        // of the exit status 9.
        QTest::newRow("flutter does not answer in time")
            << CaptureResult{QString(), QString(), 9, true} << missingXcrun
            << QStringList{"flutter devices --machine did not answer within 60 s and was ended"};
        // Text printed before the JSON array does not stop the listing from being read and is not
        // logged.
        QTest::newRow("a progress line before the listing")
            << output("Loading devices...                                                   6.0s\n"
                      + devicesJson("R5CT30", "Galaxy", "android-arm64", false))
            << missingXcrun << QStringList{};
        // Exit 0 without an array is still a failure, and the log quotes what was printed in its
        // place.
        QTest::newRow("flutter exits 0 without a listing")
            << output("Waiting for another flutter command to release the startup lock...\n") << missingXcrun
            << QStringList{"flutter devices --machine printed no device list: Waiting for another flutter command "
                           "to release the startup lock..."};
        // An xcrun that starts but exits non-zero is logged like a failing flutter: command,
        // status and stderr, with the trailing newline trimmed.
        QTest::newRow("an xcrun that is there but fails")
            << fine << CaptureResult{QString(), "xcrun: error: unable to find utility \"simctl\"\n", 72}
            << QStringList{"xcrun simctl list devices available --json failed with status 72: xcrun: error: unable "
                           "to find utility \"simctl\""};
    }
    void refreshOutcomes()
    {
        QFETCH(CaptureResult, devices);
        QFETCH(CaptureResult, xcrun);
        QFETCH(QStringList, logLines);
        Rig rig;
        rig.runner->respond = [&](const CommandSpec &c) {
            const QString args = c.arguments.join(' ');
            // The emulator listing always answers with empty output here, so only the two listings
            // under test can fail.
            return args == "devices --machine" ? devices : args == kSimctlList ? xcrun : output(QString());
        };
        rig.state.setDeviceScanFailed(!logLines.isEmpty()); // the last scan said otherwise
        rig.manager->refreshDevices();
        QCOMPARE(rig.state.logs(), logLines);
        // The flag now matches this run, having started at the opposite value, so the refresh both
        // sets and clears it.
        QCOMPARE(rig.state.deviceScanFailed(), !logLines.isEmpty());
        // What the listings that answered hold is published all the same.
        QCOMPARE(rig.state.devices().size(), devices.output.contains('[') ? 1 : 0);
        // A failed listing changes the log and the scan flag, not the attach status, which stays
        // idle.
        QCOMPARE(rig.state.status(), AttachStatus::idle());
    }

    void refreshesNeverOverlap()
    {
        Rig rig;
        rig.runner->scheduler = &rig.scheduler;
        // Each batch ends 5 s of virtual time after it starts, and only when the scheduler is
        // advanced.
        rig.runner->batchDelay = 5s; // a slow tool
        std::optional<bool> first;
        std::optional<bool> second;
        std::optional<bool> third;
        // The coroutine lambda takes the manager and the flag as parameters, not captures.
        // Parameters are copied into the coroutine frame, while captures would live in the
        // temporary lambda, which is gone once the statement ends.
        const auto refresh = [&](std::optional<bool> *done) {
            // The task runs at once up to its first suspension, so its batch is recorded before
            // refresh returns; the flag is set only once refreshDevices has completed.
            [](FlutterProcessManager &m, std::optional<bool> *d) -> QCoro::Task<> {
                co_await m.refreshDevices();
                *d = true;
            }(*rig.manager, done);
        };
        refresh(&first);
        refresh(&second); // while the first runs: one more run after it ...
        refresh(&third);  // ... which this one joins
        // Only the first run has started; the two later calls wait behind it.
        QCOMPARE(rig.runner->batches.size(), 1);
        // At 5 s the first batch ends, its waiter finishes, and the single follow-up run starts at
        // once.
        rig.scheduler.advance(5s);
        QCOMPARE(first, std::optional(true));
        QVERIFY(!second && !third);
        QCOMPARE(rig.runner->batches.size(), 2);
        // At 10 s the follow-up ends, and both calls made during the first run finish together.
        rig.scheduler.advance(5s);
        QCOMPARE(second, std::optional(true));
        QCOMPARE(third, std::optional(true));
        QCOMPARE(rig.runner->batches.size(), 2);
        // The runner never had two batches in flight.
        QCOMPARE(rig.runner->maxBatchesRunning, 1);
        // Once all have ended, a refresh runs at once again.
        refresh(&first);
        QCOMPARE(rig.runner->batches.size(), 3);
        // The last run is let finish, so no task is left waiting when the rig goes.
        rig.scheduler.advance(5s);
    }

    void refreshWaitersEndWithTheManager_data()
    {
        QTest::addColumn<bool>("released"); // else shut down
        QTest::newRow("shut down while a discovery runs") << false;
        QTest::newRow("released while a discovery runs") << true;
    }
    void refreshWaitersEndWithTheManager()
    {
        QFETCH(bool, released);
        Rig rig;
        rig.runner->scheduler = &rig.scheduler;
        rig.runner->batchDelay = 5s;
        // One booted device in the listing, so a published result shows up in the device count.
        rig.runner->respond = [](const CommandSpec &c) {
            return output(c.arguments.join(' ') == "devices --machine" ? QStringLiteral("[{\"id\":\"b1\"}]")
                                                                       : QString());
        };
        std::optional<bool> first;
        std::optional<bool> second;
        const auto refresh = [&](std::optional<bool> *done) {
            [](FlutterProcessManager &m, std::optional<bool> *d) -> QCoro::Task<> {
                co_await m.refreshDevices();
                *d = true;
            }(*rig.manager, done);
        };
        refresh(&first);
        refresh(&second); // asks for a run after this one
        if (released) {
            // The manager is destroyed while its discovery still runs and a second run is asked
            // for.
            rig.manager.reset();
            // Both go with the manager, and what the discovery still finds lands nowhere.
            QTRY_VERIFY(first && second);
            rig.scheduler.advance(5s);
            QVERIFY(rig.state.devices().isEmpty());
        } else {
            // shutdown while the discovery runs, with the second run still asked for.
            rig.manager->shutdown();
            QVERIFY(!first && !second); // the running discovery still ends
            rig.scheduler.advance(5s);
            // Its result is published, both go, and the run asked for does not start.
            QCOMPARE(rig.state.devices().size(), 1);
            QCOMPARE(first, std::optional(true));
            QCOMPARE(second, std::optional(true));
            // A refresh after shutdown starts nothing, which the batch count below confirms.
            rig.manager->refreshDevices();
        }
        // In both branches only the first batch ever ran, and none is left running.
        QCOMPARE(rig.runner->batches.size(), 1);
        QCOMPARE(rig.runner->batchesRunning, 0);
    }

    void aRefreshClearsTheSdkErrorOfARunningSession_data()
    {
        QTest::addColumn<QString>("session"); // "none", "attaching", "connected"
        QTest::addColumn<bool>("running");
        QTest::addColumn<AttachStatus>("after");
        // Once the SDK is found again, the status goes back to what the session implies: idle
        // without one, else attaching or connected.
        QTest::newRow("no session") << "none" << false << AttachStatus::idle();
        QTest::newRow("attaching") << "attaching" << true << AttachStatus::attaching();
        QTest::newRow("connected") << "connected" << true << AttachStatus::connected();
    }
    void aRefreshClearsTheSdkErrorOfARunningSession()
    {
        QFETCH(QString, session);
        QFETCH(bool, running);
        QFETCH(AttachStatus, after);
        Rig rig;
        if (session == "connected")
            rig.connect();
        else if (session == "attaching")
            rig.attach();
        QCOMPARE(rig.state.sessionRunning(), running);
        // A folder without the tool is chosen: the refresh it starts says so; the session runs on.
        rig.state.setSdkPath(rig.home.path());
        rig.manager->refreshDevices();
        // The SDK error replaces the status even with a session running, and the session is
        // neither stopped nor replaced.
        QCOMPARE(rig.state.status(), AttachStatus::error("Flutter SDK not found"));
        QCOMPARE(rig.state.sessionRunning(), running);
        QCOMPARE(rig.manager->session().hasSession(), running);
        // The right folder again.
        rig.state.setSdkPath(QStringLiteral(KESTRIVAL_TEST_FAKES));
        // The second refresh finds the tool again and clears the SDK error.
        rig.manager->refreshDevices();
        QCOMPARE(rig.state.status(), after);
        // The running session is stopped, so the test ends with no session.
        if (running) {
            rig.manager->stop();
            QVERIFY(!rig.state.sessionRunning());
        }
    }

    void refreshWithoutSdk()
    {
        Rig rig;
        const Devices before{kPhone};
        // A device list set before a refresh that has no SDK path at all.
        rig.state.setDevices(before);
        rig.state.setSdkPath(std::nullopt);
        rig.manager->refreshDevices();
        QCOMPARE(rig.state.status(), AttachStatus::error("Flutter SDK not found"));
        // The old list is kept, not emptied, and no command runs.
        QCOMPARE(rig.state.devices(), before);
        QVERIFY(rig.runner->calls.isEmpty());
    }
};

// Runs the test slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestDeviceRefresh)
#include "tst_devicerefresh.moc"
