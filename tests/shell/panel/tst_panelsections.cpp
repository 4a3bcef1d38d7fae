/*
 * Drives the panel's section models through a PanelFixture that supplies a fake chooser, session,
 * scheduler, clipboard, URL opener and preferences around one shared state. Each test changes that
 * state or calls a section's slot, then reads what the project card, devices card, run controls,
 * tools and log preview expose as properties, row models and signals. Session work such as a boot
 * is a coroutine that waits on the fixture's scheduler. It goes on only when a test advances that
 * scheduler, so tests can act in the middle of a connect.
 */
#include "panelfixture.h"
#include "support/attachstatustesting.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kestrival;
using test::device;


namespace {
// Collects the device ids in row order, so a row model's contents can be compared with one list.
QStringList ids(const DeviceRowsModel &rows)
{
    QStringList out;
    for (const auto &row : rows.rows())
        out << row.device.id;
    return out;
}
} // namespace

class TestPanelSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Project card

    void addProjectThroughTheChooser()
    {
        test::PanelFixture f;
        // The section models are reached through the menu bar model and read the same state the
        // fixture's store writes to.
        ProjectSectionModel &project = *f.model.project();
        QCOMPARE(project.projectTitle(), QStringLiteral("No project selected"));
        QVERIFY(!project.hasProject());

        // A nullopt answer stands for a cancelled dialog: the chooser still records its title and
        // accept label, but no project is stored.
        f.chooser.answers = {std::nullopt};
        project.addProject(); // cancelled
        QCOMPARE(f.chooser.acceptLabels, QStringList{QStringLiteral("Add")});
        QCOMPARE(f.chooser.titles, QStringList{QStringLiteral("Add a Flutter project")});
        QVERIFY(f.state.projects().isEmpty());

        const QString app = f.makeFolder(QStringLiteral("shop_app"));
        // Choosing a real folder adds it, selects it and shows its folder name as the title and
        // its full path as the subtitle.
        f.chooser.answers = {QUrl::fromLocalFile(app)};
        project.addProject();
        QCOMPARE(project.projectTitle(), QStringLiteral("shop_app"));
        QCOMPARE(project.projectSubtitle(), app);
        QVERIFY(project.hasProject());
        QCOMPARE(project.projectPaths(), QStringList{app});
    }

    void addingAKnownFolderSelectsItAndRefillsTheFields()
    {
        test::PanelFixture f;
        const QString a = f.addProject(QStringLiteral("a"));
        // `updateSelected` stores flavor and target on project a while it is selected. When a is
        // added again after b, those stored values must replace the text typed into the flavor
        // field.
        f.store.updateSelected(QStringLiteral("dev"), QStringLiteral("lib/main_dev.dart"));
        f.addProject(QStringLiteral("b"));
        ProjectSectionModel &project = *f.model.project();
        project.setFlavorText(QStringLiteral("typed"));
        f.chooser.answers = {QUrl::fromLocalFile(a)};
        project.addProject();
        QCOMPARE(project.projectTitle(), QStringLiteral("a"));
        QCOMPARE(project.flavorText(), QStringLiteral("dev"));
        QCOMPARE(project.targetText(), QStringLiteral("lib/main_dev.dart"));
    }

    void aFullListRefusesAndKeepsTheFields()
    {
        test::PanelFixture f;
        // Filling the store to maxProjects makes the next add a refusal. The list is unchanged,
        // and the typed target is not cleared as a switch of project would clear it.
        for (int i = 0; i < ProjectStore::maxProjects; ++i)
            f.addProject(QStringLiteral("p%1").arg(i));
        ProjectSectionModel &project = *f.model.project();
        project.setTargetText(QStringLiteral("typed"));
        const QStringList before = project.projectPaths();
        f.chooser.answers = {QUrl::fromLocalFile(f.makeFolder(QStringLiteral("sixth")))};
        project.addProject();
        QCOMPARE(project.projectPaths(), before);
        QCOMPARE(project.targetText(), QStringLiteral("typed"));
    }

    void fieldsAreSavedTogetherAsTypedAndReplacedOnAnotherProject()
    {
        test::PanelFixture f;
        const QString a = f.addProject(QStringLiteral("a"));
        f.addProject(QStringLiteral("b")); // selected, latest first: the menu reads b, a
        ProjectSectionModel &project = *f.model.project();
        f.model.appeared();
        // Two spaces are stored as typed, not trimmed to no value. The subtitle then reads
        // "flavor: ", the two spaces, " · " and the target.
        project.setFlavorText(QStringLiteral("  "));
        project.setTargetText(QStringLiteral("lib/x.dart"));
        project.saveProjectFields();
        QCOMPARE(f.state.selectedProject()->flavor, std::optional<QString>(QStringLiteral("  ")));
        QCOMPARE(f.state.selectedProject()->target, std::optional<QString>(QStringLiteral("lib/x.dart")));
        QCOMPARE(project.projectSubtitle(), QStringLiteral("flavor:    \u00B7 lib/x.dart"));

        // Picking the selected project again changes no id: the typed text stays.
        project.setFlavorText(QStringLiteral("typed"));
        // Menu index 0 is b, the project already selected.
        project.selectProjectAt(0);
        QCOMPARE(project.flavorText(), QStringLiteral("typed"));
        // Another project replaces what was not submitted.
        project.selectProjectAt(1);
        QCOMPARE(project.projectTitle(), QStringLiteral("a"));
        QCOMPARE(f.state.selectedProject()->path, a);
        QCOMPARE(project.flavorText(), QString());

        // Empty fields store no values; the subtitle falls back to the path.
        project.setFlavorText(QString());
        project.setTargetText(QString());
        project.saveProjectFields();
        QCOMPARE(f.state.selectedProject()->flavor, std::nullopt);
        QCOMPARE(project.projectSubtitle(), a);
    }

    // Devices card

    void previewTakesRunningDevicesFirst_data()
    {
        QTest::addColumn<QList<DeviceInfo>>("devices");
        QTest::addColumn<QStringList>("preview");
        QTest::addColumn<QString>("more");
        // The collapsed preview lists running devices first, in list order, then not-running ones,
        // three rows in all, and counts the rest as "+N more devices". In "booted late", C and D
        // run, so the rows are C, D, then A, and 4 − 3 leaves "+1". Ten shut devices show d0 to d2
        // and "+7". Three or fewer show no more text.
        QTest::newRow("none") << QList<DeviceInfo>{} << QStringList{} << QString();
        QTest::newRow("three") << QList<DeviceInfo>{device("a", false), device("b", true), device("c", false)}
                               << QStringList{"b", "a", "c"} << QString();
        QTest::newRow("booted late") << QList<DeviceInfo>{device("A", false), device("B", false), device("C", true),
                                                         device("D", true)}
                                     << QStringList{"C", "D", "A"} << "+1 more devices";
        QList<DeviceInfo> ten;
        for (int i = 0; i < 10; ++i)
            ten << device(QStringLiteral("d%1").arg(i), false);
        QTest::newRow("ten") << ten << QStringList{"d0", "d1", "d2"} << "+7 more devices";
    }
    void previewTakesRunningDevicesFirst()
    {
        QFETCH(QList<DeviceInfo>, devices);
        QFETCH(QStringList, preview);
        QFETCH(QString, more);
        test::PanelFixture f;
        f.state.setDevices(devices);
        DevicesSectionModel &section = *f.model.devices();
        // count is every device, not just the previewed ones.
        QCOMPARE(section.count(), devices.size());
        // Collapsed, the active and bootable models together hold the preview, so joining their
        // ids gives the three-row list.
        QCOMPARE(ids(*section.active()) + ids(*section.bootable()), preview);
        QCOMPARE(section.moreText(), more);
    }

    void expandedListHasTwoGroups()
    {
        test::PanelFixture f;
        DevicesSectionModel &section = *f.model.devices();
        QCOMPARE(section.expandTitle(), QStringLiteral("Expand devices"));
        // Once expanded, the lists are not limited to three rows: active holds every running
        // device in list order and bootable every other one. When no shut device remains, bootable
        // has no rows.
        section.toggleExpanded();
        QVERIFY(section.expanded());
        QCOMPARE(section.expandTitle(), QStringLiteral("Collapse devices"));
        f.state.setDevices({device("a", true), device("b", false), device("c", true)});
        QCOMPARE(ids(*section.active()), (QStringList{"a", "c"}));
        QCOMPARE(ids(*section.bootable()), QStringList{"b"});
        f.state.setDevices({device("a", true)});
        QCOMPARE(section.bootable()->rowCount(), 0);
    }

    // Expanding adds rows after the preview's, which stay; collapsing takes the same rows away.
    void expandingAddsToThePreviewRows()
    {
        test::PanelFixture f;
        DevicesSectionModel &section = *f.model.devices();
        // b and d run, so the collapsed preview is b, d, then a.
        f.state.setDevices({device("a", false), device("b", true), device("c", false), device("d", true),
                            device("e", false)});
        QCOMPARE(ids(*section.active()), (QStringList{"b", "d"}));
        QCOMPARE(ids(*section.bootable()), QStringList{"a"});
        // Expanding must append c and e after a, and collapsing must take away only those. Neither
        // model may reset, so the preview rows keep their place in views.
        QSignalSpy activeReset(section.active(), &QAbstractItemModel::modelReset);
        QSignalSpy bootableReset(section.bootable(), &QAbstractItemModel::modelReset);
        QSignalSpy bootableRemoved(section.bootable(), &QAbstractItemModel::rowsRemoved);
        section.toggleExpanded();
        QCOMPARE(ids(*section.active()), (QStringList{"b", "d"}));
        QCOMPARE(ids(*section.bootable()), (QStringList{"a", "c", "e"}));
        QCOMPARE(bootableRemoved.count(), 0);
        section.toggleExpanded();
        QCOMPARE(ids(*section.bootable()), QStringList{"a"});
        QCOMPARE(activeReset.count() + bootableReset.count(), 0);
    }

    void rowsShowSelectionAndTheAttachedDevice()
    {
        test::PanelFixture f;
        DevicesSectionModel &section = *f.model.devices();
        // sim and other run and emu does not, so active holds sim then other, and bootable holds
        // emu.
        f.state.setDevices({device("sim", true), device("emu", false, DeviceKind::androidEmulator), device("other", true)});
        f.state.setSelectedDeviceID(QStringLiteral("sim"));
        DeviceRowsModel &rows = *section.active();
        DeviceRowsModel &notRunning = *section.bootable();
        const auto text = [&](int row, int role) { return rows.data(rows.index(row), role).toString(); };
        QCOMPARE(text(0, DeviceRowsModel::StateTextRole), QStringLiteral("Booted"));
        QVERIFY(rows.data(rows.index(0), DeviceRowsModel::SelectedRole).toBool());

        // A refresh that keeps the devices in place keeps the rows: only their data changes.
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        // Attaching marks the selected device attached: its state reads Connected, and its
        // accessible name joins the name and the state with a comma. The unselected running row
        // stays Booted.
        f.state.setStatus(AttachStatus::attaching());
        QCOMPARE(reset.count(), 0);
        QVERIFY(changed.count() > 0);
        QCOMPARE(text(0, DeviceRowsModel::StateTextRole), QStringLiteral("Connected"));
        QVERIFY(rows.data(rows.index(0), DeviceRowsModel::AttachedRole).toBool());
        QCOMPARE(text(0, DeviceRowsModel::AccessibleNameRole), QStringLiteral("sim name, Connected"));
        QCOMPARE(text(1, DeviceRowsModel::StateTextRole), QStringLiteral("Booted"));
        QCOMPARE(notRunning.data(notRunning.index(0), DeviceRowsModel::StateTextRole).toString(), QStringLiteral("Available"));
        // A not-running emulator reads Available and offers a boot.
        QVERIFY(notRunning.data(notRunning.index(0), DeviceRowsModel::CanBootRole).toBool());

        // An error status removes the attached mark, so the selected row falls back to Booted. A
        // selected id that matches no device leaves every row unselected.
        f.state.setStatus(AttachStatus::error(QStringLiteral("x")));
        QCOMPARE(text(0, DeviceRowsModel::StateTextRole), QStringLiteral("Booted"));
        f.state.setSelectedDeviceID(QStringLiteral("gone"));
        QVERIFY(!rows.data(rows.index(0), DeviceRowsModel::SelectedRole).toBool());
    }

    void rowsAreKeptByDeviceId_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("a device comes first") << QStringList{"b", "c"} << QStringList{"a", "b", "c"};
        QTest::newRow("a device comes between") << QStringList{"a", "c"} << QStringList{"a", "b", "c"};
        QTest::newRow("a device goes") << QStringList{"a", "b", "c"} << QStringList{"a", "c"};
        QTest::newRow("devices change places") << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"};
        QTest::newRow("one comes, one goes, one moves") << QStringList{"a", "b", "c"} << QStringList{"c", "d", "a"};
        QTest::newRow("all new") << QStringList{"a"} << QStringList{"x", "y"};
    }
    void rowsAreKeptByDeviceId()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        // Each Row takes the device, its index in the list and two false flags; DeviceIndexRole
        // must report that index after a move.
        const auto rowsOf = [](const QStringList &list) {
            QList<DeviceRowsModel::Row> rows;
            for (const QString &id : list)
                rows << DeviceRowsModel::Row{device(id, true), int(rows.size()), false, false};
            return rows;
        };
        DeviceRowsModel rows;
        // The tester checks every insert, remove and move signal for consistency while setRows
        // patches the rows in place.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setRows(rowsOf(before));
        // A view's delegate follows its row as a persistent index does.
        QHash<QString, QPersistentModelIndex> kept;
        for (int i = 0; i < before.size(); ++i)
            kept.insert(before.at(i), QPersistentModelIndex(rows.index(i)));
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);

        // Replacing the list must not reset the model. Indices of ids that stay must stay valid
        // and point at the row with the same id and its new list index. Indices of dropped ids
        // become invalid. For "c, a, b" after "a, b, c", c reports 0 and a reports 1.
        rows.setRows(rowsOf(after));
        QCOMPARE(ids(rows), after);
        QCOMPARE(reset.count(), 0);
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            if (after.contains(it.key())) {
                QVERIFY2(it.value().isValid(), qPrintable(it.key()));
                QCOMPARE(it.value().data(DeviceRowsModel::NameRole).toString(), it.key() + QStringLiteral(" name"));
                // The data moved with the row: its index in the device list is the new one.
                QCOMPARE(it.value().data(DeviceRowsModel::DeviceIndexRole).toInt(), after.indexOf(it.key()));
            } else {
                QVERIFY2(!it.value().isValid(), qPrintable(it.key()));
            }
        }
    }

    void bootSelectsAtOnceAndBootsInTheBackground()
    {
        test::PanelFixture f;
        DevicesSectionModel &section = *f.model.devices();
        f.state.setDevices({device("a", true), device("b", false)});
        bool release = false;
        // The fake boot waits five seconds on the test scheduler and then reports release, which
        // stays false, so this boot fails.
        f.session.onBoot = [&](const DeviceInfo &) -> QCoro::Task<bool> {
            co_await f.scheduler.sleep(std::chrono::seconds(5));
            co_return release;
        };
        // Index 1 in the device list is b. The selection moves to b at once, before the boot
        // finishes, and the session records a single boot call.
        section.bootDeviceAt(1);
        QCOMPARE(f.state.selectedDeviceID(), std::optional<QString>(QStringLiteral("b")));
        QCOMPARE(f.session.calls, QStringList{"boot b"});
        f.scheduler.advance(std::chrono::seconds(5)); // the boot fails: the selection stays
        QCOMPARE(f.state.selectedDeviceID(), std::optional<QString>(QStringLiteral("b")));
        // Selecting another device is not blocked by the boot that just failed.
        section.selectDeviceAt(0);
        QCOMPARE(f.state.selectedDeviceID(), std::optional<QString>(QStringLiteral("a")));
        // Every refresh reaches the session; two calls give two refresh records, not one.
        section.refresh();
        section.refresh();
        QCOMPARE(f.session.calls.count(QStringLiteral("refresh")), 2);
    }

    // Run controls

    void controlsFollowTheStatus_data()
    {
        QTest::addColumn<AttachStatus>("status");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("tiles");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("button");
        // While no session is under way, Attach is enabled only when a project and a device are
        // selected; booting and waiting still offer Attach. From attaching on, the button reads
        // Detach and stays enabled without a selection. The tiles are enabled only when connected.
        QTest::newRow("idle, nothing selected") << AttachStatus::idle() << false << false << "Attach" << false;
        QTest::newRow("idle, selected") << AttachStatus::idle() << true << false << "Attach" << true;
        QTest::newRow("error, selected") << AttachStatus::error("x") << true << false << "Attach" << true;
        QTest::newRow("booting") << AttachStatus::bootingSimulator() << true << false << "Attach" << true;
        QTest::newRow("waiting") << AttachStatus::waitingForDevice() << true << false << "Attach" << true;
        QTest::newRow("attaching") << AttachStatus::attaching() << false << false << "Detach" << true;
        QTest::newRow("connected") << AttachStatus::connected() << false << true << "Detach" << true;
        QTest::newRow("reloading") << AttachStatus::reloading() << true << false << "Detach" << true;
        QTest::newRow("restarting") << AttachStatus::restarting() << true << false << "Detach" << true;
    }
    void controlsFollowTheStatus()
    {
        QFETCH(AttachStatus, status);
        QFETCH(bool, selection);
        QFETCH(bool, tiles);
        QFETCH(QString, title);
        QFETCH(bool, button);
        test::PanelFixture f;
        RunControlsModel &controls = *f.model.runControls();
        if (selection) {
            f.addProject(QStringLiteral("app"));
            f.state.setDevices({device("sim", true)});
            f.state.setSelectedDeviceID(QStringLiteral("sim"));
        }
        // Only rows whose status differs from idle check that attachEnabledChanged was emitted.
        QSignalSpy enabled(&controls, &RunControlsModel::attachEnabledChanged);
        f.state.setStatus(status);
        QCOMPARE(controls.tilesEnabled(), tiles);
        QCOMPARE(controls.attachTitle(), title);
        QCOMPARE(controls.attachEnabled(), button);
        if (!(status == AttachStatus::idle()))
            QVERIFY(enabled.count() > 0);
    }

    void detachIsOfferedWhileTheToolRuns_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<AttachStatus>("status");
        QTest::addColumn<QString>("title");
        // While the tool runs, Detach is offered whatever the status, including an error, idle or
        // another device booting. When it is not running, only attaching or a later status offers
        // Detach.
        QTest::newRow("running, SDK error") << true << AttachStatus::error("Flutter SDK not found") << "Detach";
        QTest::newRow("running, other error") << true << AttachStatus::error("x") << "Detach";
        QTest::newRow("running, idle") << true << AttachStatus::idle() << "Detach";
        QTest::newRow("running, another device boots") << true << AttachStatus::bootingSimulator() << "Detach";
        QTest::newRow("running, connected") << true << AttachStatus::connected() << "Detach";
        QTest::newRow("not running, SDK error") << false << AttachStatus::error("Flutter SDK not found") << "Attach";
        QTest::newRow("not running, idle") << false << AttachStatus::idle() << "Attach";
        QTest::newRow("not running, attaching") << false << AttachStatus::attaching() << "Detach";
    }
    void detachIsOfferedWhileTheToolRuns()
    {
        QFETCH(bool, running);
        QFETCH(AttachStatus, status);
        QFETCH(QString, title);
        test::PanelFixture f;
        RunControlsModel &controls = *f.model.runControls();
        QSignalSpy changed(&controls, &RunControlsModel::statusChanged);
        f.state.setStatus(status);
        // Both status and running flag can change; only rows where one of them changed check that
        // statusChanged fired.
        f.state.setSessionRunning(running);
        QCOMPARE(controls.attachTitle(), title);
        // sessionActive is true exactly when the button reads Detach.
        QCOMPARE(controls.sessionActive(), title == "Detach");
        if (running || !(status == AttachStatus::idle()))
            QVERIFY(changed.count() > 0);
        if (title == "Detach") {
            // Whenever Detach shows, the button is enabled, and a press makes one stop call and no
            // other session call.
            QVERIFY(controls.attachEnabled());
            controls.toggleAttach();
            QCOMPARE(f.session.calls, QStringList{"stop"});
        }
    }

    void progressTextsAndPresence()
    {
        test::PanelFixture f;
        RunControlsModel &controls = *f.model.runControls();
        QVERIFY(!controls.hasProgress());
        QCOMPARE(controls.percentText(), QString());
        QSignalSpy presence(&controls, &RunControlsModel::progressPresenceChanged);
        // Progress 0.1 becomes "10%" through the launch percent rule. The raw fraction is also
        // exposed unchanged as progress.
        f.state.setLaunchProgress(0.1);
        f.state.setLaunchProgressLabel(QStringLiteral("Waiting for a running debug app\u2026"));
        QCOMPARE(controls.percentText(), QStringLiteral("10%"));
        QCOMPARE(controls.progress(), 0.1);
        f.state.setLaunchProgress(0.9);
        f.state.setLaunchProgressLabel(QStringLiteral("Connecting\u2026"));
        // The accessible name is the label, a space, the whole percent and the word "percent".
        QCOMPARE(controls.progressAccessibleName(), QStringLiteral("Connecting\u2026 90 percent"));
        f.state.setLaunchProgress(std::nullopt);
        QVERIFY(!controls.hasProgress());
        QCOMPARE(presence.count(), 2); // came and went; the steps between do not count
    }

    void connectBootsWhenNeededThenAttaches_data()
    {
        QTest::addColumn<bool>("booted");
        QTest::addColumn<bool>("bootResult");
        QTest::addColumn<bool>("attaches");
        // In every row the session first gets a boot call for sim, even when sim already runs. The
        // attach follows only when the boot reports success.
        QTest::newRow("booted device") << true << true << true;
        QTest::newRow("shut-down simulator") << false << true << true;
        QTest::newRow("boot fails") << false << false << false;
    }
    void connectBootsWhenNeededThenAttaches()
    {
        QFETCH(bool, booted);
        QFETCH(bool, bootResult);
        QFETCH(bool, attaches);
        test::PanelFixture f;
        f.addProject(QStringLiteral("other"));
        // Two projects are added; app, added last, is selected at the press. other's id is kept so
        // the test can switch to it during the boot.
        const QUuid otherProject = *f.state.selectedProjectID();
        const QString app = f.addProject(QStringLiteral("app"));
        const QUuid appProject = *f.state.selectedProjectID();
        f.state.setDevices({device("sim", booted), device("other", true)});
        f.state.setSelectedDeviceID(QStringLiteral("sim"));
        f.session.onBoot = [&](const DeviceInfo &) -> QCoro::Task<bool> {
            co_await f.scheduler.sleep(std::chrono::seconds(4));
            co_return bootResult;
        };
        f.model.runControls()->toggleAttach();
        // What is attached was read at the press: choosing another device or project meanwhile
        // changes nothing.
        f.state.setSelectedDeviceID(QStringLiteral("other"));
        f.state.setSelectedProjectID(otherProject);
        // Advancing four seconds ends the fake boot. Any attach then names sim and app's path,
        // though the selection now names other.
        f.scheduler.advance(std::chrono::seconds(4));
        QStringList expected{QStringLiteral("boot sim")};
        if (attaches)
            expected << QStringLiteral("attach sim ") + app;
        QCOMPARE(f.session.calls, expected);
        // The one record the session's command lines come from: the project chosen at the press.
        QCOMPARE(f.session.attachedProjects.size(), attaches ? 1 : 0);
        if (attaches)
            QCOMPARE(f.session.attachedProjects.first().id, appProject);
    }

    void detachStops()
    {
        test::PanelFixture f;
        f.state.setStatus(AttachStatus::attaching());
        f.model.runControls()->toggleAttach();
        // Pressing while attaching stops the session without needing a project or a device.
        QCOMPARE(f.session.calls, QStringList{"stop"});
    }

    void aStaleProjectStartsNothingAndSaysWhy()
    {
        test::PanelFixture f;
        const QString app = f.addProject(QStringLiteral("app"));
        f.state.setDevices({device("sim", true)});
        f.state.setSelectedDeviceID(QStringLiteral("sim"));
        // Another folder made at the same path (a fresh clone): the record names the old one.
        QVERIFY(QDir().rename(app, app + QStringLiteral("-old")));
        QVERIFY(QDir().mkpath(app));
        // Connecting with the stale record makes no session call. It logs one line naming the path
        // and asking to add it again, and the status stays idle.
        f.model.runControls()->connect();
        QVERIFY(f.session.calls.isEmpty());
        QCOMPARE(f.state.logs().size(), 1);
        QVERIFY(f.state.logs().constFirst().contains(app));
        QVERIFY(f.state.logs().constFirst().contains(QStringLiteral("add it again")));
        QCOMPARE(f.state.status(), AttachStatus::idle());
    }

    void tilesActOnTheSession()
    {
        test::PanelFixture f;
        // Each tile call reaches the fake session once, in the order made.
        f.model.runControls()->hotReload();
        f.model.runControls()->hotRestart();
        QCOMPARE(f.session.calls, (QStringList{"reload", "restart"}));
        // The key hints are fixed strings, compared here as the panel shows them.
        QCOMPARE(f.model.runControls()->reloadKeyHint(), QStringLiteral("Super+Shift+R"));
        QCOMPARE(f.model.runControls()->restartKeyHint(), QStringLiteral("Ctrl+Super+Shift+R"));
    }

    // Tools, log preview, footer

    void copyJoinsLinesWithLineFeeds_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("recent");
        QTest::newRow("empty") << 0 << QString() << QString();
        QTest::newRow("three") << 3 << "line 1\nline 2\nline 3" << "line 1\nline 2\nline 3";
        QStringList forty;
        for (int i = 1; i <= 40; ++i)
            forty << QStringLiteral("line %1").arg(i);
        QTest::newRow("forty") << 40 << forty.join('\n') << forty.mid(25).join('\n');
    }
    void copyJoinsLinesWithLineFeeds()
    {
        QFETCH(int, lines);
        QFETCH(QString, all);
        QFETCH(QString, recent);
        test::PanelFixture f;
        for (int i = 1; i <= lines; ++i)
            f.state.appendLog(QStringLiteral("line %1").arg(i));
        f.model.logPreview()->copyLogs();
        // The clipboard text is optional, so comparing with an engaged optional also checks that a
        // copy was made.
        QCOMPARE(f.clipboard.text(), std::optional(all));
        f.model.logPreview()->copyRecentLogs();
        QCOMPARE(f.clipboard.text(), std::optional(recent));
    }

    void clearEmptiesTheApplicationLog()
    {
        test::PanelFixture f;
        f.state.appendLog(QStringLiteral("a"));
        f.state.appendLog(QStringLiteral("b"));
        QCOMPARE(f.model.logPreview()->lines()->count(), 2);
        // Clearing empties the shared log itself, and the preview's line model follows it to zero
        // rows.
        f.model.logPreview()->clearLogs();
        QVERIFY(f.state.logs().isEmpty());
        QCOMPARE(f.model.logPreview()->lines()->count(), 0);
    }

    void devToolsFollowsTheSessionsAddress()
    {
        test::PanelFixture f;
        ToolsModel &tools = *f.model.tools();
        QVERIFY(!tools.devToolsEnabled());
        QCOMPARE(tools.devToolsTooltip(), QStringLiteral("Connect first \u2014 DevTools URL appears after attach"));
        // Opening without an address passes nothing to the opener.
        tools.openDevTools();
        QVERIFY(f.urlOpener.opened.isEmpty());

        const QUrl address(QStringLiteral("http://127.0.0.1:9100?uri=http://127.0.0.1:50211/xZ3fQ1aB2cD=/"));
        // Setting an address enables the tool and makes the tooltip the full address.
        f.state.setDevToolsURL(address);
        QVERIFY(tools.devToolsEnabled());
        QCOMPARE(tools.devToolsTooltip(), QStringLiteral("http://127.0.0.1:9100?uri=http://127.0.0.1:50211/xZ3fQ1aB2cD=/"));
        tools.openDevTools();
        QCOMPARE(f.urlOpener.opened, QList<QUrl>{address});
        // Setting the address back to no value disables the tool again.
        f.state.setDevToolsURL(std::nullopt); // a stop clears it
        QVERIFY(!tools.devToolsEnabled());
    }

    void openingDevToolsSaysWhenNothingTookTheAddress_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("logs");
        QTest::newRow("a browser took it") << true << QStringList{};
        QTest::newRow("no browser") << false
                                    << QStringList{"Could not open DevTools: no browser or other program took "
                                                   "http://127.0.0.1:9100?uri=http://127.0.0.1:50211/xZ3fQ1aB2cD=/"};
    }
    void openingDevToolsSaysWhenNothingTookTheAddress()
    {
        QFETCH(bool, accepted);
        QFETCH(QStringList, logs);
        test::PanelFixture f;
        // The address goes to the opener either way. Only when the opener refuses does one log
        // line name the address; when it accepts, nothing is logged.
        f.urlOpener.accept = accepted;
        const QUrl address(QStringLiteral("http://127.0.0.1:9100?uri=http://127.0.0.1:50211/xZ3fQ1aB2cD=/"));
        f.state.setDevToolsURL(address);
        f.model.tools()->openDevTools();
        QCOMPARE(f.urlOpener.opened, QList<QUrl>{address});
        QCOMPARE(f.state.logs(), logs);
    }

    void logPillsStoreTheTabAndAskForTheWindow()
    {
        test::PanelFixture f;
        QSignalSpy requested(&f.model, &MenuBarModel::logWindowRequested);
        // Each pill stores its tab in preferences as a string key, "console" or "appLog", and
        // emits logWindowRequested once per call.
        f.model.openLogWindow(LogWindowTab::Console);
        QCOMPARE(f.prefs.logWindowTab(), QStringLiteral("console"));
        f.model.openLogWindow(LogWindowTab::AppLog);
        QCOMPARE(f.prefs.logWindowTab(), QStringLiteral("appLog"));
        QCOMPARE(requested.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPanelSections)
#include "tst_panelsections.moc"
