/*
 * Tests the watcher that engineWiring gives the panel through engine.panel.makeWatcher, built over
 * lib and the manifest. A Dart save and a manifest save must each be reported once, and a save
 * after stop must not be. The scheduler is virtual, so deliver alternates short real waits for
 * kernel events with 300 ms virtual steps that let the debounce end.
 */
#include "engine/core/virtualscheduler.h"
#include "shell/app/enginewiring.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrival;
using namespace std::chrono_literals;

// The panel's watcher over the engine's FileWatcher: made started, reporting a saved Dart file
// and a saved manifest, silent once stopped.
class TestEngineWiring : public QObject
{
    Q_OBJECT

private:
    static void write(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Lets the file events arrive, then lets the debounce pass in virtual time.
    static void deliver(VirtualScheduler &scheduler, const std::function<bool()> &done)
    {
        // At most 100 rounds of a 10 ms real wait and a 300 ms virtual step; it ends early once
        // done holds.
        for (int i = 0; i < 100 && !done(); ++i) {
            QTest::qWait(10);
            scheduler.advance(300ms);
        }
    }

private Q_SLOTS:
    void watcherReportsSavesUntilStopped()
    {
        QTemporaryDir project;
        QVERIFY(QDir(project.path()).mkpath(QStringLiteral("lib")));
        write(project.filePath(QStringLiteral("pubspec.yaml")), "name: app\n");
        VirtualScheduler scheduler;
        KestrivalApp::Engine engine = engineWiring(scheduler, nullptr);
        QVERIFY(!engine.refreshDevices); // no manager: nothing to refresh with
        int dart = 0;
        int manifest = 0;
        auto watcher = engine.panel.makeWatcher(project.filePath(QStringLiteral("lib")), project.filePath(QStringLiteral("pubspec.yaml")),
                                                [&] { ++dart; }, [&] { ++manifest; });
        QVERIFY(watcher);

        write(project.filePath(QStringLiteral("lib/main.dart")), "void main() {}\n");
        deliver(scheduler, [&] { return dart > 0; });
        QCOMPARE(dart, 1);
        QCOMPARE(manifest, 0);

        write(project.filePath(QStringLiteral("pubspec.yaml")), "name: app\nversion: 1.0.1\n");
        deliver(scheduler, [&] { return manifest > 0; });
        QCOMPARE(manifest, 1);

        watcher->stop();
        write(project.filePath(QStringLiteral("lib/main.dart")), "void main() { print(1); }\n");
        // A real pause lets any late event arrive before virtual time passes every window.
        QTest::qWait(100);
        scheduler.advance(1s);
        QCOMPARE(dart, 1);
    }
};

QTEST_GUILESS_MAIN(TestEngineWiring)
#include "tst_enginewiring.moc"
