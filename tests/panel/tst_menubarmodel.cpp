/*
 * Tests MenuBarModel on top of AppState: the status pill, device and project selection, and how it
 * drives panel services. fakeServices swaps the watcher and hot-key factories for fakes that
 * record into a Journal in order. The fakes also keep the actions the model hands over, so a test
 * can call them as a real file watcher or hot key would. The tests then check the order of watcher
 * starts and stops, and that these actions take effect only once queued events are processed.
 */
#include "engine/state/appstate.h"
#include "panel/menubarmodel.h"
#include "platform/bookmark.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrival;

// Lets AttachStatus be a QTest data column type.
Q_DECLARE_METATYPE(kestrival::AttachStatus)

namespace {
// Records what the panel does with its watchers and hot keys, in order.
struct Journal
{
    // Entries are "start <lib>" when a watcher is built, "stop <lib>" on its stop, "make hotkeys",
    // and "register".
    QStringList events;
    int reloads = 0;
    int restarts = 0;
    // The actions from the latest factory calls, kept so a test can trigger them by hand.
    PanelServices::Action lastDart;
    PanelServices::Action lastPubspec;
    QString lastPubspecPath;
    PanelServices::Action hotkeyReload;
};

class FakeWatcher : public PanelWatcher
{
public:
    // Building the fake counts as starting it; only an explicit stop is logged as stopping.
    FakeWatcher(Journal &j, QString lib) : m_journal(j), m_lib(std::move(lib)) { m_journal.events << "start " + m_lib; }
    void stop() override { m_journal.events << "stop " + m_lib; }

private:
    Journal &m_journal;
    QString m_lib;
};

class FakeHotkeys : public PanelHotkeys
{
public:
    explicit FakeHotkeys(Journal &j) : m_journal(j) {}
    void registerKeys() override { m_journal.events << QStringLiteral("register"); }

private:
    Journal &m_journal;
};

PanelServices fakeServices(Journal &j)
{
    PanelServices s;
    // Each call replaces the stored manifest path and actions. The lambdas hold the Journal by
    // reference, so it must outlive the model.
    s.makeWatcher = [&j](const QString &lib, const QString &pubspec, PanelServices::Action dart, PanelServices::Action manifest) {
        j.lastPubspecPath = pubspec;
        j.lastDart = std::move(dart);
        j.lastPubspec = std::move(manifest);
        return std::make_unique<FakeWatcher>(j, lib);
    };
    // The second action is ignored; only the reload action is kept.
    s.makeHotkeys = [&j](PanelServices::Action reload, PanelServices::Action) {
        j.events << QStringLiteral("make hotkeys");
        j.hotkeyReload = std::move(reload);
        return std::make_unique<FakeHotkeys>(j);
    };
    s.hotReload = [&j] { ++j.reloads; };
    s.hotRestart = [&j] { ++j.restarts; };
    return s;
}
} // namespace

class TestMenuBarModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    LocalBookmarkService m_bookmarks;

    // Makes a real folder under m_dir with a new id and a bookmark. The bookmark stays empty if
    // create yields nothing.
    ProjectInfo project(const QString &name, std::optional<QString> flavor = {}, std::optional<QString> target = {})
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        ProjectInfo p;
        p.id = QUuid::createUuid();
        p.path = path;
        p.pathBookmark = m_bookmarks.create(path).value_or(QByteArray());
        p.flavor = std::move(flavor);
        p.target = std::move(target);
        return p;
    }

private Q_SLOTS:
    void statusPill_data()
    {
        QTest::addColumn<AttachStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("active");
        const QColor gray(142, 142, 147), yellow(255, 204, 0), blue(0, 122, 255), green(52, 199, 89), red(255, 59, 48);
        QTest::newRow("idle") << AttachStatus::idle() << "Idle" << gray << false;
        QTest::newRow("booting") << AttachStatus::bootingSimulator() << "Booting Simulator" << yellow << false;
        QTest::newRow("waiting") << AttachStatus::waitingForDevice() << "Waiting for Device" << blue << false;
        QTest::newRow("attaching") << AttachStatus::attaching() << "Attaching" << blue << true;
        QTest::newRow("connected") << AttachStatus::connected() << "Connected" << green << true;
        QTest::newRow("reloading") << AttachStatus::reloading() << "Reloading\u2026" << yellow << true;
        QTest::newRow("restarting") << AttachStatus::restarting() << "Restarting\u2026" << yellow << true;
        QTest::newRow("error") << AttachStatus::error("Flutter SDK not found") << "Error: Flutter SDK not found" << red << false;
    }
    void statusPill()
    {
        QFETCH(AttachStatus, status);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QFETCH(bool, active);
        AppState state;
        MenuBarModel model(state, m_bookmarks, {});
        QSignalSpy changed(&model, &MenuBarModel::statusChanged);
        state.setStatus(status);
        QCOMPARE(model.statusText(), text);
        QCOMPARE(model.currentStatusColor(), color);
        QCOMPARE(model.isSessionActive(), active);
        // The idle row expects no statusChanged signal; every other row expects exactly one.
        QCOMPARE(changed.count(), status == AttachStatus::idle() ? 0 : 1);
    }

    void selectedDeviceIsTheFirstMatch()
    {
        AppState state;
        MenuBarModel model(state, m_bookmarks, {});
        // Both devices share the id d1, so the selection must pick the first in the list. No
        // selection, or an unknown id, gives no device.
        DeviceInfo a{QStringLiteral("d1"), QStringLiteral("First"), DeviceKind::iosSimulator, true, std::nullopt, true};
        DeviceInfo b{QStringLiteral("d1"), QStringLiteral("Second"), DeviceKind::androidEmulator, true, std::nullopt, true};
        state.setDevices({a, b});
        QCOMPARE(model.selectedDevice(), std::nullopt);
        state.setSelectedDeviceID(QStringLiteral("missing"));
        QCOMPARE(model.selectedDevice(), std::nullopt);
        state.setSelectedDeviceID(QStringLiteral("d1"));
        QCOMPARE(model.selectedDevice()->name, QStringLiteral("First"));
    }

    void projectFieldsFollowTheSelectedProject()
    {
        AppState state;
        MenuBarModel model(state, m_bookmarks, {});
        model.loadProjectFields();
        QCOMPARE(model.flavorText(), QString());
        const ProjectInfo a = project("fa", QStringLiteral("dev"), QStringLiteral("lib/main_dev.dart"));
        const ProjectInfo b = project("fb");
        state.setProjects({a, b});
        // An empty flavor before any project exists, then the first project's fields.
        model.loadProjectFields(); // no selection id: the first project
        QCOMPARE(model.flavorText(), QStringLiteral("dev"));
        QCOMPARE(model.targetText(), QStringLiteral("lib/main_dev.dart"));

        // Unsubmitted typing is discarded when the selection changes.
        model.setFlavorText(QStringLiteral("typed, not submitted"));
        state.setSelectedProjectID(b.id);
        QCOMPARE(model.flavorText(), QString());
        QCOMPARE(model.targetText(), QString());
    }

    void watcherMovesWithTheProject()
    {
        Journal j;
        AppState state;
        MenuBarModel model(state, m_bookmarks, fakeServices(j));
        const ProjectInfo a = project("wa");
        const ProjectInfo b = project("wb");
        state.setProjects({a, b});
        state.setSelectedProjectID(a.id);
        QVERIFY(j.events.isEmpty()); // auto-reload is off: no watcher

        model.setAutoReload(true);
        QVERIFY(state.autoReloadEnabled());
        QCOMPARE(j.events, QStringList{"start " + a.path + "/lib"});
        state.setSelectedProjectID(b.id);
        // A project switch stops the old watcher before starting the new one; both watch the
        // project path plus "/lib".
        QCOMPARE(j.events, (QStringList{"start " + a.path + "/lib", "stop " + a.path + "/lib", "start " + b.path + "/lib"}));
        QCOMPARE(j.lastPubspecPath, b.path + "/pubspec.yaml");

        // Switching on again while a watcher runs leaves one watcher, not two.
        model.setAutoReload(true);
        model.setAutoReload(false);
        QVERIFY(!state.autoReloadEnabled());
        QVERIFY(!model.hasWatcher());
        const int starts = int(j.events.filter(QStringLiteral("start ")).size());
        const int stops = int(j.events.filter(QStringLiteral("stop ")).size());
        // Equal start and stop counts after switching off show that no watcher was leaked by the
        // repeated switch-on.
        QCOMPARE(starts, stops);
    }

    // A watcher is made only for an existing project: with none, or with a deleted folder, the
    // setting stays on but nothing is watched. Selecting an existing project then starts one.
    void autoReloadWithoutAResolvableProjectHasNoWatcher()
    {
        Journal j;
        AppState state;
        MenuBarModel model(state, m_bookmarks, fakeServices(j));
        model.setAutoReload(true); // empty project list
        QVERIFY(state.autoReloadEnabled());
        QVERIFY(!model.hasWatcher());

        ProjectInfo gone = project("gone");
        QDir(gone.path).removeRecursively();
        state.setProjects({gone});
        state.setSelectedProjectID(gone.id);
        QVERIFY(!model.hasWatcher());
        QVERIFY(state.autoReloadEnabled());

        const ProjectInfo added = project("added");
        state.setProjects({added, gone});
        state.setSelectedProjectID(added.id);
        QVERIFY(model.hasWatcher());
    }

    void fileAndKeyActionsRunOnALaterTurn()
    {
        Journal j;
        AppState state;
        MenuBarModel model(state, m_bookmarks, fakeServices(j));
        state.setProjects({project("act")});
        model.setAutoReload(true);
        QVERIFY(j.lastDart && j.lastPubspec);
        // Dart, manifest, dart: nothing runs inline. After one processEvents there are two reloads
        // and one restart, so the two dart calls aren't merged.
        j.lastDart();
        j.lastPubspec();
        j.lastDart();
        QCOMPARE(j.reloads, 0); // not from inside the watcher's callback
        QCoreApplication::processEvents();
        QCOMPARE(j.reloads, 2);
        QCOMPARE(j.restarts, 1);

        // appeared makes the hot keys and so sets hotkeyReload, which is queued the same way.
        model.appeared();
        j.hotkeyReload();
        QCOMPARE(j.reloads, 2);
        QCoreApplication::processEvents();
        QCOMPARE(j.reloads, 3);
    }

    void hotkeysAreMadeOnceAndRegisteredOnEveryAppearance()
    {
        Journal j;
        AppState state;
        MenuBarModel model(state, m_bookmarks, fakeServices(j));
        QVERIFY(!model.hasHotkeys());
        model.appeared();
        model.appeared();
        // The hot keys are made on the first appearance only, but registered on every one.
        QCOMPARE(j.events, (QStringList{"make hotkeys", "register", "register"}));
    }

    void keyHintsComeFromTheBindingTable()
    {
        AppState state;
        MenuBarModel model(state, m_bookmarks, {});
        QCOMPARE(model.reloadKeyHint(), QStringLiteral("Super+Shift+R"));
        QCOMPARE(model.restartKeyHint(), QStringLiteral("Ctrl+Super+Shift+R"));
        QVERIFY(!model.reloadKeyHint().contains(QChar(0x2318)));
    }

    void footerHearsOnlyTheComingAndGoingOfProgress()
    {
        AppState state;
        MenuBarModel model(state, m_bookmarks, {});
        // 0.1 makes progress appear and nullopt makes it go; the change to 0.5 in between emits
        // nothing, hence 2.
        QSignalSpy spy(&model, &MenuBarModel::launchProgressChanged);
        state.setLaunchProgress(0.1);
        state.setLaunchProgress(0.5);
        state.setLaunchProgress(std::nullopt);
        QCOMPARE(spy.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestMenuBarModel)
#include "tst_menubarmodel.moc"
