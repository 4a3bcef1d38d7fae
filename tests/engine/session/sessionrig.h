/*
 * Shared helpers for the session tests. They hold fixed device records and the exact tool lines
 * that tests expect or feed, JSON builders in the shapes that the fake runner returns, and Rig,
 * which owns the fakes together with one FlutterProcessManager built over them. Rig's members are
 * initialised in declaration order, so home, paths, state, scheduler and both fakes exist before
 * the constructor body creates the manager. Because the manager is declared last, it is also
 * destroyed first, before the objects it was given. Tests drive a Rig through attach, line and
 * connect and then read the state and the fakes' records.
 */
#pragma once

// One Flutter driver on fakes (a scripted process factory and command runner, virtual time), the
// fake `flutter` folder as configured SDK and no well-known SDK roots: the rig the tests of the
// session, the device refresh and the boots share.

#include "engine/core/virtualscheduler.h"
#include "engine/session/flutterprocessmanager.h"

#include "support/attachstatustesting.h"
#include "support/devicetesting.h"
#include "support/sessionfakes.h"
#include "support/fixturetext.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Registering these types lets them travel in QVariant, as QSignalSpy needs for signal arguments
// of these types.
Q_DECLARE_METATYPE(kestrival::ProcessExit)
Q_DECLARE_METATYPE(kestrival::CaptureResult)

namespace kestrival::testing {

using K = DeviceKind;
using Devices = QList<DeviceInfo>;

inline const QString kUdid = QStringLiteral("5A1F0B9E-2C3D-4E5F-8A9B-0C1D2E3F4A5B");
// Log lines are compared exactly, so the escaped dash and ellipsis in these texts must match the
// manager's output character for character.
inline const QString kFallbackLine = QString::fromUtf8(
    "No running debug app responded \u2014 launching with flutter run (first build can take a while).");
inline const QString kEndedFallbackLine = QString::fromUtf8(
    "flutter attach ended before it connected \u2014 launching with flutter run (first build can take a while).");
inline const QString kWaiting = QString::fromUtf8("Waiting for a running debug app\u2026");
// Emitting this line on a session is how connect() brings an attach to connected.
inline const QString kVmLine =
    QStringLiteral("A Dart VM Service on iPhone 16 Pro is available at: http://127.0.0.1:50123/AbCd12_xYz=/");
// Command arguments joined by spaces, the form in which the runner's count() and the test
// responders match the simctl device listing.
inline const QString kSimctlList = QStringLiteral("simctl list devices available --json");
inline const QString kDevToolsURL = QStringLiteral("http://127.0.0.1:9100?uri=http://127.0.0.1:50123/AbCd12_xYz=/");
inline const QString kDevToolsLine =
    QStringLiteral("The Flutter DevTools debugger and profiler on iPhone 16 Pro is available at: ") + kDevToolsURL;

// The fourth value is the booted flag: the simulator and the emulator start off not booted and the
// phone starts booted, which the boot tests rely on.
inline const DeviceInfo kSimulator{kUdid, "iPhone 16 Pro", K::iosSimulator, false, kUdid, true};
inline const DeviceInfo kEmulator{"Pixel_7", "Pixel 7", K::androidEmulator, false, QStringLiteral("Pixel_7"), true};
inline const DeviceInfo kPhone{"R5CT30", "Galaxy", K::realDevice, true, std::nullopt, true};

// Handles the events pending at this moment, so signals queued by the fakes reach the manager
// before the next check.
inline void pump() { QCoreApplication::processEvents(); }

// One runtime holding one device whose state is "Booted" or "Shutdown", the listing that simulator
// boot polls read.
inline QString simctlJson(const QString &udid, bool booted)
{
    return QStringLiteral("{\"devices\":{\"com.apple.CoreSimulator.SimRuntime.iOS-18-0\":[{\"udid\":\"%1\",\"name\":\"iPhone\",\"state\":\"%2\"}]}}")
        .arg(udid, booted ? QStringLiteral("Booted") : QStringLiteral("Shutdown"));
}

// A one-element array in the shape of `flutter devices --machine`, with emulator written as a JSON
// boolean.
inline QString devicesJson(const QString &id, const QString &name, const QString &platform, bool emulator)
{
    return QStringLiteral("[{\"id\":\"%1\",\"name\":\"%2\",\"targetPlatform\":\"%3\",\"emulator\":%4}]")
        .arg(id, name, platform, emulator ? QStringLiteral("true") : QStringLiteral("false"));
}

/// The message template `id` of the tool's source string catalogue, as it stands.
inline QString fixtureCatalogString(const QString &id)
{
    // Each fixture row is tab-separated, with the id first and the template second; rows with
    // fewer than two columns are skipped.
    const QStringList rows = fixtureText("run_attach_text/03_source_string_catalog.tsv").split('\n');
    for (const QString &row : rows) {
        const QStringList columns = row.split('\t');
        if (columns.size() > 1 && columns[0] == id)
            return columns[1];
    }
    // qFatal ends the whole test run on an unknown id, so a mistyped id fails loudly instead of
    // comparing against an empty text.
    qFatal("no catalogue string %s", qPrintable(id));
}

/// Records a task's result once it finishes.
template<typename T>
QCoro::Task<> store(QCoro::Task<T> task, std::optional<T> *result)
{
    *result = co_await std::move(task);
}

/// One manager on fakes, the fake `flutter` folder as configured SDK, and no well-known SDK roots.
struct Rig
{
    Rig()
    {
        // appDataDir shares the temporary home, so anything the manager writes stays inside it.
        paths.home = home.path();
        paths.appDataDir = home.path();
        // Homebrew and usr-local point at a folder that does not exist, so no well-known root can
        // supply a flutter.
        paths.homebrewRoot = home.path() + "/none";
        paths.usrLocalRoot = home.path() + "/none";
        // The runner only records these executables, so the paths need not exist.
        paths.xcrun = QStringLiteral("/fake/xcrun");
        paths.open = QStringLiteral("/fake/open");
        // KESTRIVAL_TEST_FAKES is a build-time define that names the fake SDK folder.
        state.setSdkPath(QStringLiteral(KESTRIVAL_TEST_FAKES));
        manager = std::make_unique<FlutterProcessManager>(state, scheduler, factory, runner, paths);
    }

    // Each call appends a project with a fresh random id by setting the whole list again.
    void addProject(const QString &path, std::optional<QString> target = {}, std::optional<QString> flavor = {})
    {
        ProjectInfo project;
        project.id = QUuid::createUuid();
        project.path = path;
        project.target = std::move(target);
        project.flavor = std::move(flavor);
        state.setProjects(state.projects() + QList<ProjectInfo>{project});
    }
    // index must be in range, because at() does not check it.
    void selectProject(int index) { state.setSelectedProjectID(state.projects().at(index).id); }

    /// Attaches as the control panel does: the selected project's record, in the folder its
    /// bookmark resolved to ("/work/app").
    void attach(const DeviceInfo &device = kPhone) { manager->attach(attachedProject(), device); }
    // With no selected project, this gives a default record whose only field set is the path.
    ProjectInfo attachedProject() const
    {
        ProjectInfo project = state.selectedProject().value_or(ProjectInfo{});
        project.path = QStringLiteral("/work/app");
        return project;
    }
    // The default -1 picks the newest session the factory made; at least one session must already
    // exist.
    std::shared_ptr<FakeSessionRecord> session(int i = -1) const
    {
        return i < 0 ? factory->sessions.last() : factory->sessions.at(i);
    }
    // Pumping after the emit lets the manager handle the line before the test inspects anything.
    void line(const QString &text)
    {
        session()->emitLine(text);
        pump();
    }
    // Attaches to the phone and then feeds the line that connects it.
    void connect()
    {
        attach();
        line(kVmLine);
    }
    // Gives an empty text when nothing has been logged.
    QString lastLog() const { return state.logs().isEmpty() ? QString() : state.logs().last(); }

    QTemporaryDir home;
    EnginePaths paths;
    AppState state;
    VirtualScheduler scheduler;
    // Held by shared pointer, so the test and the manager work on the same fakes.
    std::shared_ptr<FakeProcessFactory> factory = std::make_shared<FakeProcessFactory>();
    std::shared_ptr<FakeCommandRunner> runner = std::make_shared<FakeCommandRunner>();
    std::unique_ptr<FlutterProcessManager> manager;
};

} // namespace kestrival::testing
