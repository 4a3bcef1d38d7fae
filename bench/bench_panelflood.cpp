// The control panel while an app floods its log, on the running X server:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_panelflood [--only=lines|nul|letters] [--accessible]
//       [lines, default 1000000] [quiet seconds, default 5]
// Builds the application as main() does (its composition: real scheduler, process manager, the QML module with the
// software renderer) on a throwaway home folder, opens the Logs window on the App Log and attaches a
// session through the real runner. The session's `flutter` is this program again (see
// runFakeFlutter): it answers as a connected app, then waits; on request it prints lines as fast as
// it can into its output pipe. While the launch progress bar's animation is kept running, the
// harness measures, first with the session quiet and then while it prints `lines` lines:
//   - the main window's frames per second (frames swapped),
//   - the p99 delay of a 16 ms single-shot timer on the main thread, re-armed at every firing,
//   - the lines per second that reach the application log,
//   - the growth of the peak resident memory (VmHWM) over the flood.
// Targets: frames while flooding at least half of quiet; p99 delay while flooding at most two quiet
// frame intervals; at most 20 MB growth.
// Then, each in a session of its own that ends with Detach, two streams that are one line each:
// 50 MB of NUL bytes and 200 MB of letters, the line feed only at the end. For each: the 16 ms
// timer's delay (p99 and max; target p99 at most 33 ms, two frames) and the resident memory before
// the session, its peak during the stream and after Detach (target: within 10 MB of before).
// With --accessible, accessibility is on from the start and a stand-in screen reader reads every
// element's name and text every 100 ms; the time its walks take is reported with the streams.
// Not a test: figures depend on the machine and its load.

#include "engine/core/enginepaths.h"
#include "engine/session/flutterprocessmanager.h"
#include "shell/app/composition.h"

#include "procstatus.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kestrival;

namespace {

constexpr const char *fakeFlutterSwitch = "--fake-flutter";
constexpr const char *endLine = "flutter: END";
const QString floodPrefix = QStringLiteral("flutter: [");

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The session's tool: `<this program> --fake-flutter <control fifo> <flutter arguments...>`. Device
// listings are empty. A session reports a connected app, then reads counts from the control FIFO
// and prints that many numbered lines in a tight loop, followed by "flutter: END"; 0 ends it.
int runFakeFlutter(const char *control, int argc, char **argv)
{
    const std::string command = argc > 0 ? argv[0] : "";
    if (command == "devices") {
        std::puts("[]");
        return 0;
    }
    if (command != "attach" && command != "run")
        return 0;
    // Read and write: the FIFO never reports an end while the harness has not opened it yet.
    const int fd = ::open(control, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return 2;
    const std::string hello = "A Dart VM Service on Bench is available at: http://127.0.0.1:50123/AbCd12_xYz=/\n"
                              "flutter: ready\n";
    if (!writeAll(STDOUT_FILENO, hello.data(), hello.size()))
        return 0;
    std::string request;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        if (c != '\n') {
            request += c;
            continue;
        }
        // "nul <bytes>" and "letters <bytes>": one line of that many bytes, its line feed only at the end.
        const auto space = request.find(' ');
        if (space != std::string::npos) {
            const char fill = request.compare(0, space, "nul") == 0 ? '\0' : 'x';
            long long left = std::atoll(request.c_str() + space + 1);
            request.clear();
            const std::vector<char> chunk(1 << 16, fill);
            while (left > 0) {
                const size_t size = size_t(std::min<long long>(left, (long long)chunk.size()));
                if (!writeAll(STDOUT_FILENO, chunk.data(), size))
                    return 0;
                left -= (long long)size;
            }
            const std::string end = std::string("\n") + endLine + "\n";
            if (!writeAll(STDOUT_FILENO, end.data(), end.size()))
                return 0;
            continue;
        }
        const long long lines = std::atoll(request.c_str());
        request.clear();
        if (lines <= 0)
            return 0;
        std::vector<char> buffer;
        buffer.reserve(1 << 16);
        char line[160];
        for (long long i = 0; i < lines; ++i) {
            const int size = std::snprintf(line, sizeof line,
                                           "flutter: [%09lld] frame rendered, 42 items on screen, cache 87%% warm\n", i);
            buffer.insert(buffer.end(), line, line + size);
            if (buffer.size() > (1 << 16) - sizeof line) {
                if (!writeAll(STDOUT_FILENO, buffer.data(), buffer.size()))
                    return 0;
                buffer.clear();
            }
        }
        buffer.insert(buffer.end(), endLine, endLine + std::strlen(endLine));
        buffer.push_back('\n');
        if (!writeAll(STDOUT_FILENO, buffer.data(), buffer.size()))
            return 0;
    }
}

qint64 statusKiB(const QByteArray &key)
{
    return bench::procStatusValue(QStringLiteral("/proc/self/status"), key);
}

void runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

// Frames of one window and the lateness of a 16 ms timer, while recording.
class Probe : public QObject
{
public:
    explicit Probe(QQuickWindow *window)
    {
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (m_recording)
                ++m_frames;
        });
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 late = m_clock.nsecsElapsed() - m_armedAt - 16'000'000;
            if (m_recording)
                m_delaysMs.push_back(double(std::max<qint64>(0, late)) / 1e6);
            arm();
        });
        m_clock.start();
        arm();
    }
    void start()
    {
        m_frames = 0;
        m_delaysMs.clear();
        m_startedAt = m_clock.nsecsElapsed();
        m_recording = true;
    }
    void stop()
    {
        m_recording = false;
        m_seconds = double(m_clock.nsecsElapsed() - m_startedAt) / 1e9;
    }
    double seconds() const { return m_seconds; }
    double fps() const { return m_frames / m_seconds; }
    double p99DelayMs() const
    {
        if (m_delaysMs.empty())
            return m_seconds * 1000; // not one firing: the loop was blocked all along
        std::vector<double> sorted = m_delaysMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
    }
    double maxDelayMs() const
    {
        return m_delaysMs.empty() ? m_seconds * 1000 : *std::max_element(m_delaysMs.begin(), m_delaysMs.end());
    }

private:
    void arm()
    {
        m_armedAt = m_clock.nsecsElapsed();
        m_timer.start(16);
    }
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_armedAt = 0;
    qint64 m_startedAt = 0;
    bool m_recording = false;
    int m_frames = 0;
    double m_seconds = 0;
    std::vector<double> m_delaysMs;
};

const char *verdict(bool pass) { return pass ? "PASS" : "FAIL"; }

// The largest resident size seen, sampled from a thread of its own so that a blocked main thread
// does not hide a peak.
class RssSampler
{
public:
    RssSampler()
        : m_thread([this] {
            while (!m_done.load()) {
                m_max.store(std::max(m_max.load(), statusKiB("VmRSS:")));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        })
    {
    }
    ~RssSampler()
    {
        m_done.store(true);
        m_thread.join();
    }
    qint64 maxKiB() const { return m_max.load(); }

private:
    std::atomic<bool> m_done{false};
    std::atomic<qint64> m_max{0};
    std::thread m_thread;
};

// What a screen reader does while it follows a window: every 100 ms it reads the name and, where
// there is one, the text of every accessible element of the application's windows, on the main
// thread as the platform's accessibility bridge answers it. Records how long each walk took.
class ScreenReaderWalk : public QObject
{
public:
    ScreenReaderWalk()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QElapsedTimer clock;
            clock.start();
            for (QWindow *window : QGuiApplication::topLevelWindows()) {
                if (window->isVisible())
                    visit(QAccessible::queryAccessibleInterface(window), 0);
            }
            if (m_recording)
                m_walksMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        });
        m_timer.start(100);
    }
    void start()
    {
        m_walksMs.clear();
        m_recording = true;
    }
    void stop() { m_recording = false; }
    QString summary() const
    {
        if (m_walksMs.empty())
            return QStringLiteral("no walk");
        std::vector<double> sorted = m_walksMs;
        std::sort(sorted.begin(), sorted.end());
        return QStringLiteral("%1 walks, p99 %2 ms, max %3 ms, %4 characters read in the last walk")
            .arg(sorted.size())
            .arg(sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))], 0, 'f', 2)
            .arg(sorted.back(), 0, 'f', 2)
            .arg(m_lastChars);
    }

private:
    void visit(QAccessibleInterface *node, int depth)
    {
        if (!node || depth > 64)
            return;
        if (depth == 0)
            m_lastChars = 0;
        m_lastChars += node->text(QAccessible::Name).size();
        if (QAccessibleTextInterface *text = node->textInterface())
            m_lastChars += text->text(0, text->characterCount()).size();
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i), depth + 1);
    }
    QTimer m_timer;
    bool m_recording = false;
    qsizetype m_lastChars = 0;
    std::vector<double> m_walksMs;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], fakeFlutterSwitch) == 0)
        return runFakeFlutter(argv[2], argc - 3, argv + 3);

    // Options first, then the two numbers.
    QString only;
    bool accessible = false;
    std::vector<char *> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--only=", 7) == 0)
            only = QString::fromLocal8Bit(argv[i] + 7);
        else if (std::strcmp(argv[i], "--accessible") == 0)
            accessible = true;
        else
            numbers.push_back(argv[i]);
    }
    const auto runs = [&](const char *phase) { return only.isEmpty() || only == QLatin1StringView(phase); };

    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qunsetenv("KESTRIVAL_REDUCE_MOTION"); // the bar's animation is what is drawn
    qunsetenv("APP_SANDBOX_CONTAINER_ID"); // a spawned child, not a terminal script

    QGuiApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Kestrival"));
    application.setApplicationName(QStringLiteral("Kestrival"));
    QLoggingCategory::setFilterRules(QStringLiteral("kestrival.*.debug=false"));
    const qint64 floodLines =
        numbers.size() > 0 ? std::max<qint64>(AppState::maxLogLines, std::atoll(numbers[0])) : 1'000'000;
    const int quietSeconds = numbers.size() > 1 ? std::max(1, std::atoi(numbers[1])) : 5;
    if (accessible)
        QAccessible::setActive(true); // before the views are made, as with a screen reader running

    // The SDK's `flutter` runs this program as the tool; the FIFO carries the harness's requests.
    const QString sdk = home.path() + QStringLiteral("/flutter");
    const QString control = home.path() + QStringLiteral("/control");
    QDir().mkpath(sdk + QStringLiteral("/bin"));
    QDir().mkpath(home.path() + QStringLiteral("/app"));
    if (::mkfifo(QFile::encodeName(control).constData(), 0600) != 0) {
        std::perror("mkfifo");
        return 1;
    }
    {
        QFile tool(sdk + QStringLiteral("/bin/flutter"));
        if (!tool.open(QIODevice::WriteOnly))
            return 1;
        tool.write("#!/bin/sh\nexec '" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "' "
                   + fakeFlutterSwitch + " '" + QFile::encodeName(control) + "' \"$@\"\n");
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    EnginePaths paths = EnginePaths::fromEnvironment();
    paths.homebrewRoot = paths.usrLocalRoot = home.path() + QStringLiteral("/none");
    paths.xcrun = home.path() + QStringLiteral("/none/xcrun");
    Composition composition({.paths = paths});
    composition.preferences().setSdkPath(sdk);
    composition.preferences().setLogWindowTab(QStringLiteral("appLog"));
    if (!composition.load()) {
        std::fprintf(stderr, "the main window did not load\n");
        return 1;
    }
    KestrivalApp &app = composition.app();
    AppState &state = composition.state();
    FlutterProcessManager *const manager = composition.processManager();
    QQuickWindow *const window = composition.mainWindow();
    runUntil([&] { return app.boot()->booted(); }, 15000);
    if (!app.boot()->booted()) {
        std::fprintf(stderr, "the panel did not show within 15 s\n");
        return 1;
    }
    app.openLogWindow();
    std::optional<ScreenReaderWalk> reader;
    if (accessible)
        reader.emplace();

    // The bar's width animates for 0.4 s after every change; a new target every 0.3 s keeps it moving.
    bool high = false;
    QTimer seesaw;
    QObject::connect(&seesaw, &QTimer::timeout, &app, [&] {
        high = !high;
        state.setLaunchProgress(high ? 0.8 : 0.2);
        state.setLaunchProgressLabel(QStringLiteral("Bench\u2026"));
    });

    bool ended = false;
    QObject::connect(&state, &AppState::logsChanged, &app, [&] {
        if (!state.logs().isEmpty() && state.logs().last() == QLatin1StringView(endLine))
            ended = true;
    });
    QFile requests(control);
    const auto attach = [&] {
        manager->attach(ProjectInfo{.path = home.path() + QStringLiteral("/app")}, DeviceInfo{QStringLiteral("bench"), QStringLiteral("Bench"),
                                                                         DeviceKind::other, true, {}, true});
        runUntil([&] { return state.status() == AttachStatus::connected() && !state.launchProgress(); }, 15000);
        if (state.status() != AttachStatus::connected() || state.launchProgress()) {
            std::fprintf(stderr, "the session did not connect\n");
            return false;
        }
        if (!requests.isOpen() && !requests.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            std::fprintf(stderr, "cannot open the control FIFO\n");
            return false;
        }
        seesaw.start(300);
        return true;
    };
    // Detach, as the button does, and the time for what the session left to go.
    const auto detach = [&] {
        seesaw.stop();
        manager->stop();
        runUntil([&] { return !state.sessionRunning(); }, 5000);
        runUntil([] { return false; }, 3000);
    };

    Probe probe(window);
    runUntil([] { return false; }, 1000);
    const qint64 rssIdle = statusKiB("VmRSS:");
    std::printf("memory before any session: RSS %.1f MB\n", double(rssIdle) / 1024);
    bool pass = true;

    if (runs("lines")) {
        if (!attach())
            return 1;
        // A first few lines fill both lists, so the two phases compare a panel with a full log (the
        // rows' first creation is no part of a flood's cost).
        requests.write(QByteArray::number(AppState::maxLogLines * 2) + '\n');
        runUntil([&] { return ended; }, 15000);
        if (!ended) {
            std::fprintf(stderr, "the first lines did not arrive\n");
            return 1;
        }
        ended = false;
        runUntil([] { return false; }, 2000); // the bar appears, the cross-fade and first layouts settle

        probe.start();
        runUntil([] { return false; }, quietSeconds * 1000);
        probe.stop();
        const double quietFps = probe.fps();
        const double quietP99 = probe.p99DelayMs();
        const double quietMax = probe.maxDelayMs();
        const double quietMeasured = probe.seconds();

        const qint64 hwmBefore = statusKiB("VmHWM:");
        const qint64 rssBefore = statusKiB("VmRSS:");
        probe.start();
        requests.write(QByteArray::number(floodLines) + '\n');
        runUntil([&] { return ended; }, 600000);
        probe.stop();
        const double floodFps = probe.fps();
        const double floodP99 = probe.p99DelayMs();
        const double floodMax = probe.maxDelayMs();
        const qint64 hwmAfter = statusKiB("VmHWM:");
        const qint64 rssAfter = statusKiB("VmRSS:");
        if (!ended) {
            std::fprintf(stderr, "the flood did not end within 600 s\n");
            return 1;
        }
        ended = false;

        // The newest lines are the last ones printed, in order.
        const QStringList &logs = state.logs();
        bool inOrder = logs.size() == AppState::maxLogLines;
        for (qsizetype i = 0; inOrder && i + 1 < logs.size(); ++i) {
            const qint64 expected = floodLines - (logs.size() - 1) + i;
            inOrder = logs.at(i) == floodPrefix + QStringLiteral("%1").arg(expected, 9, 10, QLatin1Char('0'))
                                        + QStringLiteral("] frame rendered, 42 items on screen, cache 87% warm");
        }
        detach();

        const double quietInterval = 1000 / quietFps;
        const double growthMB = double(hwmAfter - hwmBefore) / 1024;
        const bool fpsPass = floodFps >= 0.5 * quietFps;
        const bool delayPass = floodP99 <= 2 * quietInterval;
        const bool memoryPass = growthMB <= 20;
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);

        std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
        std::printf("quiet (%.1f s): %.1f frames/s (interval %.1f ms); 16 ms timer delay p99 %.2f ms, max %.2f ms\n",
                    quietMeasured, quietFps, quietInterval, quietP99, quietMax);
        std::printf("flooding (%lld lines in %.1f s): %.1f frames/s; 16 ms timer delay p99 %.2f ms, max %.2f ms; "
                    "%.0f lines/s reach the log%s\n",
                    floodLines + 1, probe.seconds(), floodFps, floodP99, floodMax,
                    double(floodLines + 1) / probe.seconds(), inOrder ? "" : " (NOT IN ORDER)");
        std::printf("memory: peak RSS %.1f MB -> %.1f MB, RSS %.1f MB -> %.1f MB, after Detach %.1f MB\n",
                    double(hwmBefore) / 1024, double(hwmAfter) / 1024, double(rssBefore) / 1024,
                    double(rssAfter) / 1024, double(statusKiB("VmRSS:")) / 1024);
        std::printf("target frames/s flooding >= 0.5 x quiet (%.1f): %.1f  %s\n", 0.5 * quietFps, floodFps,
                    verdict(fpsPass));
        std::printf("target p99 timer delay flooding <= 2 quiet frame intervals (%.1f ms): %.2f ms  %s\n",
                    2 * quietInterval, floodP99, verdict(delayPass));
        std::printf("target peak memory growth <= 20 MB over %lld lines: %.1f MB  %s\n", floodLines, growthMB,
                    verdict(memoryPass));
        pass = pass && fpsPass && delayPass && memoryPass && inOrder;
    }

    // One line without a line feed until its end, each in a session of its own: the main thread
    // keeps answering (16 ms timer delay at most two frames, 33 ms) and memory after Detach comes
    // back to within 10 MB of what it was before the session.
    struct Stream
    {
        const char *name;
        const char *request;
        const char *what;
    };
    const Stream streams[] = {
        {"nul", "nul 52428800", "50 MB of NUL bytes"},
        {"letters", "letters 209715200", "a 200 MB line of letters"},
    };
    // The first session of a run makes what every later one reuses (rows, glyphs, the bar): a session
    // of ordinary lines first, so that "before" means before this stream, not before any session.
    bool warm = runs("lines");
    for (const Stream &stream : streams) {
        if (!runs(stream.name))
            continue;
        if (!warm) {
            if (!attach())
                return 1;
            requests.write(QByteArray::number(AppState::maxLogLines * 2) + '\n');
            runUntil([&] { return ended; }, 15000);
            ended = false;
            detach();
            warm = true;
        }
        const qint64 rssBefore = statusKiB("VmRSS:");
        if (!attach())
            return 1;
        runUntil([] { return false; }, 1000);
        qint64 rssDuring = 0;
        probe.start();
        if (reader)
            reader->start();
        {
            RssSampler sampler;
            requests.write(QByteArray(stream.request) + '\n');
            runUntil([&] { return ended; }, 600000);
            rssDuring = sampler.maxKiB();
        }
        probe.stop();
        if (reader)
            reader->stop();
        if (!ended) {
            std::fprintf(stderr, "%s did not end within 600 s\n", stream.what);
            return 1;
        }
        ended = false;
        detach();
        const qint64 rssAfter = statusKiB("VmRSS:");
        // What the App Log's last lines and their rows in both windows hold, as opposed to what the
        // session left behind.
        state.setLogs({});
        runUntil([] { return false; }, 1000);
        const qint64 rssCleared = statusKiB("VmRSS:");
        const bool stallPass = probe.p99DelayMs() <= 33;
        const bool memoryPass = rssAfter - rssBefore <= 10 * 1024;
        std::printf("%s (%.1f s): 16 ms timer delay p99 %.2f ms, max %.2f ms  %s; RSS before %.1f MB, during "
                    "(peak) %.1f MB, after Detach %.1f MB  %s (with the App Log cleared %.1f MB)\n",
                    stream.what, probe.seconds(), probe.p99DelayMs(), probe.maxDelayMs(), verdict(stallPass),
                    double(rssBefore) / 1024, double(rssDuring) / 1024, double(rssAfter) / 1024, verdict(memoryPass),
                    double(rssCleared) / 1024);
        if (reader)
            std::printf("  screen reader: %s\n", qPrintable(reader->summary()));
        pass = pass && stallPass && memoryPass;
    }
    std::printf("memory at the end: RSS %.1f MB (%.1f MB before any session)\n", double(statusKiB("VmRSS:")) / 1024,
                double(rssIdle) / 1024);
    return pass ? 0 : 1;
}
