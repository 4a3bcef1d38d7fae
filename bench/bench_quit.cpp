// Quitting with a live session, through the application's own way out (the delegate's terminate)
// over the real process runner, on the runner's real 3 s grace period. Three tools:
//  1. one that ends at once on SIGTERM;
//  2. one that takes 0.5 s to end after SIGTERM (its own exit);
//  3. one that ignores SIGTERM and leaves a child that ignores it too.
// Targets: 1 and 2 take no longer than the tool's own exit (plus a few ms), 3 at most 3 s more.
// A plain harness: build/bench/bench_quit [rounds]. Needs no display (offscreen).

#include "engine/core/realscheduler.h"
#include "engine/process/flutterprocessmanager.h"
#include "engine/process/realcommandrunner.h"
#include "engine/process/realprocessfactory.h"
#include "shell/app/kestrivalappdelegate.h"
#include "shell/app/sharedflutter.h"
#include "shell/app/startup.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kestrival;

namespace {

struct Tool
{
    const char *name; ///< completes "a tool that ..."
    const char *body; ///< after the line that connects the session
};

const Tool tools[]{
    {"ends on SIGTERM", "exec sleep 600\n"},
    {"ends 0.5 s after SIGTERM", "trap 'sleep 0.5; exit 0' TERM\nsleep 600 &\nwait\n"},
    {"ignores SIGTERM and leaves a child that does too", "trap '' TERM\nsleep 600 &\nexec sleep 600\n"},
};

void waitFor(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

double quitOnce(const Tool &tool, QQmlEngine &views)
{
    QTemporaryDir sdk;
    QDir().mkpath(sdk.path() + "/bin");
    QFile script(sdk.path() + "/bin/flutter");
    script.open(QIODevice::WriteOnly);
    script.write(QByteArray("#!/bin/sh\necho 'A Dart VM Service on Pixel is available at: http://127.0.0.1:50123/x=/'\n")
                 + tool.body);
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EnginePaths paths = EnginePaths::fromEnvironment();
    paths.homebrewRoot = paths.usrLocalRoot = sdk.path() + "/none";
    AppState state;
    state.setSdkPath(sdk.path());
    RealScheduler scheduler;
    const RunnerContext runner{&scheduler, std::chrono::seconds(3), paths};
    FlutterProcessManager manager(state, scheduler, std::make_shared<RealProcessFactory>(runner),
                                  std::make_shared<RealCommandRunner>(runner), paths);
    sharedFlutterManager() = &manager;
    manager.attach(QDir::tempPath(), DeviceInfo{"d", "d", DeviceKind::other, true, {}, true});
    waitFor([&] { return state.status() == AttachStatus::connected(); });
    // Let the tool reach its waiting state (its trap set, its child started).
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() >= 100; });

    KestrivalAppDelegate delegate(scheduler, views, [] {});
    QElapsedTimer timer;
    timer.start();
    delegate.terminate();
    const double ms = timer.nsecsElapsed() / 1e6;
    sharedFlutterManager() = nullptr;
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrival.*.debug=false\nkestrival.*.info=false"));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    prepareViews();
    QQmlEngine views;
    addModuleImportPath(views);

    for (const Tool &tool : tools) {
        QList<double> times;
        QByteArray each;
        for (int i = 0; i < rounds; ++i) {
            times << quitOnce(tool, views);
            each += QByteArray::number(times.last(), 'f', 0) + (i + 1 < rounds ? " " : "");
        }
        std::sort(times.begin(), times.end());
        std::printf("quit with a tool that %s: median %.1f ms, min %.1f, max %.1f (rounds in ms: %s)\n", tool.name,
                    times[rounds / 2], times.first(), times.last(), each.constData());
    }
    return 0;
}
