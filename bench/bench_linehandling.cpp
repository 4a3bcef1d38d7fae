// Main-thread handling of Flutter session output: the line handler alone, and the whole hop from a
// reader thread through the batching queue. Target: at least 300k lines/s.

#include "engine/core/virtualscheduler.h"
#include "engine/session/flutterprocessmanager.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <thread>

using namespace kestrival;

namespace {

class CapturingFactory : public ProcessFactory
{
public:
    class Session : public SessionProcess
    {
    public:
        void start() override {}
        void send(const QString &) override {}
        void stop() override {}
    };
    std::unique_ptr<SessionProcess> create(const QString &, const QStringList &, const std::optional<QString> &,
                                           LineCallback onOutput, ExitCallback) override
    {
        // Each call to create overwrites the stored callback, so only the most recent session's
        // output callback is kept; the sessions it returns do nothing when started, sent to or
        // stopped.
        callback = std::move(onOutput);
        return std::make_unique<Session>();
    }
    void finishSessions() override {}
    LineCallback callback;
};

// Every capture finishes at once with an empty CaptureResult, and captureAll with an empty list.
class NoRunner : public CommandRunner
{
public:
    QCoro::Task<CaptureResult> capture(CommandSpec) override { co_return CaptureResult{}; }
    QCoro::Task<QList<CaptureResult>> captureAll(QList<CommandSpec>) override { co_return {}; }
};

// What a chatty app prints, with the tool's own lines now and then.
const QStringList sampleLines{
    QStringLiteral("flutter: tick 1234 state=running frame=16.7ms"),
    QStringLiteral("flutter: [network] GET https://example.com/api/items?page=3 -> 200 (123 ms)"),
    QStringLiteral("Syncing files to device iPhone 16 Pro...                                  577ms"),
    QStringLiteral("flutter: Error: something the app printed, not the tool"),
    QStringLiteral("Reloaded 1 of 512 libraries in 342ms (compile: 48 ms, reload: 157 ms, reassemble: 101 ms)."),
    QStringLiteral("flutter: a somewhat longer line of application output that goes on for a while to be realistic"),
    QStringLiteral("A Dart VM Service on iPhone 16 Pro is available at: http://127.0.0.1:50123/AbCd12_xYz=/"),
    QStringLiteral("flutter: done"),
};

struct Rig
{
    Rig()
    {
        paths.home = QStringLiteral("/nonexistent");
        paths.homebrewRoot = paths.usrLocalRoot = paths.home;
        state.setSdkPath(QStringLiteral(KESTRIVAL_FAKE_SDK));
        manager = std::make_unique<FlutterProcessManager>(state, scheduler, factory, std::make_shared<NoRunner>(), paths);
        // BM_ReaderToMainThread copies factory->callback as soon as this constructor returns.
        manager->attach(ProjectInfo{.path = QStringLiteral("/tmp")}, DeviceInfo{QStringLiteral("d"), QStringLiteral("d"), DeviceKind::other, true, {}, true});
    }
    EnginePaths paths;
    AppState state;
    VirtualScheduler scheduler;
    std::shared_ptr<CapturingFactory> factory = std::make_shared<CapturingFactory>();
    // Declared last, so the manager is built after the paths, state, scheduler and factory it is
    // given, and destroyed before them.
    std::unique_ptr<FlutterProcessManager> manager;
};

void BM_HandleOutputLine(benchmark::State &bs)
{
    Rig rig;
    qsizetype i = 0;
    for (auto _ : bs) {
        // The index wraps modulo the eight sample lines, so each iteration handles a different
        // line in turn.
        rig.manager->session().handleOutputLine(sampleLines[i++ % sampleLines.size()]);
    }
    bs.SetItemsProcessed(bs.iterations());
    // Reading the log count afterwards keeps the handled lines observable to the optimiser.
    benchmark::DoNotOptimize(rig.state.logs().size());
}
BENCHMARK(BM_HandleOutputLine);

// A reader thread delivers lines as fast as it can; the main thread's event loop handles them.
void BM_ReaderToMainThread(benchmark::State &bs)
{
    const int lines = int(bs.range(0));
    for (auto _ : bs) {
        Rig rig;
        const QString last = QStringLiteral("flutter: the last line");
        bool handled = false;
        // handled turns true only when the newest log entry is the final line, which the reader
        // sends after all the others.
        QObject::connect(&rig.state, &AppState::logsChanged, [&] { handled = rig.state.logs().constLast() == last; });
        const LineCallback callback = rig.factory->callback;
        std::thread reader([&] {
            // The loop sends lines - 1 sample lines and then the final one, e.g. 199,999 + 1 =
            // 200,000 for the registered argument.
            for (int n = 0; n + 1 < lines; ++n)
                callback(sampleLines[n % sampleLines.size()]);
            callback(last);
        });
        // WaitForMoreEvents lets the main thread sleep until the next queued batch arrives, rather
        // than spinning.
        while (!handled)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        reader.join();
    }
    bs.SetItemsProcessed(bs.iterations() * lines);
}
// Real time is used because the work is split between the reader thread and the main thread.
BENCHMARK(BM_ReaderToMainThread)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Turning off the kestrival.* categories keeps message output out of the timed handling.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrival.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
