#include "engine/core/virtualscheduler.h"
#include "engine/state/appstate.h"
#include "shell/app/bootsequence.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrival;
using namespace std::chrono_literals;

namespace {
// A device scan that takes `duration` of virtual time and then publishes one device.
struct FakeScan
{
    VirtualScheduler &scheduler;
    AppState &state;
    Scheduler::Duration duration = 200ms;
    int started = 0;
    int finished = 0;

    BootSequence::Refresh refresh()
    {
        return [this]() -> QCoro::Task<> {
            ++started;
            co_await scheduler.sleep(duration);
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
    FakeScan scan{scheduler, state};
    std::unique_ptr<BootSequence> boot;

    explicit Harness(std::optional<QString> sdkPath, Scheduler::Duration scanTime = 200ms)
    {
        state.setSdkPath(sdkPath);
        scan.duration = scanTime;
        boot = std::make_unique<BootSequence>(state, scheduler, scan.refresh());
    }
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

        h.advanceTo(std::chrono::milliseconds(readyAtMs) - 1ms);
        QCOMPARE(h.boot->phase(), BootPhase::ScanningDevices);
        h.advanceTo(std::chrono::milliseconds(readyAtMs));
        QCOMPARE(h.boot->phase(), BootPhase::Ready);
        QVERIFY(!h.boot->booted());
        // A scan past the cap is still running at ready: the splash has no count to show.
        QCOMPARE(h.boot->deviceScanRunning(), scanMs > readyAtMs);

        h.advanceTo(std::chrono::milliseconds(readyAtMs) + 299ms);
        QVERIFY(!h.boot->booted());
        h.advanceTo(std::chrono::milliseconds(readyAtMs) + 300ms);
        QVERIFY(h.boot->booted());
        QCOMPARE(booted.count(), 1);
        QVERIFY(!h.boot->showOnboarding());

        // A capped scan still ends in the background and publishes its devices.
        h.advanceTo(std::chrono::milliseconds(std::max(scanMs, readyAtMs)) + 1s);
        QCOMPARE(h.scan.finished, 1);
        QCOMPARE(h.state.devices().size(), 1);
        QVERIFY(!h.boot->deviceScanRunning());
        QCOMPARE(h.scan.started, 1); // the boot's own scan is the only one
    }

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
        Harness h{QString()};
        h.boot->start();
        QCOMPARE(h.boot->phase(), BootPhase::ScanningDevices);
        h.advanceTo(2s);
        QVERIFY(h.boot->booted());
        QVERIFY(!h.boot->showOnboarding());
        QCOMPARE(h.scan.started, 1);
    }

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
        Harness h(QStringLiteral("/sdk"), 5s);
        h.boot->start();
        h.advanceTo(1s);
        h.boot.reset();
        h.advanceTo(30s); // the scan still ends; nothing touches the gone sequence
        QCOMPARE(h.scan.finished, 1);
    }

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
        h.state.setSdkPath(std::nullopt);
        h.boot->start();
        h.advanceTo(1200ms);
        QVERIFY(h.boot->booted());

        h.state.setSdkPath(QStringLiteral("/opt/flutter"));
        QCOMPARE(h.scan.started, 1);
        h.state.setSdkPath(QStringLiteral("/opt/flutter")); // unchanged
        QCOMPARE(h.scan.started, 1);
        h.state.setSdkPath(std::nullopt); // a change to no path asks for nothing
        QCOMPARE(h.scan.started, 1);
        h.state.setSdkPath(QStringLiteral("/other"));
        QCOMPARE(h.scan.started, 2);
        h.advanceTo(5s);
        QCOMPARE(h.scan.finished, 2);
    }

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

QTEST_GUILESS_MAIN(TestBootSequence)
#include "tst_bootsequence.moc"
