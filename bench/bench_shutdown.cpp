// The end of the application with a live Flutter session: how long FlutterProcessManager::shutdown()
// blocks until nothing of the session's process group is left.
//  1. A tool (and its child) that end on SIGTERM: target about the tool's own time to end after
//     SIGTERM, measured beside it on a twin spawned directly.
//  2. A tool and its child that ignore SIGTERM: target at most that plus the 3 s grace period.
// A plain harness: build/bench/bench_shutdown [rounds]

#include "engine/core/realscheduler.h"
#include "engine/process/childgroup.h"
#include "engine/process/childspawn.h"
#include "engine/session/flutterprocessmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace kestrival;

namespace {

// A shell that starts a sleeping child, says it is ready and waits for it: both in one group.
const QString obeysTerm = QStringLiteral("sleep 100000 & echo ready; wait\n");
const QString ignoresTerm = QStringLiteral("trap '' TERM; sleep 100000 & echo ready; wait\n");

void writeTool(const QString &path, const QString &body)
{
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(("#!/bin/sh\n" + body).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

struct Figures
{
    QList<double> ms;
    double median() const
    {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double max() const { return *std::max_element(ms.begin(), ms.end()); }
};

// The tool's own end: SIGTERM to its group until no process of the group is left.
double ownEnd(const QString &tool)
{
    std::optional<Pipe> out = makePipe();
    if (!out)
        return -1;
    SpawnRequest request{tool, {}, std::nullopt, -1, out->writeEnd.get(), out->writeEnd.get(), true};
    pid_t pid = 0;
    if (spawnChild(request, EnvironmentBlock::current(), &pid) != 0)
        return -1;
    out->writeEnd.reset();
    char ready[6];
    (void)::read(out->readEnd.get(), ready, sizeof ready); // "ready\n"
    QElapsedTimer timer;
    timer.start();
    ::kill(-pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    while (ChildGroup::groupHasLiveMembers(pid)) {
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    return ms;
}

double shutdownOfALiveSession(const QString &sdk)
{
    EnginePaths paths = EnginePaths::fromEnvironment();
    paths.homebrewRoot = paths.usrLocalRoot = sdk + "/none";
    AppState state;
    state.setSdkPath(sdk);
    RealScheduler scheduler;
    auto manager = FlutterProcessManager::create(state, scheduler, paths);
    manager->attach(ProjectInfo{.path = sdk}, DeviceInfo{"d", "d", DeviceKind::other, true, {}, true});
    while (state.logs().isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QElapsedTimer timer;
    timer.start();
    manager->shutdown();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrival.*=false"));
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;

    QTemporaryDir obeying;
    QTemporaryDir ignoring;
    QDir().mkpath(obeying.path() + "/bin");
    QDir().mkpath(ignoring.path() + "/bin");
    writeTool(obeying.path() + "/bin/flutter", obeysTerm);
    writeTool(ignoring.path() + "/bin/flutter", ignoresTerm);

    Figures own, obeys, ignores;
    // Interleaved, so a change in the machine's load hits all alike; the slow case fewer times.
    for (int i = 0; i < rounds; ++i) {
        own.ms << ownEnd(obeying.path() + "/bin/flutter");
        obeys.ms << shutdownOfALiveSession(obeying.path());
        if (i < std::max(1, rounds / 5))
            ignores.ms << shutdownOfALiveSession(ignoring.path());
    }
    std::printf("tool that ends on SIGTERM: its own end median %.2f ms (max %.2f); shutdown() median %.2f ms "
                "(max %.2f), %d rounds\n",
                own.median(), own.max(), obeys.median(), obeys.max(), rounds);
    std::printf("tool and child that ignore SIGTERM: shutdown() median %.1f ms (max %.1f), %d rounds; "
                "limit: its own end + 3000 ms\n",
                ignores.median(), ignores.max(), int(ignores.ms.size()));
    const bool fast = obeys.median() <= own.median() + 15;
    const bool bounded = ignores.max() <= own.median() + 3000 + 100;
    return fast && bounded ? 0 : 1;
}
