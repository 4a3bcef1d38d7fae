/*
 * Checks the splash screen in three layers: SplashContent::compute turns a boot phase, an optional
 * SDK path, an optional device count and a scan-failed flag into three step lines and a spoken
 * label; appVersionString and PlugSparkMark::path are checked on their own; and SplashView.qml is
 * loaded through the test engine helpers and its named items are read. Each data-driven slot pairs
 * a _data table with a body that QFETCHes the columns in the same order. The view tests host the
 * root item in a 400 by 300 window and wait for it to be exposed before reading geometry or
 * running animations.
 */
#include "shell/splash/splashmodel.h"
#include "shell/theme/plugsparkmark.h"
#include "support/viewtestsupport.h"

using namespace kestrival;

namespace {
using Mark = SplashStep::Mark;
// An absent SDK path, as opposed to an empty one, which the table treats as a real path.
const std::optional<QString> noPath;
} // namespace

class TestSplash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row fixes the inputs and the expected three lines; where a path is given, the SDK
    // detail is that path with "/bin/flutter" appended by plain concatenation, so "/sdk/" yields
    // "/sdk//bin/flutter" and an empty path yields "/bin/flutter".
    void stepLines_data()
    {
        QTest::addColumn<BootPhase>("phase");
        QTest::addColumn<std::optional<QString>>("sdkPath");
        QTest::addColumn<std::optional<qint64>>("devices");
        QTest::addColumn<SplashStep>("sdk");
        QTest::addColumn<SplashStep>("deviceLine");
        QTest::addColumn<SplashStep>("workspace");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("scanFailed");

        // Expected lines reused across rows; the fields run mark, label, flag, detail, flag, and
        // the last flag is set only on the pending workspace line.
        const SplashStep locating{Mark::Running, "Locating Flutter SDK\u2026", false, {}, false};
        const SplashStep notConfigured{Mark::Pending, "SDK not configured", false, {}, false};
        const SplashStep scanPending{Mark::Pending, "Scanning devices\u2026", false, {}, false};
        const SplashStep scanning{Mark::Running, "Scanning devices\u2026", true, {}, false};
        const SplashStep preparing{Mark::Pending, "Preparing workspace", false, {}, true};
        const SplashStep workspaceReady{Mark::Done, "Workspace ready", true, {}, false};
        auto found = [](const QString &detail) { return SplashStep{Mark::Done, "SDK found", false, detail, false}; };
        auto ready = [](const QString &detail) { return SplashStep{Mark::Done, "Devices ready", false, detail, false}; };
        const SplashStep stillScanning{Mark::Running, "Scanning devices\u2026", true, "continues in the background", false};
        const auto count = [](qint64 n) { return std::optional<qint64>(n); };
        const std::optional<qint64> unknown;

        // While the SDK is being located with no path, the devices and workspace lines still wait;
        // the count of 0 plays no part here.
        QTest::newRow("locating, no path") << BootPhase::LocatingSDK << noPath << count(0) << locating << scanPending
                                           << preparing << "Starting Kestrival. Locating Flutter SDK." << false;
        // A known path shows as found even before the phase moves past LocatingSDK.
        QTest::newRow("locating, path known") << BootPhase::LocatingSDK << std::optional<QString>("/opt/flutter") << count(0)
                                              << found("/opt/flutter/bin/flutter") << scanPending << preparing
                                              << "Starting Kestrival. Locating Flutter SDK." << false;
        QTest::newRow("scanning") << BootPhase::ScanningDevices << std::optional<QString>("/opt/flutter") << count(3)
                                  << found("/opt/flutter/bin/flutter") << scanning << preparing
                                  << "Starting Kestrival. Scanning devices." << false;
        QTest::newRow("ready with devices") << BootPhase::Ready << std::optional<QString>("/sdk/bin/flutter") << count(4)
                                            << found("/sdk/bin/flutter") << ready("4 found") << workspaceReady
                                            << "Kestrival is ready." << false;
        // A count of zero is still a result: the line reads "0 found" rather than staying in a
        // scanning state.
        QTest::newRow("ready, no devices") << BootPhase::Ready << std::optional<QString>("/sdk") << count(0)
                                           << found("/sdk/bin/flutter") << ready("0 found") << workspaceReady
                                           << "Kestrival is ready." << false;
        // An unknown count at Ready means the first scan has not reported, so the device line
        // keeps running with the background detail while the workspace is already ready.
        QTest::newRow("ready, first scan still running") << BootPhase::Ready << std::optional<QString>("/sdk") << unknown
                                                         << found("/sdk/bin/flutter") << stillScanning << workspaceReady
                                                         << "Kestrival is ready." << false;
        // Without a path at Ready, the SDK line reads "SDK not configured" and the device line
        // stays pending even though a count of 2 is given.
        QTest::newRow("ready, no path") << BootPhase::Ready << noPath << count(2) << notConfigured << scanPending
                                        << workspaceReady << "Kestrival is ready." << false;
        QTest::newRow("trailing slash doubles") << BootPhase::Ready << std::optional<QString>("/sdk/") << count(1)
                                                << found("/sdk//bin/flutter") << ready("1 found") << workspaceReady
                                                << "Kestrival is ready." << false;
        QTest::newRow("empty path is a path") << BootPhase::ScanningDevices << std::optional<QString>(QString()) << count(0)
                                              << found("/bin/flutter") << scanning << preparing
                                              << "Starting Kestrival. Scanning devices." << false;
        const SplashStep scanFailed{Mark::Pending, "Device scan failed", true, "see the App Log", false};
        // A failed scan with a known count replaces "N found": the line turns pending with the App
        // Log detail, for 0 and for 2 alike.
        QTest::newRow("ready, the scan failed") << BootPhase::Ready << std::optional<QString>("/sdk") << count(0)
                                                << found("/sdk/bin/flutter") << scanFailed << workspaceReady
                                                << "Kestrival is ready." << true;
        QTest::newRow("ready, the scan failed but found some")
            << BootPhase::Ready << std::optional<QString>("/sdk") << count(2) << found("/sdk/bin/flutter") << scanFailed
            << workspaceReady << "Kestrival is ready." << true;
        // An unknown count takes precedence over the failure flag, so the line still shows the
        // background scan.
        QTest::newRow("ready, the failed scan is not over yet")
            << BootPhase::Ready << std::optional<QString>("/sdk") << unknown << found("/sdk/bin/flutter")
            << stillScanning << workspaceReady << "Kestrival is ready." << true;
    }
    void stepLines()
    {
        QFETCH(BootPhase, phase);
        QFETCH(std::optional<QString>, sdkPath);
        QFETCH(std::optional<qint64>, devices);
        QFETCH(SplashStep, sdk);
        QFETCH(SplashStep, deviceLine);
        QFETCH(SplashStep, workspace);
        QFETCH(QString, label);
        QFETCH(bool, scanFailed);
        // Labels are compared on their own first, so a mismatch reports the readable text before
        // the whole-step comparison.
        const SplashContent c = SplashContent::compute(phase, sdkPath, devices, scanFailed);
        QCOMPARE(c.sdk.label, sdk.label);
        QCOMPARE(c.sdk, sdk);
        QCOMPARE(c.devices.label, deviceLine.label);
        QCOMPARE(c.devices, deviceLine);
        QCOMPARE(c.workspace, workspace);
        QCOMPARE(c.accessibilityLabel, label);
    }

    // A QVariant holding a string is prefixed with "v"; an invalid variant or a non-string such as
    // the integer 42 falls back to "v1.0".
    void versionText_data()
    {
        QTest::addColumn<QVariant>("shortVersion");
        QTest::addColumn<QString>("text");
        QTest::newRow("version") << QVariant(QStringLiteral("2.3.1")) << "v2.3.1";
        QTest::newRow("absent") << QVariant() << "v1.0";
        QTest::newRow("not a text") << QVariant(42) << "v1.0";
    }
    void versionText()
    {
        QFETCH(QVariant, shortVersion);
        QFETCH(QString, text);
        QCOMPARE(appVersionString(shortVersion), text);
    }

    // The mark is drawn on a 256-unit grid and scaled by the smaller side over 256, anchored at
    // the top-left: at 128 by 512 the scale is 0.5, so the grid box (18, 50, 220, 156) becomes (9,
    // 25, 110, 78), and extra width or height is left empty rather than centring the mark.
    void logoMarkScalesFromTheTopLeft_data()
    {
        QTest::addColumn<QSizeF>("offered");
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("grid size") << QSizeF(256, 256) << QRectF(18, 50, 220, 156);
        // At 16 by 16 the scale is 1/16, so each grid coordinate is divided by 16.
        QTest::newRow("splash frame") << QSizeF(16, 16) << QRectF(18 / 16.0, 50 / 16.0, 220 / 16.0, 156 / 16.0);
        QTest::newRow("wide: not centred") << QSizeF(512, 256) << QRectF(18, 50, 220, 156);
        QTest::newRow("tall: not centred") << QSizeF(128, 512) << QRectF(9, 25, 110, 78);
    }
    void logoMarkScalesFromTheTopLeft()
    {
        QFETCH(QSizeF, offered);
        QFETCH(QRectF, bounds);
        const QRectF actual = PlugSparkMark::path(offered).boundingRect();
        // Edges are compared within 1e-6 because scaled coordinates are floating point; on failure
        // the message prints the actual box.
        QVERIFY2(qAbs(actual.left() - bounds.left()) < 1e-6 && qAbs(actual.top() - bounds.top()) < 1e-6
                     && qAbs(actual.width() - bounds.width()) < 1e-6 && qAbs(actual.height() - bounds.height()) < 1e-6,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(actual.left()).arg(actual.top()).arg(actual.width()).arg(actual.height())));
        // The spark and the plug are solid where they overlap.
        const double u = std::min(offered.width(), offered.height()) / 256.0;
        // The grid point is scaled by the same factor u, so it tracks the same spot on the mark at
        // every offered size.
        QVERIFY(PlugSparkMark::path(offered).contains(QPointF(165, 130) * u));
    }

    // Phase 1 with a known path renders the scanning state; reduceMotion starts true so that the
    // cursor can be checked both with and without motion.
    void viewShowsTheLines()
    {
        auto engine = test::makeEngine();
        auto view = test::createView(*engine, QStringLiteral("SplashView.qml"),
                                     {{QStringLiteral("phase"), 1},
                                      {QStringLiteral("hasSdkPath"), true},
                                      {QStringLiteral("sdkPath"), QStringLiteral("/home/dev/flutter")},
                                      {QStringLiteral("reduceMotion"), true}});
        QVERIFY(view);
        auto *root = qobject_cast<QQuickItem *>(view.get());
        // The root item already has its own 400 by 300 size before any window hosts it.
        QCOMPARE(root->size(), QSizeF(400, 300));
        auto window = test::hostInWindow(root, 400, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // Returns "<missing>" instead of dereferencing null when the line or part is absent, so
        // the QCOMPARE reports the absence as a text mismatch.
        auto text = [&](const QString &line, const QString &part) {
            QQuickItem *l = test::findByName(root, line);
            QQuickItem *p = l ? test::findByName(l, part) : nullptr;
            return p ? p->property("text").toString() : QStringLiteral("<missing>");
        };
        // Returns false when either item is absent, so the negative checks would also pass for a
        // missing mark; the positive checks beside them catch that case.
        auto shown = [&](const QString &line, const QString &part) {
            QQuickItem *l = test::findByName(root, line);
            QQuickItem *p = l ? test::findByName(l, part) : nullptr;
            return p && p->isVisible();
        };
        QCOMPARE(text(QStringLiteral("sdkLine"), QStringLiteral("label")), QStringLiteral("SDK found"));
        QCOMPARE(text(QStringLiteral("sdkLine"), QStringLiteral("detail")), QStringLiteral("/home/dev/flutter/bin/flutter"));
        QVERIFY(shown(QStringLiteral("sdkLine"), QStringLiteral("mark_done")));
        QVERIFY(!shown(QStringLiteral("sdkLine"), QStringLiteral("mark_pending"))); // one mark per line
        QCOMPARE(text(QStringLiteral("devicesLine"), QStringLiteral("label")), QStringLiteral("Scanning devices\u2026"));
        // The running mark is checked through its active property rather than its visibility.
        QVERIFY(test::findByName(test::findByName(root, QStringLiteral("devicesLine")), QStringLiteral("mark_running"))->property("active").toBool());
        QVERIFY(shown(QStringLiteral("workspaceLine"), QStringLiteral("mark_pending")));
        QVERIFY(!shown(QStringLiteral("workspaceLine"), QStringLiteral("mark_done")));
        QCOMPARE(test::findByName(root, QStringLiteral("versionText"))->property("text").toString(), QStringLiteral("v1.0"));

        // Reduce motion: the cursor is a steady block.
        QQuickItem *cursorLoader = test::findByName(test::findByName(root, QStringLiteral("workspaceLine")), QStringLiteral("cursor"));
        // The cursor holder is active while the workspace line is pending, and the actual cursor
        // is reached through its item property.
        QVERIFY(cursorLoader && cursorLoader->property("active").toBool());
        auto *cursor = cursorLoader->property("item").value<QQuickItem *>();
        QVERIFY(cursor);
        auto *blink = cursor->findChild<QObject *>(QStringLiteral("blink"));
        QVERIFY(blink);
        QVERIFY(!blink->property("running").toBool());
        QCOMPARE(cursor->opacity(), 1.0);
        // With motion it fades; back to reduce motion, it stands at full opacity again at once.
        cursor->setProperty("reduceMotion", false);
        // Turning reduceMotion off starts the blink at once; the fade itself is polled with
        // QTRY_VERIFY because it advances over real frames.
        QVERIFY(blink->property("running").toBool());
        QTRY_VERIFY(cursor->opacity() < 1.0);
        cursor->setProperty("reduceMotion", true);
        QVERIFY(!blink->property("running").toBool());
        // Restoring reduceMotion must stop the animation and put opacity back to exactly 1.0
        // immediately, with no easing back.
        QCOMPARE(cursor->opacity(), 1.0);

        // Moving to phase 2 re-derives the lines: devices become ready with "0 found", the
        // workspace leaves pending so the cursor holder deactivates, and the model's spoken label
        // switches to the ready text.
        root->setProperty("phase", 2);
        QCOMPARE(text(QStringLiteral("devicesLine"), QStringLiteral("label")), QStringLiteral("Devices ready"));
        QCOMPARE(text(QStringLiteral("devicesLine"), QStringLiteral("detail")), QStringLiteral("0 found"));
        QVERIFY(!cursorLoader->property("active").toBool());
        QCOMPARE(root->property("model").value<QObject *>()->property("accessibilityLabel").toString(),
                 QStringLiteral("Kestrival is ready."));
    }

    // A 200-character segment pushes the SDK detail past the 400-wide window, and it must be
    // elided rather than wrapped.
    void longPathIsTruncatedInTheMiddle()
    {
        auto engine = test::makeEngine();
        const QString path = QStringLiteral("/home/dev/") + QString(200, QLatin1Char('x')) + QStringLiteral("/flutter");
        auto view = test::createView(*engine, QStringLiteral("SplashView.qml"),
                                     {{QStringLiteral("hasSdkPath"), true}, {QStringLiteral("sdkPath"), path}});
        QVERIFY(view);
        auto *root = qobject_cast<QQuickItem *>(view.get());
        auto window = test::hostInWindow(root, 400, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QQuickItem *detail = test::findByName(test::findByName(root, QStringLiteral("sdkLine")), QStringLiteral("detail"));
        QVERIFY(detail);
        // Polled, because whether the text is truncated is only known after layout has run.
        QTRY_VERIFY(detail->property("truncated").toBool());
        QCOMPARE(detail->property("lineCount").toInt(), 1);
        // The detail's right edge, mapped into root coordinates, must end at least 22 units short
        // of the 400-wide edge, with half a unit of slack for rounding.
        QVERIFY(detail->mapToItem(root, QPointF(detail->width(), 0)).x() <= 400 - 22 + 0.5);
    }
};

// Builds the application object and runs the private slots in declaration order, each _data slot
// before its test; the moc include supplies the Q_OBJECT code for this file-local class.
QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
