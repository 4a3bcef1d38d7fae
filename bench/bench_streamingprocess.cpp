// Runner throughput: a child writes 2M lines of 80 bytes; lines per second delivered to the line
// callback, against `wc -l` counting the same stream in the same run.

#include "engine/core/virtualscheduler.h"
#include "engine/process/sessionchild.h"
#include "engine/process/shortcommandrunner.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace kestrival;

namespace {

constexpr long long lineCount = 2'000'000;
QString producer; // a shell command that writes the lines to its standard output
QString lineFile;

// Two children: `cat` of a file, writing in large blocks, much faster than either reader (the figures
// measure the readers); and `yes | head`, a pipeline closer to a chatty tool, which sets the pace.
QString makeLineFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray line = QByteArray(79, '0') + '\n';
    QByteArray block;
    for (int i = 0; i < 10000; ++i)
        block += line;
    for (long long i = 0; i < lineCount / 10000; ++i)
        f.write(block);
    return path;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double timeWc()
{
    const auto start = std::chrono::steady_clock::now();
    const CaptureResult r =
        ShortCommandRunner::runInPlace(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), producer + " | wc -l"}, {});
    const double seconds = secondsSince(start);
    if (r.output.trimmed().toLongLong() != lineCount)
        qFatal("wc counted %s", qPrintable(r.output));
    return seconds;
}

double timeRunner()
{
    std::mutex mutex;
    std::condition_variable allThere;
    std::atomic<long long> seen = 0;
    qsizetype bytes = 0;
    // The kill check after the session's stop runs when this clock is advanced, once the child is gone.
    VirtualScheduler scheduler;
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    {
        SessionChild p(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), producer}, std::nullopt,
                       [&](const QString &line) {
                           bytes += line.size();
                           if (++seen == lineCount) {
                               std::lock_guard lock(mutex);
                               allThere.notify_one();
                           }
                       },
                       RunnerContext{&scheduler});
        p.start();
        {
            std::unique_lock lock(mutex);
            allThere.wait(lock, [&] { return seen == lineCount; });
        }
        seconds = secondsSince(start);
    }
    scheduler.advance(std::chrono::seconds(3));
    benchmark::DoNotOptimize(bytes);
    return seconds;
}

void BM_RunnerThroughput(benchmark::State &state)
{
    producer = state.range(0) == 0 ? QStringLiteral("cat '%1'").arg(lineFile)
                                   : QStringLiteral("yes \"$(printf '%079d' 0)\" | head -n %1").arg(lineCount);
    double runnerTotal = 0;
    double wcTotal = 0;
    for (auto _ : state) {
        const double wc = timeWc();
        const double runner = timeRunner();
        state.SetIterationTime(runner);
        runnerTotal += runner;
        wcTotal += wc;
    }
    const double n = double(state.iterations());
    state.counters["runner_lines_per_s"] = double(lineCount) * n / runnerTotal;
    state.counters["wc_lines_per_s"] = double(lineCount) * n / wcTotal;
    state.counters["ratio"] = wcTotal / runnerTotal;
}
BENCHMARK(BM_RunnerThroughput)->ArgName("yes_pipeline")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    lineFile = makeLineFile(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
