// Cost of this process's own log: the message handler's share of every message, and one console
// refresh of the Logs window (every 3 s while its console shows) over a full store.

#include "platform/processlogstore.h"
#include "shell/logs/consolelogstore.h"

#include <benchmark/benchmark.h>

using namespace kestrival;

namespace {

void fill(ProcessLogStore &store, qsizetype count, const QDateTime &now)
{
    for (qsizetype i = 0; i < count; ++i) {
        store.append(ProcessLogStore::entryFromMessage(
            QtInfoMsg, "kestrival.process", QStringLiteral("flutter: Syncing files to device sdk gphone64 arm64... %1").arg(i),
            now.addMSecs(-count + i)));
    }
}

void BM_appendOneMessage(benchmark::State &state)
{
    ProcessLogStore store;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    fill(store, store.capacity(), now); // full: each append also drops the oldest
    const QString message = QStringLiteral("Reloaded 1 of 512 libraries in 342ms.");
    for (auto _ : state) {
        store.append(ProcessLogStore::entryFromMessage(QtInfoMsg, "kestrival.process", message,
                                                       QDateTime::currentDateTimeUtc()));
    }
}
BENCHMARK(BM_appendOneMessage);

void BM_consoleRefresh(benchmark::State &state)
{
    ProcessLogStore source;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    fill(source, state.range(0), now);
    ConsoleLogStore console(source, [now] { return now.addSecs(1); });
    // Every entry lies inside the look-back window, as after a busy first five minutes.
    for (auto _ : state) {
        console.refresh();
        benchmark::DoNotOptimize(console.lines().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_consoleRefresh)->Arg(500)->Arg(ProcessLogStore::defaultCapacity)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
