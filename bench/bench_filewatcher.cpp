// The file watcher's costs: how long after a save the Dart action runs (p50, p99), how long starting
// on a large project takes, and whether an idle watcher wakes the process.
#include "engine/core/realscheduler.h"
#include "engine/watch/filewatcher.h"
#include "platform/fileeventsource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace kestrival;

namespace {

void touch(const QString &path, const QByteArray &content = {})
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

/// A project with 5,000 folders and 50,000 files under "lib", made once.
const QTemporaryDir &largeProject()
{
    static QTemporaryDir tmp = [] {
        QTemporaryDir dir;
        const QDir lib(dir.filePath(QStringLiteral("lib")));
        for (int top = 0; top < 50; ++top) {
            for (int sub = 0; sub < 100; ++sub) {
                const QString folder = lib.filePath(QStringLiteral("f%1/g%2").arg(top).arg(sub));
                QDir().mkpath(folder);
                for (int file = 0; file < 10; ++file)
                    touch(QDir(folder).filePath(QStringLiteral("w%1.dart").arg(file)));
            }
        }
        touch(dir.filePath(QStringLiteral("pubspec.yaml")));
        return dir;
    }();
    return tmp;
}

double percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    const auto index = size_t(p * double(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

void BM_WatcherStartLargeTree(benchmark::State &state)
{
    const QString folder = largeProject().path();
    RealScheduler scheduler;
    int watched = 0;
    for (auto _ : state) {
        auto watcher = FileWatcher::forProject(folder, [] {}, [] {}, scheduler);
        watcher->start();
        state.PauseTiming();
        watched = watcher->findChild<FileEventSource *>()->watchedFolderCount();
        watcher.reset();
        state.ResumeTiming();
    }
    state.counters["folders"] = watched;
}
BENCHMARK(BM_WatcherStartLargeTree)->Unit(benchmark::kMillisecond)->Iterations(20);

// Wall time from the write of a Dart file until its action runs, with the real 0.3 s debounce.
void BM_SaveToDartAction(benchmark::State &state)
{
    QTemporaryDir project;
    QDir().mkpath(project.filePath(QStringLiteral("lib")));
    RealScheduler scheduler;
    QEventLoop loop;
    QElapsedTimer sinceSave;
    std::vector<double> latencies;
    auto watcher = FileWatcher::forProject(
        project.path(),
        [&] {
            latencies.push_back(double(sinceSave.nsecsElapsed()) / 1e6);
            loop.quit();
        },
        [] {}, scheduler);
    watcher->start();
    int save = 0;
    for (auto _ : state) {
        sinceSave.start();
        touch(project.filePath(QStringLiteral("lib/main.dart")), QByteArray::number(++save));
        loop.exec();
        state.SetIterationTime(latencies.back() / 1e3);
    }
    state.counters["p50_ms"] = percentile(latencies, 0.50);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["max_ms"] = *std::max_element(latencies.begin(), latencies.end());
}
BENCHMARK(BM_SaveToDartAction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Wall time from renaming a folder of 100 subfolders and 1,000 files until the batch naming its new
// place arrives; the renamed folder's listing is read again before that batch goes out.
void BM_RenameFolder(benchmark::State &state)
{
    const QDir lib(QDir(largeProject().path()).filePath(QStringLiteral("lib")));
    FileEventSource source;
    source.start(lib.path(), QDir(largeProject().path()).filePath(QStringLiteral("pubspec.yaml")));
    QEventLoop loop;
    QString awaited;
    QObject::connect(&source, &FileEventSource::batch, &loop, [&](const QStringList &paths) {
        if (paths.contains(awaited))
            loop.quit();
    });
    const QString names[] = {QStringLiteral("f0"), QStringLiteral("renamed")};
    int flip = 0;
    for (auto _ : state) {
        const QString from = lib.filePath(names[flip % 2]);
        awaited = lib.filePath(names[++flip % 2]);
        QElapsedTimer sinceRename;
        sinceRename.start();
        ::rename(QFile::encodeName(from).constData(), QFile::encodeName(awaited).constData());
        loop.exec();
        state.SetIterationTime(double(sinceRename.nsecsElapsed()) / 1e9);
    }
    if (flip % 2)
        ::rename(QFile::encodeName(lib.filePath(names[1])).constData(), QFile::encodeName(lib.filePath(names[0])).constData());
    state.counters["folders"] = source.watchedFolderCount();
}
BENCHMARK(BM_RenameFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Context switches of the whole process while a watcher on the large project sits idle for 10 s;
// the only expected wake-up is the timer that ends the wait.
void BM_IdleWakeups(benchmark::State &state)
{
    RealScheduler scheduler;
    auto watcher = FileWatcher::forProject(largeProject().path(), [] {}, [] {}, scheduler);
    watcher->start();
    long switches = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        loop.exec();
        getrusage(RUSAGE_SELF, &after);
        switches = (after.ru_nvcsw - before.ru_nvcsw) + (after.ru_nivcsw - before.ru_nivcsw);
    }
    state.counters["context_switches_10s"] = double(switches);
}
BENCHMARK(BM_IdleWakeups)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
