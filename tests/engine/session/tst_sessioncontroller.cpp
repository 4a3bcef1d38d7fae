/*
 * Tests SessionController through the manager and a Rig whose factory records each session
 * started, with its executable, arguments and folder, its starts, stops, keystrokes and release,
 * and lets the test emit lines and an exit from it. An attach starts flutter attach. If no app
 * connects within 10 s, reports an early end, or the attach ends before connecting without having
 * reported an error, the same project is run with flutter run instead. Each line is logged and may
 * move the status, progress and DevTools address; reload and restart revert to connected after 600
 * ms, and the progress clears 800 ms after connecting. All timers run on the rig's virtual
 * scheduler.
 */
#include "sessionrig.h"

using namespace kestrival;
using namespace kestrival::testing;
using namespace std::chrono_literals;

// The session: attach, the fallback to `flutter run`, the output lines, reload, restart, stop.
class TestSessionController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- attach ------------------------------------------------------------------------------

    void attachStartsTheSession()
    {
        Rig rig;
        rig.addProject("/work/app", QStringLiteral("lib/main_dev.dart"), QStringLiteral("dev"));
        // A DevTools address left from before, which the attach must clear.
        rig.state.setDevToolsURL(QUrl("http://127.0.0.1:1/old"));
        rig.attach();
        // Exactly one session was made, and it was started once.
        QCOMPARE(rig.factory->sessions.size(), 1);
        const auto s = rig.session();
        // The tool is the flutter under the SDK path the rig sets, KESTRIVAL_TEST_FAKES.
        QCOMPARE(s->executable, QStringLiteral(KESTRIVAL_TEST_FAKES "/bin/flutter"));
        // No --flavor: `flutter attach` rejects it with a usage error
        // (tests/fixtures/run_attach_text/06_attach_flavor_usage_error_real.txt); the fallback run gets it.
        QCOMPARE(s->arguments, QStringList({"attach", "-d", "R5CT30", "--target", "lib/main_dev.dart"}));
        QCOMPARE(s->cwd, std::optional<QString>("/work/app"));
        QCOMPARE(s->starts, 1);
        QCOMPARE(rig.state.status(), AttachStatus::attaching());
        // An attach starts the progress at 0.1 with the waiting label.
        QCOMPARE(rig.state.launchProgress(), std::optional(0.1));
        QCOMPARE(rig.state.launchProgressLabel(), kWaiting);
        QVERIFY(!rig.state.devToolsURL());
        // The session reads its lines as attach output until a fallback switches it to run.
        QCOMPARE(rig.manager->session().streamMode(), SessionController::StreamMode::attach);
    }

    void emptyTargetAndFlavorAreLeftOut()
    {
        Rig rig;
        // A project with an empty target and an empty flavor.
        rig.addProject("/work/app", QString(), QString());
        // Both static builders drop the option altogether rather than passing an empty value.
        QCOMPARE(SessionController::attachArguments(rig.attachedProject(), kPhone), QStringList({"attach", "-d", "R5CT30"}));
        QCOMPARE(SessionController::runArguments(rig.attachedProject(), kPhone), QStringList({"run", "-d", "R5CT30"}));
    }

    void attachAgainReplacesTheSession()
    {
        Rig rig;
        rig.connect();
        // The reload leaves a revert to connected pending.
        rig.manager->hotReload();
        rig.attach();
        QCOMPARE(rig.factory->sessions.size(), 2);
        // The replaced session is stopped once and released.
        QCOMPARE(rig.session(0)->stops, 1);
        QVERIFY(rig.session(0)->released);
        QVERIFY(!rig.state.devToolsURL());
        QCOMPARE(rig.state.status(), AttachStatus::attaching());
        rig.scheduler.advance(1s); // the cancelled revert does not turn attaching into connected
        QCOMPARE(rig.state.status(), AttachStatus::attaching());
    }

    void attachWithoutSdkKeepsTheRunningSession()
    {
        Rig rig;
        rig.connect();
        // The SDK path goes away while a session is connected.
        rig.state.setSdkPath(std::nullopt);
        rig.attach();
        QCOMPARE(rig.state.status(), AttachStatus::error("Flutter SDK not found"));
        // No second session is made, and the first is not stopped.
        QCOMPARE(rig.factory->sessions.size(), 1);
        QCOMPARE(rig.session()->stops, 0);
        QVERIFY(rig.manager->session().hasSession());
        // The old session still prints into the log.
        rig.line("flutter: still printing");
        QCOMPARE(rig.lastLog(), QStringLiteral("flutter: still printing"));
    }

    void deviceIdsAreNeverOptions_data()
    {
        QTest::addColumn<bool>("boot");
        QTest::addColumn<DeviceInfo>("device");
        QTest::addColumn<QString>("message"); // empty: the tool runs
        // DeviceInfo is built from an id, a name, a kind, a flag, an optional fifth value and one
        // more flag; the boot rows put the leading dash in either the id or the fifth value.
        const DeviceInfo dashPhone{"-x", "Odd", K::realDevice, true, std::nullopt, true};
        // The simulator's own id is fine, but its fifth value starts with dashes and is refused
        // all the same.
        const DeviceInfo simWithDashUdid{kUdid, "iPhone", K::iosSimulator, false, QStringLiteral("--set"), true};
        const DeviceInfo simWithDashId{"-h", "iPhone", K::iosSimulator, false, std::nullopt, true};
        const DeviceInfo dashEmulator{"-wipe-data", "Pixel", K::androidEmulator, false, QStringLiteral("-wipe-data"), true};
        // A hyphen inside an id is fine; only a leading one is refused.
        const DeviceInfo hyphenInside{"emulator-5554", "sdk gphone64 x86 64", K::androidEmulator, true, std::nullopt, true};
        // Rows with boot false go through attach; the others go through bootIfNeeded.
        QTest::newRow("attach") << false << dashPhone << "Device id \"-x\" is not valid";
        QTest::newRow("attach, hyphen inside") << false << hyphenInside << "";
        QTest::newRow("simulator boot id") << true << simWithDashUdid << "Device id \"--set\" is not valid";
        QTest::newRow("simulator id") << true << simWithDashId << "Device id \"-h\" is not valid";
        QTest::newRow("emulator id") << true << dashEmulator << "Device id \"-wipe-data\" is not valid";
    }
    void deviceIdsAreNeverOptions()
    {
        QFETCH(bool, boot);
        QFETCH(DeviceInfo, device);
        QFETCH(QString, message);
        Rig rig;
        // A connected session runs already, so the test can show that a refused id leaves it
        // alone.
        rig.connect();
        // A progress value that the refusal must not reset.
        rig.state.setLaunchProgress(0.3);
        std::optional<bool> booted;
        // The boot's result lands in booted, which stays empty for the attach rows.
        if (boot)
            store(rig.manager->bootIfNeeded(device), &booted);
        else
            rig.attach(device);
        // An accepted id makes a second session, with the id passed as it is after -d.
        if (message.isEmpty()) {
            QCOMPARE(rig.factory->sessions.size(), 2);
            QCOMPARE(rig.session()->arguments, QStringList({"attach", "-d", device.id}));
            return;
        }
        // The refusal names the offending id in the status.
        QCOMPARE(rig.state.status(), AttachStatus::error(message));
        QCOMPARE(booted, boot ? std::optional(false) : std::nullopt);
        // No command ran: the id was refused before any tool started.
        QVERIFY(rig.runner->calls.isEmpty());
        QCOMPARE(rig.factory->sessions.size(), 1); // the running session is left as it was
        QCOMPARE(rig.session()->stops, 0);
        QCOMPARE(rig.state.launchProgress(), std::optional(0.3));
    }

    // ---- the line handler --------------------------------------------------------------------

    void lineHandler_data()
    {
        // Each row sets a status and a progress, feeds one line, and expects the status, progress,
        // label and DevTools address after it; an empty url means none.
        QTest::addColumn<AttachStatus>("before");
        QTest::addColumn<double>("progressBefore");
        QTest::addColumn<QString>("line");
        QTest::addColumn<AttachStatus>("status");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("url");
        const AttachStatus attaching = AttachStatus::attaching();
        const AttachStatus connected = AttachStatus::connected();
        const QString connecting = QString::fromUtf8("Connecting\u2026");

        // A debug launch moves the progress from 0.1 to 0.25 and sets its label.
        QTest::newRow("debug launch") << attaching << 0.1 << "Launching lib/main.dart on iPhone 16 Pro in debug mode..."
                                      << attaching << 0.25 << QString::fromUtf8("Launching on device\u2026") << "";
        // Profile and release launches have no milestone, so progress and label stay as the attach
        // left them.
        QTest::newRow("profile launch moves nothing")
            << attaching << 0.1 << "Launching lib/main.dart on iPhone 16 Pro in profile mode..." << attaching << 0.1
            << kWaiting << "";
        QTest::newRow("release launch moves nothing")
            << attaching << 0.1 << "Launching lib/main.dart on Pixel in release mode..." << attaching << 0.1 << kWaiting << "";
        // The progress never goes back: 0.85 stays although this milestone is lower, yet the label
        // follows the newest milestone.
        QTest::newRow("lower milestone: label only")
            << attaching << 0.85 << "Running Xcode build..." << attaching << 0.85 << QString::fromUtf8("Building\u2026") << "";
        // Xcode build done lifts 0.4 to 0.65 despite the elapsed time padded onto the line.
        QTest::newRow("xcode done") << attaching << 0.4 << "Xcode build done.                                           12.3s"
                                    << attaching << 0.65 << QString::fromUtf8("Build finished \u2014 installing\u2026") << "";
        QTest::newRow("installing") << attaching << 0.1 << "Installing and launching..." << attaching << 0.75
                                    << QString::fromUtf8("Installing and launching\u2026") << "";
        QTest::newRow("syncing, padded with elapsed time")
            << attaching << 0.1 << "Syncing files to device iPhone 16 Pro...                                  577ms"
            << attaching << 0.85 << QString::fromUtf8("Syncing files to device\u2026") << "";
        // A DevTools address while attaching sets the address and moves to 0.9 with the Connecting
        // label; the status stays attaching.
        QTest::newRow("devtools link keeps the query that names the app")
            << attaching << 0.1
            << "The Flutter DevTools debugger and profiler on iPhone 16 Pro is available at: "
               "http://127.0.0.1:9100?uri=http://127.0.0.1:50211/xZ3fQ1aB2cD=/"
            << attaching << 0.9 << connecting << "http://127.0.0.1:9100?uri=http://127.0.0.1:50211/xZ3fQ1aB2cD=/";
        QTest::newRow("devtools link of 2021 tools, percent-encoded query kept as printed")
            << attaching << 0.1
            << "Flutter DevTools, a Flutter debugger and profiler, on sdk gphone x86 is available at: "
               "http://127.0.0.1:9101?uri=http%3A%2F%2F127.0.0.1%3A50211%2FxZ3fQ1aB2cD%3D%2F"
            << attaching << 0.9 << connecting << "http://127.0.0.1:9101?uri=http%3A%2F%2F127.0.0.1%3A50211%2FxZ3fQ1aB2cD%3D%2F";
        // Once connected, a DevTools line only sets the address: the progress stays 1.0, and the
        // label is still the one the attach set.
        QTest::newRow("devtools link once connected: address only")
            << connected << 1.0
            << "The Flutter DevTools debugger and profiler on iPhone 16 Pro is available at: "
               "http://127.0.0.1:9100?uri=http://127.0.0.1:50211/xZ3fQ1aB2cD=/"
            << connected << 1.0 << kWaiting << "http://127.0.0.1:9100?uri=http://127.0.0.1:50211/xZ3fQ1aB2cD=/";
        // While reloading, an address is taken, but status and progress do not move.
        QTest::newRow("address while reloading: address only")
            << AttachStatus::reloading() << 0.2 << "ws://127.0.0.1:8181/x=/ws" << AttachStatus::reloading() << 0.2
            << kWaiting << "ws://127.0.0.1:8181/x=/ws";
        // The trailing ). is trimmed, while the path's own last slash stays.
        QTest::newRow("trailing ). trimmed") << attaching << 0.1 << "Observatory listening on (http://127.0.0.1:8181/abc/)."
                                             << attaching << 0.9 << connecting << "http://127.0.0.1:8181/abc/";
        QTest::newRow("no scheme gets http") << attaching << 0.1 << "serving at 127.0.0.1:8181/x=/, ok" << attaching << 0.9
                                             << connecting << "http://127.0.0.1:8181/x=/";
        QTest::newRow("ws kept") << attaching << 0.1 << "ws://127.0.0.1:8181/x=/ws" << attaching << 0.9 << connecting
                                 << "ws://127.0.0.1:8181/x=/ws";
        // The VM service line connects: status connected, progress 1.0, label Connected, and its
        // address becomes the DevTools address.
        QTest::newRow("VM service line connects") << attaching << 0.1 << kVmLine << connected << 1.0 << "Connected"
                                                  << "http://127.0.0.1:50123/AbCd12_xYz=/";
        QTest::newRow("older SDKs' Observatory wording connects")
            << attaching << 0.1
            << "An Observatory debugger and profiler on iPhone 11 is available at: http://127.0.0.1:56789/AbCdEf12=/"
            << connected << 1.0 << "Connected" << "http://127.0.0.1:56789/AbCdEf12=/";
        // Connected to device. connects even from an error status, without giving an address.
        QTest::newRow("connected to device, from an error")
            << AttachStatus::error("x") << 0.5 << "Connected to device." << connected << 1.0 << "Connected" << "";
        // The app's prints never change the status, whatever they say, and their addresses are not
        // taken.
        QTest::newRow("app output never errors")
            << attaching << 0.1 << "flutter: Error: upload failed" << attaching << 0.1 << kWaiting << "";
        QTest::newRow("app output naming its own server is no address")
            << attaching << 0.1 << "flutter: GET http://127.0.0.1:8080/api/items -> 200" << attaching << 0.1 << kWaiting
            << "";
        // While attaching, an error line becomes the status, with the line itself as the message.
        QTest::newRow("error line while attaching")
            << attaching << 0.1 << "Error running application on iPhone 16 Pro." << AttachStatus::error("Error running application on iPhone 16 Pro.")
            << 0.1 << kWaiting << "";
        // From idle, an error line becomes the status too.
        QTest::newRow("no supported devices")
            << AttachStatus::idle() << 0.1 << "No supported devices connected." << AttachStatus::error("No supported devices connected.")
            << 0.1 << kWaiting << "";
        const QString serviceError = QStringLiteral(
            "Error connecting to the service protocol: failed to connect to http://127.0.0.1:50211/xZ3fQ1aB2cD=/");
        // An error naming an address does not set the DevTools address.
        QTest::newRow("an error naming an address is only an error")
            << attaching << 0.1 << serviceError << AttachStatus::error(serviceError) << 0.1 << kWaiting << "";
        QTest::newRow("an error naming an address while connected changes nothing")
            << connected << 1.0 << serviceError << connected << 1.0 << kWaiting << "";
        QTest::newRow("sandbox notice ignored")
            << attaching << 0.1 << "Error: sandbox_extension_issue_file" << attaching << 0.1 << kWaiting << "";
        // While reloading or connected, error lines change nothing.
        QTest::newRow("errors ignored while reloading")
            << AttachStatus::reloading() << 0.1 << "Hot reload failed" << AttachStatus::reloading() << 0.1 << kWaiting << "";
        QTest::newRow("errors ignored while connected")
            << connected << 0.1 << "Error: something" << connected << 0.1 << kWaiting << "";
        // Lost connection while attaching neither errors nor moves anything.
        QTest::newRow("the tool's own end is not reported")
            << attaching << 0.1 << "Lost connection to device." << attaching << 0.1 << kWaiting << "";
        // Lower-case error: is not an error line.
        QTest::newRow("case matters") << attaching << 0.1 << "error: lower case" << attaching << 0.1 << kWaiting << "";
    }
    void lineHandler()
    {
        QFETCH(AttachStatus, before);
        QFETCH(double, progressBefore);
        QFETCH(QString, line);
        QFETCH(AttachStatus, status);
        QFETCH(double, progress);
        QFETCH(QString, label);
        QFETCH(QString, url);
        Rig rig;
        // The attach makes the session; the row's status and progress then overwrite what it set,
        // while the label stays kWaiting.
        rig.attach();
        rig.state.setStatus(before);
        rig.state.setLaunchProgress(progressBefore);
        rig.line(line);
        // Every line is logged, whatever else it does.
        QCOMPARE(rig.lastLog(), line);
        QCOMPARE(rig.state.status(), status);
        QCOMPARE(rig.state.launchProgress(), std::optional(progress));
        QCOMPARE(rig.state.launchProgressLabel(), label);
        QCOMPARE(rig.state.devToolsURL().has_value(), !url.isEmpty());
        if (!url.isEmpty()) // as printed, also where the query is percent-encoded
            QCOMPARE(rig.state.devToolsURL()->toString(QUrl::FullyEncoded), url);
        // No line starts another session.
        QCOMPARE(rig.factory->sessions.size(), 1);
    }

    void toolMessagesFromItsSource_data()
    {
        // Message templates of the tool (tests/fixtures/run_attach_text/03_source_string_catalog.tsv),
        // filled in, each handled while attaching.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("outcome"); // "error", "connected", "address" or "nothing"
        QTest::newRow("attach.waiting") << "attach.waiting" << "nothing";
        QTest::newRow("attach.slow") << "attach.slow" << "nothing";
        QTest::newRow("vmservice") << "vmservice" << "connected";
        QTest::newRow("vmservice.old") << "vmservice.old" << "connected";
        QTest::newRow("devtools") << "devtools" << "address";
        QTest::newRow("svc.error") << "svc.error" << "error";
        QTest::newRow("devfs.error") << "devfs.error" << "error";
        QTest::newRow("run.error") << "run.error" << "error";
        QTest::newRow("restart.failed") << "restart.failed" << "error";
        QTest::newRow("nodev.supported") << "nodev.supported" << "error";
        QTest::newRow("nopubspec") << "nopubspec" << "error";
        QTest::newRow("reload.barred: lower-case error") << "reload.barred" << "nothing";
        QTest::newRow("multi") << "multi" << "nothing";
        QTest::newRow("lost") << "lost" << "nothing";
        QTest::newRow("finished") << "finished" << "nothing";
        QTest::newRow("usage.flavor") << "usage.flavor" << "nothing";
    }
    void toolMessagesFromItsSource()
    {
        QFETCH(QString, id);
        QFETCH(QString, outcome);
        // The last row with the id wins, since the loop does not stop at a match.
        QString line;
        const QStringList rows = fixtureText("run_attach_text/03_source_string_catalog.tsv").split('\n');
        for (const QString &row : rows) {
            const QStringList columns = row.split('\t');
            if (columns.size() > 1 && columns[0] == id)
                line = columns[1];
        }
        // Fails naming the id when the catalogue has no row for it.
        QVERIFY2(!line.isEmpty(), qPrintable(id));
        line = line.section(QStringLiteral("\\n"), 0, 0); // first printed line of a multi-line message
        // The same filling as catalogLine in the output line tests: addresses first, then every
        // other placeholder as Pixel 7.
        line.replace(QRegularExpression(QStringLiteral("\\$\\{[^}]*httpAddress\\}|\\$\\{urlToDisplayString\\(uri\\)\\}")),
                     QStringLiteral("http://127.0.0.1:50123/AbC=/"));
        line.replace(QRegularExpression(QStringLiteral("\\$\\{[^}]*\\}|\\$[A-Za-z]+")), QStringLiteral("Pixel 7"));
        Rig rig;
        rig.attach();
        rig.line(line);
        const QString url = QStringLiteral("http://127.0.0.1:50123/AbC=/");
        // For error the filled line itself is the status message; for connected its address
        // becomes the DevTools address.
        if (outcome == "error") {
            QCOMPARE(rig.state.status(), AttachStatus::error(line));
        } else if (outcome == "connected") {
            QCOMPARE(rig.state.status(), AttachStatus::connected());
            QCOMPARE(rig.state.devToolsURL(), std::optional(QUrl(url)));
        } else {
            // Otherwise the session is still attaching and has an address only for the devtools
            // row.
            QCOMPARE(rig.state.status(), AttachStatus::attaching());
            QCOMPARE(rig.state.devToolsURL().has_value(), outcome == "address");
        }
        QCOMPARE(rig.lastLog(), line);
    }

    void realReloadOutputWhileReloading()
    {
        // What the tool prints after "r" and "R" (tests/fixtures/run_attach_text/02_hot_reload_restart_oracle.txt).
        Rig rig;
        rig.connect();
        // The reload puts the status at reloading before any line arrives.
        rig.manager->hotReload();
        const QStringList lines = fixtureText("run_attach_text/02_hot_reload_restart_oracle.txt").split('\n');
        int fed = 0;
        for (const QString &entry : lines) {
            // Lines starting with --- are headings and are not fed.
            if (entry.startsWith("--- "))
                continue;
            // The = and ^ prefixes are stripped before the line is fed.
            const QString text = entry.startsWith("= ") || entry.startsWith("^ ") ? entry.mid(2) : entry;
            // Lines starting with ~ and a lone = are not fed.
            if (entry.startsWith("~ ") || entry == "=")
                continue;
            rig.line(text);
            ++fed;
            // None of the fed lines ends the reloading; only the timer does.
            QCOMPARE(rig.state.status(), AttachStatus::reloading());
        }
        // The check fails if the file yields almost no lines to feed.
        QVERIFY(fed >= 8);
        // Only the one r went out; no line caused another keystroke.
        QCOMPARE(rig.session()->sent, QStringList{"r\n"});
        // 600 ms after the key, the revert returns the status to connected.
        rig.scheduler.advance(600ms);
        QCOMPARE(rig.state.status(), AttachStatus::connected());
    }

    void whichAddressDevToolsOpens_data()
    {
        // Lines in order; "attach" starts a new session. The DevTools page wins over the VM service.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("url");
        const QString vm2 = QStringLiteral("A Dart VM Service on iPhone 16 Pro is available at: http://127.0.0.1:50999/Q=/");
        const QString devTools2 = QStringLiteral(
            "The Flutter DevTools debugger and profiler on iPhone 16 Pro is available at: "
            "http://127.0.0.1:9102?uri=http://127.0.0.1:50999/Q=/");
        // A DevTools page wins over the VM service address that came before it.
        QTest::newRow("VM service, then DevTools") << QStringList{kVmLine, kDevToolsLine} << kDevToolsURL;
        // It also wins over a VM service address that comes after it.
        QTest::newRow("a later VM service keeps the DevTools page") << QStringList{kVmLine, kDevToolsLine, vm2} << kDevToolsURL;
        QTest::newRow("without a DevTools line the later VM service replaces") << QStringList{kVmLine, vm2}
                                                                             << "http://127.0.0.1:50999/Q=/";
        QTest::newRow("a later DevTools page replaces") << QStringList{kVmLine, kDevToolsLine, vm2, devTools2}
                                                        << "http://127.0.0.1:9102?uri=http://127.0.0.1:50999/Q=/";
        // A new attach clears the address, so the first session's page is gone.
        QTest::newRow("a new session starts afresh") << QStringList{kVmLine, kDevToolsLine, "attach", vm2}
                                                     << "http://127.0.0.1:50999/Q=/";
    }
    void whichAddressDevToolsOpens()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, url);
        Rig rig;
        rig.attach();
        for (const QString &line : std::as_const(lines)) {
            if (line == "attach")
                rig.attach();
            else
                rig.line(line);
        }
        QCOMPARE(rig.state.devToolsURL(), std::optional(QUrl(url)));
    }

    void devToolsLineAfterConnectingLeavesTheProgress_data()
    {
        QTest::addColumn<int>("msBetween");
        QTest::addColumn<std::optional<double>>("progress");
        QTest::addColumn<QString>("label");
        // Right after connecting, a DevTools line leaves progress 1.0 and the Connected label as
        // they are.
        QTest::newRow("right after") << 0 << std::optional(1.0) << "Connected";
        // 800 ms after connecting the progress is already cleared, and the DevTools line does not
        // bring it back.
        QTest::newRow("after the progress was cleared") << 800 << std::optional<double>() << "";
    }
    void devToolsLineAfterConnectingLeavesTheProgress()
    {
        QFETCH(int, msBetween);
        QFETCH(std::optional<double>, progress);
        QFETCH(QString, label);
        Rig rig;
        rig.connect();
        rig.scheduler.advance(std::chrono::milliseconds(msBetween));
        rig.line(kDevToolsLine);
        QCOMPARE(rig.state.launchProgress(), progress);
        QCOMPARE(rig.state.launchProgressLabel(), label);
        // A second later the clear has happened in both rows, and only the address is left.
        rig.scheduler.advance(1s);
        QVERIFY(!rig.state.launchProgress());
        QCOMPARE(rig.state.launchProgressLabel(), QString());
        QCOMPARE(rig.state.devToolsURL(), std::optional(QUrl(kDevToolsURL)));
    }

    void olderSdkSessionConnectsAndReloads()
    {
        // What a pre-2023 SDK prints for an attach (a project pinned to an old SDK).
        Rig rig;
        rig.attach();
        // Older wording: Observatory instead of VM service, and a percent-encoded DevTools query.
        const QStringList lines{
            "Waiting for a connection from Flutter on iPhone 11...",
            "Syncing files to device iPhone 11...                                   1,237ms",
            "",
            "Flutter run key commands.",
            QString::fromUtf8("r Hot reload. \U0001F525\U0001F525\U0001F525"),
            "An Observatory debugger and profiler on iPhone 11 is available at: http://127.0.0.1:56789/AbCdEf12=/",
            "The Flutter DevTools debugger and profiler on iPhone 11 is available at: "
            "http://127.0.0.1:9100?uri=http%3A%2F%2F127.0.0.1%3A56789%2FAbCdEf12%3D%2F",
        };
        for (const QString &line : lines)
            rig.line(line);
        // The Observatory line connected the session.
        QCOMPARE(rig.state.status(), AttachStatus::connected());
        // FullyEncoded compares the query as printed, with its percent-encoding.
        QCOMPARE(rig.state.devToolsURL()->toString(QUrl::FullyEncoded),
                 QStringLiteral("http://127.0.0.1:9100?uri=http%3A%2F%2F127.0.0.1%3A56789%2FAbCdEf12%3D%2F"));
        rig.scheduler.advance(10s); // no fallback kills the working attach
        QCOMPARE(rig.factory->sessions.size(), 1);
        QCOMPARE(rig.session()->stops, 0);
        rig.manager->hotReload();
        // Reload works on the older session: one r is sent.
        QCOMPARE(rig.session()->sent, QStringList{"r\n"});
    }

    void realRunOutputInOrder()
    {
        // The lines a `flutter run` prints (from the tool's own integration test), one after another.
        Rig rig;
        rig.attach();
        const QStringList oracle = fixtureText("run_attach_text/01_flutter_run_help_output_oracle.txt").split('\n');
        int handled = 0;
        bool connected = false;
        for (const QString &entry : oracle) {
            // Entries shorter than 2 are skipped; the first two characters of every other entry
            // are a prefix, not output.
            if (entry.size() < 2)
                continue;
            QString text = entry.mid(2);
            if (text.endsWith("http://"))
                text += text.contains("DevTools") ? "127.0.0.1:9100?uri=http://127.0.0.1:40123/xyz=/" : "127.0.0.1:40123/xyz=/";
            rig.line(text);
            ++handled;
            // connected latches on the first line that connects.
            connected = connected || rig.state.status() == AttachStatus::connected();
            if (connected) // the progress never steps back to connecting
                QCOMPARE(rig.state.launchProgressLabel(), QStringLiteral("Connected"));
            if (text.startsWith("Launching "))
                QCOMPARE(rig.state.launchProgress(), std::optional(0.1)); // no mode named in the oracle's prefix
            // A sync line moves the progress to 0.85.
            if (text.startsWith("Syncing files"))
                QCOMPARE(rig.state.launchProgress(), std::optional(0.85));
        }
        // More than 40 lines must have been fed.
        QVERIFY(handled > 40);
        QCOMPARE(rig.state.status(), AttachStatus::connected());
        QCOMPARE(rig.state.devToolsURL(), std::optional(QUrl("http://127.0.0.1:9100?uri=http://127.0.0.1:40123/xyz=/")));
        // Each fed line is logged, so the log size equals handled; since the log keeps at most
        // maxLogLines, this needs handled to stay within it.
        QCOMPARE(rig.state.logs().size(), handled);
        QCOMPARE(rig.lastLog(), QStringLiteral("Application finished."));
    }

    void earlyEnd_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("during flutter attach: run at once") << "attaching";
        // For running, the 10 s wait has already started the fallback.
        QTest::newRow("during flutter run: only the error test") << "running";
        QTest::newRow("after the attach reported an error: the error stays") << "error";
    }
    void earlyEnd()
    {
        QFETCH(QString, before);
        Rig rig;
        rig.attach();
        // 10 s lets the fallback run start before the early end arrives.
        if (before == "running")
            rig.scheduler.advance(10s);
        const QString error = QStringLiteral("Error connecting to the service protocol: Connection refused");
        if (before == "error")
            rig.line(error);
        // The session count before the early end, to show that the other rows start none.
        const int sessions = rig.factory->sessions.size();
        const QString line = QStringLiteral("Launch failed: the Dart VM connection to device ended too early");
        rig.line(line);
        // During the attach, an early end starts the run at once, without waiting out the 10 s,
        // and logs kFallbackLine.
        if (before == "attaching") {
            QCOMPARE(rig.factory->sessions.size(), 2);
            QCOMPARE(rig.session()->arguments.first(), QStringLiteral("run"));
            QCOMPARE(rig.state.status(), AttachStatus::attaching());
            QCOMPARE(rig.lastLog(), kFallbackLine);
            QVERIFY(rig.manager->session().didLaunchFallback());
        } else {
            // After the fallback, or with an error already standing, the early end replaces the
            // status with its own line as the error.
            QCOMPARE(rig.factory->sessions.size(), sessions);
            QCOMPARE(rig.state.status(), AttachStatus::error(line)); // the latest error shows
            QCOMPARE(rig.lastLog(), line);
        }
    }

    void aBurstOfLinesIsAnnouncedToTheLogOncePerBatch()
    {
        Rig rig;
        rig.attach();
        // logsChanged counts announcements; each statusChanged records what the log ended with at
        // that moment.
        QSignalSpy logs(&rig.state, &AppState::logsChanged);
        QStringList logAtStatus;
        QObject::connect(&rig.state, &AppState::statusChanged, [&] { logAtStatus << rig.lastLog(); });
        // Lines emitted without a turn of the event loop in between form one batch.
        constexpr int count = 1000;
        // 1000 lines back to back, the VM service line at index 500.
        for (int i = 0; i < count; ++i)
            rig.session()->emitLine(i == count / 2 ? kVmLine : QStringLiteral("flutter: line %1").arg(i));
        // QTRY turns the event loop until the last line has been taken in.
        QTRY_COMPARE(rig.lastLog(), QStringLiteral("flutter: line %1").arg(count - 1));
        // Every line in order; each line still acts on the state when its turn comes.
        QCOMPARE(rig.state.logs().size(), AppState::maxLogLines);
        for (int i = 0; i < AppState::maxLogLines; ++i)
            QCOMPARE(rig.state.logs().at(i), QStringLiteral("flutter: line %1").arg(count - AppState::maxLogLines + i));
        // The status changed once, and at that moment the log ended with the VM line: the lines
        // before it were in, the ones after it not yet.
        QCOMPARE(logAtStatus, QStringList{kVmLine});
        QCOMPARE(rig.state.status(), AttachStatus::connected());
        // Two announcements per line without batches. A turn of the main thread takes lines for 5 ms at
        // most, so a slow or busy machine (or the sanitizers) splits the batch into more turns: the
        // bound tells per-turn from per-line, not how fast this machine is.
        QVERIFY2(logs.count() < count / 10, qPrintable(QString::number(logs.count())));
    }

    void queuedLinesOfAStoppedSessionAreStillHandled()
    {
        Rig rig;
        rig.attach();
        // The line waits in the queue.
        rig.session()->emitLine("Syncing files to device Pixel...");
        // The session is stopped before the event loop turns.
        rig.manager->stop();
        // pump delivers the queued line.
        pump();
        QCOMPARE(rig.lastLog(), QStringLiteral("Syncing files to device Pixel..."));
        QCOMPARE(rig.state.launchProgress(), std::optional(0.85)); // against the current state, as any line
        // The line moved the progress but did not revive the session: the status stays idle.
        QCOMPARE(rig.state.status(), AttachStatus::idle());
    }

    // ---- timers in virtual time --------------------------------------------------------------

    void targetAndFlavorNeverReadAsOptions_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("flavor");
        QTest::addColumn<QStringList>("attach");
        QTest::addColumn<QStringList>("run");
        // Ordinary values go as separate arguments, and only the run gets the flavor.
        QTest::newRow("plain") << "lib/main_dev.dart" << "dev"
                               << QStringList{"attach", "-d", "R5CT30", "--target", "lib/main_dev.dart"}
                               << QStringList{"run", "-d", "R5CT30", "--target", "lib/main_dev.dart", "--flavor", "dev"};
        // Edited by hand in the project list: values that look like options stay values.
        QTest::newRow("dashes") << "--help" << "--help"
                                << QStringList{"attach", "-d", "R5CT30", "--target=--help"}
                                << QStringList{"run", "-d", "R5CT30", "--target=--help", "--flavor=--help"};
        // One dash is treated like two: the value is joined to its option with =.
        QTest::newRow("one dash") << "-v" << "-h" << QStringList{"attach", "-d", "R5CT30", "--target=-v"}
                                  << QStringList{"run", "-d", "R5CT30", "--target=-v", "--flavor=-h"};
    }
    void targetAndFlavorNeverReadAsOptions()
    {
        QFETCH(QString, target);
        QFETCH(QString, flavor);
        QFETCH(QStringList, attach);
        QFETCH(QStringList, run);
        Rig rig;
        rig.addProject("/work/app", target, flavor);
        rig.attach();
        // The attach carries only the target, in the row's form.
        QCOMPARE(rig.session()->arguments, attach);
        rig.scheduler.advance(10s); // no app answered: the fallback run
        QCOMPARE(rig.factory->sessions.size(), 2);
        // The run adds the flavor in the same form as the target.
        QCOMPARE(rig.session()->arguments, run);
    }

    void fallbackAfterTenSeconds()
    {
        Rig rig;
        rig.addProject("/work/a", QStringLiteral("lib/a.dart"), QStringLiteral("alpha"));
        rig.addProject("/work/b", QStringLiteral("lib/b.dart"), QStringLiteral("beta"));
        rig.attach(); // the project selected now: a
        QCOMPARE(rig.session()->arguments, QStringList({"attach", "-d", "R5CT30", "--target", "lib/a.dart"}));
        rig.line("Syncing files to device Pixel..."); // progress 0.85, higher than the fallback's
        // Another project is chosen during the wait: the fallback still runs the attach's project,
        // its target and flavor in its folder.
        rig.selectProject(1);
        // At 9999 ms nothing has happened; the fallback comes at exactly 10 s.
        rig.scheduler.advance(9999ms);
        QCOMPARE(rig.factory->sessions.size(), 1);
        rig.scheduler.advance(1ms);
        QCOMPARE(rig.factory->sessions.size(), 2);
        // The attach session is stopped and released before the run takes its place.
        QCOMPARE(rig.session(0)->stops, 1);
        QVERIFY(rig.session(0)->released);
        // Target and flavor are project a's, not b's.
        QCOMPARE(rig.session()->arguments,
                 QStringList({"run", "-d", "R5CT30", "--target", "lib/a.dart", "--flavor", "alpha"}));
        QCOMPARE(rig.session()->cwd, std::optional<QString>("/work/app"));
        QCOMPARE(rig.lastLog(), kFallbackLine);
        QCOMPARE(rig.state.status(), AttachStatus::attaching());
        // The run restarts the progress at 0.15, below the 0.85 the sync had reached, with its own
        // label.
        QCOMPARE(rig.state.launchProgress(), std::optional(0.15));
        QCOMPARE(rig.state.launchProgressLabel(), QString::fromUtf8("Launching app\u2026"));
        // The new session's lines are read as run output from now on.
        QCOMPARE(rig.manager->session().streamMode(), SessionController::StreamMode::run);
        // A minute more brings no second fallback for the run.
        rig.scheduler.advance(60s);
        QCOMPARE(rig.factory->sessions.size(), 2); // no second fallback
    }

    void noFallbackOnceConnectedOrStopped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("connected") << "connected";
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("error status") << "error";
    }
    void noFallbackOnceConnectedOrStopped()
    {
        QFETCH(QString, how);
        Rig rig;
        rig.attach();
        // Halfway through the 10 s wait.
        rig.scheduler.advance(5s);
        if (how == "connected")
            rig.line(kVmLine);
        else if (how == "stopped")
            rig.manager->stop();
        else
            rig.line("Error running application on Pixel.");
        // 30 s later, well past the 10 s mark: no fallback was started or logged.
        rig.scheduler.advance(30s);
        QCOMPARE(rig.factory->sessions.size(), 1);
        QVERIFY(!rig.state.logs().contains(kFallbackLine));
    }

    void hotReloadAndRestart_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("reload") << false;
        QTest::newRow("restart") << true;
    }
    void hotReloadAndRestart()
    {
        QFETCH(bool, restart);
        Rig rig;
        rig.connect();
        // One action, reload or restart, as the row says.
        const auto act = [&] { restart ? rig.manager->hotRestart() : rig.manager->hotReload(); };
        const AttachStatus busy = restart ? AttachStatus::restarting() : AttachStatus::reloading();
        act();
        // One keystroke, with its newline, goes out.
        QCOMPARE(rig.session()->sent, QStringList{restart ? "R\n" : "r\n"});
        QCOMPARE(rig.state.status(), busy);
        // 400 ms into the busy wait.
        rig.scheduler.advance(400ms);
        act(); // while busy: nothing is sent, the first timer stands
        QCOMPARE(rig.session()->sent.size(), 1);
        rig.line("Error: the compiler failed"); // ignored while busy
        QCOMPARE(rig.state.status(), busy);
        // 599 ms after the first key it is still busy, so the second call did not restart the
        // timer.
        rig.scheduler.advance(199ms);
        QCOMPARE(rig.state.status(), busy);
        // At 600 ms the status reverts to connected.
        rig.scheduler.advance(1ms);
        QCOMPARE(rig.state.status(), AttachStatus::connected());
    }

    void revertLeavesAChangedStatusAlone()
    {
        Rig rig;
        rig.connect();
        rig.manager->hotReload();
        // Something else changes the status during the reload.
        rig.state.setStatus(AttachStatus::error("gone"));
        rig.scheduler.advance(1s);
        // The revert leaves the error set meanwhile in place.
        QCOMPARE(rig.state.status(), AttachStatus::error("gone"));
    }

    void hotKeysDoNothingUnlessConnected_data()
    {
        QTest::addColumn<AttachStatus>("status");
        QTest::newRow("attaching") << AttachStatus::attaching();
        QTest::newRow("error") << AttachStatus::error("x");
        QTest::newRow("idle") << AttachStatus::idle();
        QTest::newRow("booting") << AttachStatus::bootingSimulator();
    }
    void hotKeysDoNothingUnlessConnected()
    {
        QFETCH(AttachStatus, status);
        Rig rig;
        rig.attach();
        // The session exists, but its status is not connected.
        rig.state.setStatus(status);
        rig.manager->hotRestart();
        rig.manager->hotReload();
        // Neither key is sent, and the status is not touched.
        QVERIFY(rig.session()->sent.isEmpty());
        QCOMPARE(rig.state.status(), status);
    }

    void hotReloadWithoutSessionDoesNothing()
    {
        Rig rig;
        // Connected in the state, but no session was ever started.
        rig.state.setStatus(AttachStatus::connected());
        rig.manager->hotReload();
        QCOMPARE(rig.state.status(), AttachStatus::connected());
        // The reload made no session either.
        QVERIFY(rig.factory->sessions.isEmpty());
    }

    void progressClearedAfterConnecting()
    {
        Rig rig;
        rig.connect();
        // At 799 ms the progress still shows 1.0.
        rig.scheduler.advance(799ms);
        QCOMPARE(rig.state.launchProgress(), std::optional(1.0));
        // At 800 ms the progress and its label are cleared; the status stays connected.
        rig.scheduler.advance(1ms);
        QVERIFY(!rig.state.launchProgress());
        QCOMPARE(rig.state.launchProgressLabel(), QString());
        QCOMPARE(rig.state.status(), AttachStatus::connected());
    }

    void stopHalfASecondAfterConnecting()
    {
        Rig rig;
        rig.connect();
        rig.scheduler.advance(500ms);
        // Stopped at 500 ms, before the progress clear is due.
        rig.manager->stop();
        // stop resets status, progress and DevTools address, and stops and releases the session.
        QCOMPARE(rig.state.status(), AttachStatus::idle());
        QVERIFY(!rig.state.launchProgress());
        QVERIFY(!rig.state.devToolsURL());
        QCOMPARE(rig.session()->stops, 1);
        QVERIFY(rig.session()->released);
        QVERIFY(!rig.manager->session().hasSession());
        rig.state.setLaunchProgress(0.3); // e.g. a boot began meanwhile
        // This passes the 800 ms mark after connecting.
        rig.scheduler.advance(300ms);
        QCOMPARE(rig.state.launchProgress(), std::optional(0.3)); // the clearing task found no connection
    }

    void releasedManagerEndsItsTimersQuietly_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("attaching: the fallback is due") << false;
        QTest::newRow("reloading: the revert and the progress clear are due") << true;
    }
    void releasedManagerEndsItsTimersQuietly()
    {
        QFETCH(bool, connected);
        Rig rig;
        if (connected) {
            rig.connect();
            rig.manager->hotReload();
        } else {
            rig.attach();
        }
        // What the state held just before the manager went.
        const AttachStatus status = rig.state.status();
        const std::optional<double> progress = rig.state.launchProgress();
        // Timers are pending: the fallback, or the revert and the progress clear.
        QVERIFY(rig.scheduler.pendingCount() > 0);
        // The manager is destroyed with its timers still due.
        rig.manager.reset();
        // Its waits end with it: a task left waiting would never end once the scheduler goes.
        QCOMPARE(rig.scheduler.pendingCount(), size_t(0));
        // Nothing fires afterwards: status and progress stay as they were.
        rig.scheduler.advance(20s);
        QCOMPARE(rig.state.status(), status);
        QCOMPARE(rig.state.launchProgress(), progress);
    }

    // ---- the end of a session ---------------------------------------------------------------

    void sessionEndsByItself_data()
    {
        QTest::addColumn<QString>("before"); // "attaching", "running" (after the fallback), "connected"
        QTest::addColumn<QStringList>("lines");
        // An exit status and a signal: {1, 0} is logged as status 1, {-1, 11} as signal 11.
        QTest::addColumn<ProcessExit>("exit");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<AttachStatus>("status");
        // The line logged for the end itself.
        QTest::addColumn<QString>("exitLog");

        const QString target = QStringLiteral("Target file \"lib/main_dev.dart\" not found.");
        const QString flavor =
            QStringLiteral("You must specify a --flavor option to select one of the available schemes.");
        // An attach that fails or ends before connecting, without reporting an error, starts the
        // run at once; the target line it printed does not become the status.
        QTest::newRow("attach fails before connecting: flutter run at once")
            << "attaching" << QStringList{target} << ProcessExit{1, 0} << true << AttachStatus::attaching()
            << "flutter exited with status 1";
        QTest::newRow("attach ends quietly before connecting: flutter run at once")
            << "attaching" << QStringList{} << ProcessExit{0, 0} << true << AttachStatus::attaching()
            << "flutter exited with status 0";
        // An end by signal is logged as such and still leads to the run.
        QTest::newRow("attach crashes before connecting: flutter run, saying the tool ended")
            << "attaching" << QStringList{} << ProcessExit{-1, 11} << true << AttachStatus::attaching()
            << "flutter ended by signal 11";
        // The catalogue's svc.error message, with its $error filled in.
        const QString refused = fixtureCatalogString("svc.error")
                                    .replace(QStringLiteral("$error"),
                                             QStringLiteral("Connection refused, http://127.0.0.1:50123/AbCd12_xYz=/"));
        // An error reported before the end keeps the status and prevents the run, whatever the
        // exit status.
        QTest::newRow("attach reports why it cannot connect and fails: the error stays, no flutter run")
            << "attaching" << QStringList{refused} << ProcessExit{2, 0} << false << AttachStatus::error(refused)
            << "flutter exited with status 2";
        QTest::newRow("attach reports an error, says more and ends quietly: the error stays")
            << "attaching" << QStringList{refused, "Exiting."} << ProcessExit{0, 0} << false
            << AttachStatus::error(refused) << "flutter exited with status 0";
        // A connected session that ends is an end, even after another device's boot set the
        // status; exit 0 gives idle.
        QTest::newRow("connected, then another device boots, then the app goes: no flutter run")
            << "connected then booting" << QStringList{} << ProcessExit{0, 0} << false << AttachStatus::idle()
            << "flutter exited with status 0";
        // An end by signal after connecting gives an error naming the signal.
        QTest::newRow("connected, then an emulator launches, then the tool is killed: no flutter run")
            << "connected then waiting" << QStringList{} << ProcessExit{-1, 9} << false
            << AttachStatus::error("flutter ended by signal 9") << "flutter ended by signal 9";
        // A failing run shows its last line with text: the flavor line, since the empty and
        // space-only lines after it are skipped.
        QTest::newRow("run fails: the last line that says something")
            << "running" << QStringList{"The Xcode project defines schemes: dev, Runner", flavor, "", "   "}
            << ProcessExit{1, 0} << false << AttachStatus::error(flavor) << "flutter exited with status 1";
        QTest::newRow("run fails on a missing target")
            << "running" << QStringList{target} << ProcessExit{1, 0} << false << AttachStatus::error(target)
            << "flutter exited with status 1";
        // With nothing printed, the exit itself is the message.
        QTest::newRow("run fails without a word")
            << "running" << QStringList{} << ProcessExit{2, 0} << false
            << AttachStatus::error("flutter exited with status 2") << "flutter exited with status 2";
        // A connected session ending with exit 0 goes idle, whatever it printed last.
        QTest::newRow("the app went away")
            << "connected" << QStringList{"Lost connection to device."} << ProcessExit{0, 0} << false
            << AttachStatus::idle() << "flutter exited with status 0";
        QTest::newRow("the app was quit") << "connected" << QStringList{"Application finished."}
                                          << ProcessExit{0, 0} << false << AttachStatus::idle()
                                          << "flutter exited with status 0";
        // Killed by a signal: the signal is the error, not the last line.
        QTest::newRow("the tool was killed")
            << "connected" << QStringList{"Reloaded 1 of 512 libraries in 342ms."} << ProcessExit{-1, 9} << false
            << AttachStatus::error("flutter ended by signal 9") << "flutter ended by signal 9";
    }
    void sessionEndsByItself()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, lines);
        QFETCH(ProcessExit, exit);
        QFETCH(bool, fallback);
        QFETCH(AttachStatus, status);
        QFETCH(QString, exitLog);
        Rig rig;
        rig.addProject("/work/app", QStringLiteral("lib/main_dev.dart"), QStringLiteral("dev"));
        // Both connected variants start from a connected session.
        if (before.startsWith("connected"))
            rig.connect();
        else
            rig.attach();
        // For running, the 10 s wait has started the fallback run.
        if (before == "running")
            rig.scheduler.advance(10s);
        // A boot of another device shows its own status while the session runs on.
        if (before == "connected then booting")
            rig.state.setStatus(AttachStatus::bootingSimulator());
        if (before == "connected then waiting")
            rig.state.setStatus(AttachStatus::waitingForDevice());
        // The session count and the session that will end, taken before it ends.
        const qsizetype sessions = rig.factory->sessions.size();
        const auto ended = rig.session();
        // The lines and the end reach the main thread together, in their order.
        for (const QString &line : lines)
            ended->emitLine(line);
        ended->emitExit(exit);
        // pump lets the main thread take in the lines and the end.
        pump();

        QCOMPARE(rig.state.status(), status);
        // In every row the ended session is stopped once and released.
        QVERIFY(ended->released);
        QCOMPARE(ended->stops, 1);
        // The end's own log line is last, or second to last when the fallback's line follows it.
        QCOMPARE(rig.state.logs().mid(rig.state.logs().size() - (fallback ? 2 : 1)).first(), exitLog);
        if (fallback) {
            QCOMPARE(rig.factory->sessions.size(), sessions + 1);
            QCOMPARE(rig.session()->arguments,
                     QStringList({"run", "-d", "R5CT30", "--target", "lib/main_dev.dart", "--flavor", "dev"}));
            // A run after an ended attach logs kEndedFallbackLine, not the timeout's
            // kFallbackLine.
            QCOMPARE(rig.lastLog(), kEndedFallbackLine);
            QVERIFY(!rig.state.logs().contains(kFallbackLine));
            QCOMPARE(rig.state.launchProgress(), std::optional(0.15));
            QVERIFY(rig.manager->session().hasSession());
            return;
        }
        // Without a run, the session is gone and progress, label and DevTools address are cleared.
        QCOMPARE(rig.factory->sessions.size(), sessions);
        QVERIFY(!rig.manager->session().hasSession());
        QVERIFY(!rig.state.launchProgress());
        QCOMPARE(rig.state.launchProgressLabel(), QString());
        QVERIFY(!rig.state.devToolsURL());
        // Nothing left to fire: no fallback, no revert, no keystrokes into a dead pipe.
        rig.scheduler.advance(30s);
        QCOMPARE(rig.factory->sessions.size(), sessions);
        QCOMPARE(rig.state.status(), status);
        // A reload now sends nothing into the ended session.
        rig.manager->hotReload();
        QVERIFY(ended->sent.isEmpty());
    }

    void endWhileReloadingIsTheEnd()
    {
        Rig rig;
        rig.connect();
        rig.manager->hotReload();
        // The session ends during the reload.
        rig.session()->emitExit(ProcessExit{0, 0});
        pump();
        // The end wins over the reloading status.
        QCOMPARE(rig.state.status(), AttachStatus::idle());
        rig.scheduler.advance(1s); // the reload's revert is gone with the session
        QCOMPARE(rig.state.status(), AttachStatus::idle());
    }

    void theAppGoesAwayAndComesBack_data()
    {
        // The tool's own wording (its source string catalogue); the device name is the running one's.
        const QString lost = fixtureCatalogString("lost");
        // The waiting template, with its device placeholder filled with the running device's name.
        const QString waiting =
            fixtureCatalogString("attach.waiting_new").replace(QStringLiteral("${device.name}"), QStringLiteral("Galaxy"));
        QTest::addColumn<QStringList>("goneLines");
        QTest::newRow("lost, then waiting") << QStringList{lost, waiting};
        QTest::newRow("lost only") << QStringList{lost};
        QTest::newRow("waiting only") << QStringList{waiting};
    }
    void theAppGoesAwayAndComesBack()
    {
        QFETCH(QStringList, goneLines);
        Rig rig;
        rig.connect();
        rig.manager->hotReload(); // the app may go in the middle of a reload
        // A DevTools address that the departing app must take with it.
        rig.line(kDevToolsLine);
        for (const QString &line : goneLines)
            rig.line(line);
        // Either line alone returns the status to attaching.
        QCOMPARE(rig.state.status(), AttachStatus::attaching());
        QVERIFY(!rig.state.devToolsURL()); // the page of an app that is gone leads nowhere
        // A reload while attaching sends nothing.
        rig.manager->hotReload();
        QCOMPARE(rig.session()->sent, QStringList{"r\n"}); // nothing answers a reload now
        rig.scheduler.advance(30s); // neither the reload's revert nor the fallback fires
        QCOMPARE(rig.state.status(), AttachStatus::attaching());
        // No new session was made: the attach keeps waiting for the app.
        QCOMPARE(rig.factory->sessions.size(), 1);
        QVERIFY(!rig.state.logs().contains(kFallbackLine));
        QVERIFY(rig.manager->session().hasSession());

        // The app comes back with a new VM service address.
        rig.line(QStringLiteral("A Dart VM Service on Galaxy is available at: http://127.0.0.1:50999/Zz=/"));
        QCOMPARE(rig.state.status(), AttachStatus::connected());
        // That address is now the DevTools address.
        QCOMPARE(rig.state.devToolsURL(), std::optional(QUrl("http://127.0.0.1:50999/Zz=/")));
        rig.manager->hotReload();
        // Reload works again: a second r.
        QCOMPARE(rig.session()->sent, QStringList({"r\n", "r\n"}));
        // The attach ending now is the end of a session that connected: no build and launch.
        rig.session()->emitExit(ProcessExit{0, 0});
        pump();
        // Having connected once, this attach ends without a run: still one session, and status
        // idle.
        QCOMPARE(rig.factory->sessions.size(), 1);
        QCOMPARE(rig.state.status(), AttachStatus::idle());
    }

    void theEndOfAnEarlierSessionIsIgnored_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stopped") << "stop";
        QTest::newRow("replaced by a new attach") << "attach";
        QTest::newRow("replaced by the fallback") << "fallback";
    }
    void theEndOfAnEarlierSessionIsIgnored()
    {
        QFETCH(QString, how);
        Rig rig;
        rig.attach();
        const auto earlier = rig.session();
        // stop ends the session; attach and the 10 s fallback replace it.
        if (how == "stop")
            rig.manager->stop();
        else if (how == "attach")
            rig.attach();
        else
            rig.scheduler.advance(10s);
        // A snapshot of status, log and sessions before the old session's exit arrives.
        const AttachStatus status = rig.state.status();
        const QStringList logs = rig.state.logs();
        const qsizetype sessions = rig.factory->sessions.size();
        // The earlier session reports a failing exit.
        earlier->emitExit(ProcessExit{1, 0});
        pump();
        QCOMPARE(rig.state.status(), status);
        QCOMPARE(rig.state.logs(), logs);
        QCOMPARE(rig.factory->sessions.size(), sessions);
        // Only stop leaves no session; a replacement keeps running.
        QCOMPARE(rig.manager->session().hasSession(), how != "stop");
    }

    void shutdownStopsAndWaitsForTheSessions()
    {
        Rig rig;
        rig.connect();
        rig.manager->shutdown();
        // The session is stopped once and released.
        QCOMPARE(rig.session()->stops, 1);
        QVERIFY(rig.session()->released);
        // The factory is finished once.
        QCOMPARE(rig.factory->finishes, 1);
        QCOMPARE(rig.runner->finishes, 1); // the listings, boots and polls still running end too
        // Status, progress and DevTools address are reset as by stop.
        QCOMPARE(rig.state.status(), AttachStatus::idle());
        QVERIFY(!rig.state.launchProgress());
        QVERIFY(!rig.state.devToolsURL());
    }
};

// Runs the test slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestSessionController)
#include "tst_sessioncontroller.moc"
