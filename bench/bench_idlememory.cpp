// Idle cost of Kestrival beside the smallest Qt Quick Controls window of the same size:
//   build/bench/bench_idlememory [rounds, default 1] [--devices N[,M...]] [--kestrival PATH] [NAME=VALUE ...]
// Needs no X server of its own: it starts Xvfb (1920x1080x24) on a free display and openbox on it
// (without a window manager when openbox cannot start, said in the output), and runs, one after
// the other on that display with the software renderer,
//   1. build/kestrival: the real executable, on a throwaway home folder whose settings name
//      tests/fakes as the SDK folder and whose project list holds one project; the fake `flutter`
//      lists seven devices (or each count given with --devices, one run each per round), so the
//      control panel shows devices and a project;
//   2. build/bench/bench_barewindow: a window with one text and one button, of the size Kestrival's
//      main window took on that screen (read from the X server with xwininfo).
// Each is left 8 s to settle, then watched over 10 s of idling; printed for both: resident memory
// (VmRSS) and its anonymous and file-backed parts at the end of the idle window, the thread count,
// and the wake-ups during the window (voluntary context switches of its threads; one that ends in
// the window is not counted). Then the ratio
// Kestrival / bare window, and after the last round where the resident memory of both lies, from
// /proc/<pid>/smaps: anonymous, then each library and file. With several device counts, each
// count's growth over the first is printed. NAME=VALUE arguments go into Kestrival's environment
// only (to try MALLOC_ARENA_MAX=2, say); --kestrival measures another build of it (an older one,
// say) in its place. With several rounds the spread follows.
//   build/bench/bench_idlememory --prepare DIR [--devices N]
// only writes that home folder and the fake tool's answers under DIR and prints the environment
// that runs Kestrival on them, for a look with a profiler on a display of one's choice.
// Not a test: figures depend on the machine and its load.

#include "engine/projects/projectstore.h"
#include "engine/state/projectinfo.h"
#include "platform/bookmark.h"
#include "platform/preferences.h"

#include "procstatus.h"
#include "support/privatedisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>


using namespace kestrival;

namespace {

constexpr int settleSeconds = 8;
constexpr int idleSeconds = 10;

struct Sample
{
    qint64 rssKb = 0;
    qint64 anonKb = 0;
    qint64 fileKb = 0;
    qint64 threads = 0;
    qint64 wakeUps = 0;
    bench::ResidentMap map;
    /// The size of the window titled `windowTitle`, as the X server has it ("768x1055"); empty when none was found.
    QString windowSize;
    bool ok = false;
};

/// The inner size of the first top-level window titled `title` on the harness's display.
QString windowSize(const QString &title)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
    if (!xwininfo.waitForFinished(10000) || xwininfo.exitCode() != 0)
        return {};
    int width = 0;
    int height = 0;
    for (const QByteArray &line : xwininfo.readAllStandardOutput().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("Width:"))
            width = trimmed.mid(6).trimmed().toInt();
        else if (trimmed.startsWith("Height:"))
            height = trimmed.mid(7).trimmed().toInt();
    }
    return width > 0 && height > 0 ? QStringLiteral("%1x%2").arg(width).arg(height) : QString();
}

bool alive(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("State:"))
            return !line.contains("Z") && !line.contains("X");
    }
    return false;
}

/// Starts `program`, lets it settle, watches it idle, then terminates it.
Sample measure(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               const QString &windowTitle)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    Sample sample;
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(program));
        return sample;
    }
    const qint64 pid = process.processId();
    const QString id = QString::number(pid);
    const QString status = QStringLiteral("/proc/") + id + QStringLiteral("/status");
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
    const QMap<QString, qint64> before = bench::voluntarySwitchesByThread(id);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const QMap<QString, qint64> after = bench::voluntarySwitchesByThread(id);
    // Read after the window: a child started in it would be counted as a wake-up of the process.
    sample.windowSize = windowSize(windowTitle);
    if (alive(pid)) {
        sample.map = bench::residentMap(id);
        sample.rssKb = bench::procStatusValue(status, "VmRSS:");
        sample.anonKb = bench::procStatusValue(status, "RssAnon:");
        sample.fileKb = bench::procStatusValue(status, "RssFile:");
        sample.threads = bench::procStatusValue(status, "Threads:");
        sample.wakeUps = bench::wakeUpsBetween(before, after);
        sample.ok = true;
    } else {
        std::fprintf(stderr, "%s ended before it was measured\n", qPrintable(program));
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return sample;
}

void print(const QString &name, const Sample &s)
{
    std::printf("  %-14s VmRSS %6.1f MB  RssAnon %5.1f MB  RssFile %5.1f MB  threads %2lld  wake-ups %lld in %d s  window %s\n",
                qPrintable(name), double(s.rssKb) / 1024, double(s.anonKb) / 1024, double(s.fileKb) / 1024, s.threads,
                s.wakeUps, idleSeconds, s.windowSize.isEmpty() ? "not found" : qPrintable(s.windowSize));
}

/// Where the resident memory of both lies, Kestrival's largest first, with the difference.
void printBreakdown(const Sample &bare, const Sample &app)
{
    QStringList names = app.map.byMapping.keys();
    for (const QString &name : bare.map.byMapping.keys()) {
        if (!names.contains(name))
            names << name;
    }
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return app.map.byMapping.value(a) > app.map.byMapping.value(b);
    });
    const auto mb = [](qint64 kb) { return double(kb) / 1024; };
    std::printf("where the memory lies (last round, MB; from smaps):\n  %-36s %8s %9s %8s\n", "", "bare", "Kestrival",
                "more");
    std::printf("  %-36s %8.1f %9.1f %+8.1f\n", "anonymous (heap, stacks, unnamed)", mb(bare.map.anonymousKb),
                mb(app.map.anonymousKb), mb(app.map.anonymousKb - bare.map.anonymousKb));
    std::printf("  %-36s %8.1f %9.1f %+8.1f\n", "written pages of mapped files", mb(bare.map.writtenFileKb),
                mb(app.map.writtenFileKb), mb(app.map.writtenFileKb - bare.map.writtenFileKb));
    std::printf("  %-36s %8.1f %9.1f %+8.1f\n", "file pages as read", mb(bare.map.fileKb), mb(app.map.fileKb),
                mb(app.map.fileKb - bare.map.fileKb));
    std::printf("  by mapping (all its resident pages):\n");
    qint64 restBare = 0;
    qint64 restApp = 0;
    int shown = 0;
    for (const QString &name : std::as_const(names)) {
        if (name == QLatin1String("[anonymous]"))
            continue;
        const qint64 b = bare.map.byMapping.value(name);
        const qint64 a = app.map.byMapping.value(name);
        if (shown < 24 && (a >= 100 || b >= 100)) {
            std::printf("    %-34s %8.1f %9.1f %+8.1f\n", qPrintable(name.left(34)), mb(b), mb(a), mb(a - b));
            ++shown;
        } else {
            restBare += b;
            restApp += a;
        }
    }
    std::printf("    %-34s %8.1f %9.1f %+8.1f\n", "all other files", mb(restBare), mb(restApp), mb(restApp - restBare));
}

/// "min a, median b, max c" of `values` with `format` for each.
QString spread(std::vector<double> values, const char *format)
{
    std::sort(values.begin(), values.end());
    return QStringLiteral("min %1, median %2, max %3")
        .arg(QString::asprintf(format, values.front()), QString::asprintf(format, values[values.size() / 2]),
             QString::asprintf(format, values.back()));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

/// `count` devices: the seven of the kinds a developer sees on this platform and beside it, then
/// (for a larger count) more phones plugged in, or fewer of the seven.
QByteArray devicesJson(int count)
{
    struct Device
    {
        const char *name, *id, *platform, *sdk;
        bool emulator;
    };
    const Device devices[] = {
        {"sdk gphone64 x86 64", "emulator-5554", "android-x64", "Android 14 (API 34)", true},
        {"Pixel 7", "28131FDH2000AB", "android-arm64", "Android 14 (API 34)", false},
        {"Galaxy Tab S8", "R52T1000XYZ", "android-arm64", "Android 13 (API 33)", false},
        {"sdk gphone64 x86 64", "emulator-5556", "android-x64", "Android 13 (API 33)", true},
        {"Linux", "linux", "linux-x64", "Debian GNU/Linux 12 (bookworm) 6.1.0-13-amd64", false},
        {"Chrome", "chrome", "web-javascript", "Google Chrome 120.0.6099.109", false},
        {"Web Server", "web-server", "web-javascript", "Flutter Tools", false},
    };
    const int known = int(std::size(devices));
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        const bool extra = i >= known;
        const Device d = extra ? Device{"", "", "android-arm64", "Android 13 (API 33)", false} : devices[i];
        const QByteArray name = extra ? "Test phone " + QByteArray::number(i - known + 1) : QByteArray(d.name);
        const QByteArray id = extra ? "TESTPHONE" + QByteArray::number(i - known + 1) : QByteArray(d.id);
        if (json.size() > 1)
            json += ",";
        json += QStringLiteral(R"({"name":"%1","id":"%2","isSupported":true,"targetPlatform":"%3","emulator":%4,)"
                               R"("sdk":"%5","capabilities":{"hotReload":true,"hotRestart":true,"screenshot":false,)"
                               R"("fastStart":false,"flutterExit":true,"hardwareRendering":false,"startPaused":true}})")
                    .arg(QLatin1String(name), QLatin1String(id), QLatin1String(d.platform),
                         d.emulator ? QStringLiteral("true") : QStringLiteral("false"), QLatin1String(d.sdk))
                    .toUtf8();
    }
    return json + "]\n";
}

/// The fake tool lists `devices` devices from now on.
bool listDevices(const QDir &fakes, int devices)
{
    return writeFile(fakes.filePath(QStringLiteral("flutter/responses/devices --machine/stdout")), devicesJson(devices));
}

/// A home folder as a developer's after the first start: SDK folder chosen, one project added.
bool prepareHome(const QDir &home, const QDir &fakes, int devices)
{
    const QString project = home.filePath(QStringLiteral("src/demo_app"));
    if (!writeFile(project + QStringLiteral("/pubspec.yaml"), "name: demo_app\n")
        || !writeFile(project + QStringLiteral("/lib/main.dart"), "void main() {}\n"))
        return false;
    {
        Preferences preferences(home.filePath(QStringLiteral("config/Kestrival/Kestrival.conf")));
        preferences.setSdkPath(QStringLiteral(KESTRIVAL_FAKE_SDK));
    }
    LocalBookmarkService bookmarks;
    ProjectInfo info;
    info.id = QUuid::createUuid();
    info.path = project;
    info.pathBookmark = bookmarks.create(project).value_or(QByteArray());
    info.lastUsed = ProjectStore::currentTime();
    return !info.pathBookmark.isEmpty()
        && writeFile(home.filePath(QStringLiteral("data/Kestrival/projects.json")), ProjectStore::encode({info}))
        && listDevices(fakes, devices);
}

int deviceListings(const QDir &fakes)
{
    const QDir calls(fakes.filePath(QStringLiteral("flutter/calls")));
    int count = 0;
    for (const QString &call : calls.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile response(calls.filePath(call + QStringLiteral("/response")));
        if (response.open(QIODevice::ReadOnly) && response.readAll().trimmed() == "devices --machine")
            ++count;
    }
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    int rounds = 1;
    QList<int> deviceCounts;
    QStringList extraEnvironment;
    QString prepareIn;
    QString binary = QStringLiteral(KESTRIVAL_BINARY);
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--prepare") && i + 1 < argc) {
            prepareIn = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--kestrival") && i + 1 < argc) {
            binary = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--devices") && i + 1 < argc) {
            for (const QString &count : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(',')))
                deviceCounts << std::max(1, count.toInt());
        } else if (arg.contains(QLatin1Char('='))) {
            extraEnvironment << arg;
        } else {
            rounds = std::max(1, arg.toInt());
        }
    }
    if (deviceCounts.isEmpty())
        deviceCounts << 7;

    if (!prepareIn.isEmpty()) {
        const QDir base(prepareIn);
        const QDir home(base.absoluteFilePath(QStringLiteral("home")));
        const QDir fakes(base.absoluteFilePath(QStringLiteral("fakes")));
        if (!prepareHome(home, fakes, deviceCounts.constFirst())) {
            std::fprintf(stderr, "could not prepare %s\n", qPrintable(prepareIn));
            return 1;
        }
        for (const auto &[name, value] : {std::pair{"HOME", home.path()},
                                          {"XDG_CONFIG_HOME", home.filePath(QStringLiteral("config"))},
                                          {"XDG_DATA_HOME", home.filePath(QStringLiteral("data"))},
                                          {"XDG_CACHE_HOME", home.filePath(QStringLiteral("cache"))},
                                          {"KESTRIVAL_FAKE_DIR", fakes.path()},
                                          {"QT_QUICK_BACKEND", QStringLiteral("software")}})
            std::printf("export %s='%s'\n", name, qPrintable(value));
        std::printf("%s\n", qPrintable(binary));
        return 0;
    }

    QTemporaryDir scratch;
    const QDir home(scratch.filePath(QStringLiteral("home")));
    const QDir fakes(scratch.filePath(QStringLiteral("fakes")));
    if (!scratch.isValid() || !prepareHome(home, fakes, deviceCounts.constFirst())) {
        std::fprintf(stderr, "could not prepare the home folder\n");
        return 1;
    }

    kestrival::testing::PrivateDisplay display;
    if (!display.start("1920x1080x24"))
        return 1;
    bool managed = false;
    if (display.startWindowManager()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        managed = display.windowManager.running();
    }
    std::printf("display %s, %s, software renderer; %d s to settle, then %d s idle\n", display.display.c_str(),
                managed ? "managed by openbox" : "no window manager (openbox did not start)", settleSeconds,
                idleSeconds);

    QProcessEnvironment common = QProcessEnvironment::systemEnvironment();
    common.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.display));
    common.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    common.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    common.remove(QStringLiteral("WAYLAND_DISPLAY"));
    common.remove(QStringLiteral("QT_QUICK_CONTROLS_STYLE"));
    QProcessEnvironment kestrival = common;
    kestrival.insert(QStringLiteral("HOME"), home.path());
    kestrival.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    kestrival.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    kestrival.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    kestrival.insert(QStringLiteral("KESTRIVAL_FAKE_DIR"), fakes.path());
    for (const QString &assignment : std::as_const(extraEnvironment)) {
        const qsizetype at = assignment.indexOf(QLatin1Char('='));
        kestrival.insert(assignment.left(at), assignment.mid(at + 1));
    }
    std::printf("Kestrival: %s\n", qPrintable(binary));
    if (!extraEnvironment.isEmpty())
        std::printf("Kestrival's environment adds %s\n", qPrintable(extraEnvironment.join(QLatin1Char(' '))));

    std::vector<double> rssRatios;
    std::vector<double> anonRatios;
    std::vector<double> bareMb;
    std::vector<double> appMb;
    std::vector<qint64> appWakeUps;
    QList<std::vector<double>> growthMb(deviceCounts.size());
    Sample lastBare;
    Sample lastApp;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        QList<Sample> apps;
        for (int devices : std::as_const(deviceCounts)) {
            if (!listDevices(fakes, devices))
                return 1;
            const int listingsBefore = deviceListings(fakes);
            const Sample app = measure(binary, {}, kestrival, QStringLiteral("Kestrival"));
            if (!app.ok)
                return 1;
            print(QStringLiteral("Kestrival, %1").arg(devices), app);
            std::printf("  %-14s device listings served: %d\n", "", deviceListings(fakes) - listingsBefore);
            apps << app;
        }
        const Sample &app = apps.constFirst();
        if (app.windowSize.isEmpty()) {
            std::fprintf(stderr, "Kestrival's window was not found on the display\n");
            return 1;
        }
        const Sample bare = measure(QStringLiteral(BAREWINDOW_BINARY), {app.windowSize}, common, QStringLiteral("Bare window"));
        if (!bare.ok)
            return 1;
        print(QStringLiteral("bare window"), bare);
        const double rssRatio = double(app.rssKb) / double(bare.rssKb);
        const double anonRatio = double(app.anonKb) / double(bare.anonKb);
        std::printf("  ratio          VmRSS %.2fx  RssAnon %.2fx  (Kestrival with %d devices)\n", rssRatio, anonRatio,
                    deviceCounts.constFirst());
        for (qsizetype i = 1; i < apps.size(); ++i) {
            const double more = double(apps[i].rssKb - app.rssKb) / 1024;
            std::printf("  %d devices      VmRSS %+.1f MB over %d\n", deviceCounts[i], more, deviceCounts.constFirst());
            growthMb[i].push_back(more);
        }
        rssRatios.push_back(rssRatio);
        anonRatios.push_back(anonRatio);
        bareMb.push_back(double(bare.rssKb) / 1024);
        appMb.push_back(double(app.rssKb) / 1024);
        appWakeUps.push_back(app.wakeUps);
        lastBare = bare;
        lastApp = app;
    }
    printBreakdown(lastBare, lastApp);
    std::printf("over %d rounds:\n", rounds);
    std::printf("  VmRSS ratio     %s\n", qPrintable(spread(rssRatios, "%.2fx")));
    std::printf("  RssAnon ratio   %s\n", qPrintable(spread(anonRatios, "%.2fx")));
    std::printf("  Kestrival VmRSS %s MB; bare window %s MB\n", qPrintable(spread(appMb, "%.1f")),
                qPrintable(spread(bareMb, "%.1f")));
    std::printf("  Kestrival wake-ups in %d s: %s\n", idleSeconds,
                qPrintable(spread(std::vector<double>(appWakeUps.begin(), appWakeUps.end()), "%.0f")));
    for (qsizetype i = 1; i < deviceCounts.size(); ++i)
        std::printf("  %d devices over %d: %s MB\n", deviceCounts[i], deviceCounts.constFirst(),
                    qPrintable(spread(growthMb[i], "%+.1f")));
    return 0;
}
