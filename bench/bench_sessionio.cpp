// Two measurements through the real process runner:
//  1. Peak memory while a child prints 2M lines as fast as it can into an attached session
//     (target: peak RSS growth at most 20 MB), with the lines/s the main thread kept up with.
//  2. refreshDevices wall time against its slowest command (fake commands sleeping 100, 300 and
//     200 ms; target: at most the slowest + 15 ms).

#include "engine/core/realscheduler.h"
#include "engine/session/flutterprocessmanager.h"
#include "engine/process/shortcommandrunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace kestrival;

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void waitFor(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

int spamSession(int lines)
{
    QTemporaryDir sdk;
    QDir().mkpath(sdk.path() + "/bin");
    QFile script(sdk.path() + "/bin/flutter");
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\n"
                                "yes 'flutter: spamming the console with one more line of output' | head -n %1\n"
                                "echo 'flutter: END'\n")
                     .arg(lines)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EnginePaths paths = EnginePaths::fromEnvironment();
    paths.homebrewRoot = paths.usrLocalRoot = sdk.path() + "/none";
    AppState state;
    state.setSdkPath(sdk.path());
    RealScheduler scheduler;
    auto manager = FlutterProcessManager::create(state, scheduler, paths);

    const long before = peakRssKiB();
    QElapsedTimer timer;
    timer.start();
    manager->attach(ProjectInfo{.path = QDir::tempPath()}, DeviceInfo{"d", "d", DeviceKind::other, true, {}, true});
    // The end of the session follows its last line into the log at once.
    waitFor([&] { return state.logs().contains(QStringLiteral("flutter: END")); });
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long after = peakRssKiB();
    manager->stop();
    std::printf("spamming child: %d lines in %.2f s (%.0f lines/s); peak RSS %.1f MB -> %.1f MB, growth %.1f MB\n",
                lines + 1, seconds, (lines + 1) / seconds, before / 1024.0, after / 1024.0, (after - before) / 1024.0);
    return (after - before) <= 20 * 1024 ? 0 : 1;
}

void writeScript(const QString &path, const QString &body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(("#!/bin/sh\n" + body).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

int refreshAgainstSlowest(int rounds)
{
    // Plain scripts rather than the recording test fakes, whose bookkeeping grows with every call.
    QTemporaryDir sdk;
    writeScript(sdk.path() + "/bin/flutter",
                "case \"$1\" in devices) sleep 0.1; echo '[]' ;; emulators) sleep 0.2 ;; esac\n");
    writeScript(sdk.path() + "/xcrun", "sleep 0.3; echo '{}'\n");

    EnginePaths paths = EnginePaths::fromEnvironment();
    paths.homebrewRoot = paths.usrLocalRoot = "/nonexistent";
    paths.xcrun = sdk.path() + "/xcrun";
    AppState state;
    state.setSdkPath(sdk.path());
    RealScheduler scheduler;
    auto manager = FlutterProcessManager::create(state, scheduler, paths);

    const auto timed = [&](auto makeTask) {
        bool finished = false;
        QElapsedTimer timer;
        timer.start();
        [](auto task, bool *flag) -> QCoro::Task<> {
            co_await std::move(task);
            *flag = true;
        }(makeTask(), &finished);
        waitFor([&] { return finished; });
        return timer.nsecsElapsed() / 1e6;
    };
    const CommandSpec slowestCommand{paths.xcrun, {"simctl", "list", "devices", "available", "--json"}, std::nullopt};
    const QList<CommandSpec> batch{{sdk.path() + "/bin/flutter", {"devices", "--machine"}, std::nullopt},
                                   slowestCommand,
                                   {sdk.path() + "/bin/flutter", {"emulators"}, std::nullopt}};
    QList<double> slowest, batches, refresh;
    // Interleaved, so a change in the machine's load hits both alike.
    for (int i = 0; i < rounds; ++i) {
        // The manager's runner, without the manager: the process runner's own calls.
        slowest << timed([&] {
            return ShortCommandRunner().capture(slowestCommand);
        });
        batches << timed([&] { return ShortCommandRunner().captureAll(batch); });
        refresh << timed([&] { return manager->refreshDevices(); });
    }
    std::sort(batches.begin(), batches.end());
    std::sort(slowest.begin(), slowest.end());
    std::sort(refresh.begin(), refresh.end());
    const double s = slowest[rounds / 2];
    const double r = refresh[rounds / 2];
    std::printf("refreshDevices: median %.1f ms (min %.1f); slowest command alone: median %.1f ms (min %.1f); "
                "the three commands as a bare batch: median %.1f ms; refresh minus slowest %.1f ms (%d rounds)\n",
                r, refresh.first(), s, slowest.first(), batches[rounds / 2], r - s, rounds);
    return r <= s + 15 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrival.*=false"));
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000000;
    int failures = spamSession(lines);
    failures += refreshAgainstSlowest(9);
    return failures;
}
