// Idle cost of Kestrival beside the smallest Qt Quick Controls window of the same size:
//   build/bench/bench_idlememory [rounds, default 1] [NAME=VALUE ...]
// Needs no X server of its own: it starts Xvfb (1920x1080x24) on a free display and openbox on it
// (without a window manager when openbox cannot start, said in the output), and runs, one after
// the other on that display with the software renderer,
//   1. build/bench/bench_barewindow: a 770x900 window with one text and one button,
//   2. build/kestrival: the real executable, on a throwaway home folder whose settings name
//      tests/fakes as the SDK folder and whose project list holds one project; the fake `flutter`
//      lists seven devices, so the control panel shows devices and a project.
// Each is left 8 s to settle, then watched over 10 s of idling; printed for both: resident memory
// (VmRSS) and its anonymous and file-backed parts at the end of the idle window, the thread count,
// and the wake-ups during the window (voluntary context switches of all threads). Then the ratio
// Kestrival / bare window. NAME=VALUE arguments go into Kestrival's environment only (to try
// MALLOC_ARENA_MAX=2, say). With several rounds the ratios' spread follows.
//   build/bench/bench_idlememory --prepare DIR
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
    bool ok = false;
};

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
Sample measure(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {});
    Sample sample;
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(program));
        return sample;
    }
    const qint64 pid = process.processId();
    const QString id = QString::number(pid);
    const QString status = QStringLiteral("/proc/") + id + QStringLiteral("/status");
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
    const qint64 before = bench::voluntarySwitches(id);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const qint64 after = bench::voluntarySwitches(id);
    if (alive(pid)) {
        sample.rssKb = bench::procStatusValue(status, "VmRSS:");
        sample.anonKb = bench::procStatusValue(status, "RssAnon:");
        sample.fileKb = bench::procStatusValue(status, "RssFile:");
        sample.threads = bench::procStatusValue(status, "Threads:");
        sample.wakeUps = after - before;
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

void print(const char *name, const Sample &s)
{
    std::printf("  %-12s VmRSS %6.1f MB  RssAnon %5.1f MB  RssFile %5.1f MB  threads %2lld  wake-ups %lld in %d s\n",
                name, double(s.rssKb) / 1024, double(s.anonKb) / 1024, double(s.fileKb) / 1024, s.threads, s.wakeUps,
                idleSeconds);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

/// Seven devices of the kinds a developer sees on this platform and beside it.
QByteArray sevenDevices()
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
    QByteArray json = "[";
    for (const Device &d : devices) {
        if (json.size() > 1)
            json += ",";
        json += QStringLiteral(R"({"name":"%1","id":"%2","isSupported":true,"targetPlatform":"%3","emulator":%4,)"
                               R"("sdk":"%5","capabilities":{"hotReload":true,"hotRestart":true,"screenshot":false,)"
                               R"("fastStart":false,"flutterExit":true,"hardwareRendering":false,"startPaused":true}})")
                    .arg(QLatin1String(d.name), QLatin1String(d.id), QLatin1String(d.platform),
                         d.emulator ? QStringLiteral("true") : QStringLiteral("false"), QLatin1String(d.sdk))
                    .toUtf8();
    }
    return json + "]\n";
}

/// A home folder as a developer's after the first start: SDK folder chosen, one project added.
bool prepareHome(const QDir &home, const QDir &fakes)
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
        && writeFile(fakes.filePath(QStringLiteral("flutter/responses/devices --machine/stdout")), sevenDevices());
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
    if (argc == 3 && std::string(argv[1]) == "--prepare") {
        const QDir base(QString::fromLocal8Bit(argv[2]));
        const QDir home(base.absoluteFilePath(QStringLiteral("home")));
        const QDir fakes(base.absoluteFilePath(QStringLiteral("fakes")));
        if (!prepareHome(home, fakes)) {
            std::fprintf(stderr, "could not prepare %s\n", argv[2]);
            return 1;
        }
        for (const auto &[name, value] : {std::pair{"HOME", home.path()},
                                          {"XDG_CONFIG_HOME", home.filePath(QStringLiteral("config"))},
                                          {"XDG_DATA_HOME", home.filePath(QStringLiteral("data"))},
                                          {"XDG_CACHE_HOME", home.filePath(QStringLiteral("cache"))},
                                          {"KESTRIVAL_FAKE_DIR", fakes.path()},
                                          {"QT_QUICK_BACKEND", QStringLiteral("software")}})
            std::printf("export %s='%s'\n", name, qPrintable(value));
        std::printf("%s\n", KESTRIVAL_BINARY);
        return 0;
    }
    int rounds = 1;
    QStringList extraEnvironment;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.contains(QLatin1Char('=')))
            extraEnvironment << arg;
        else
            rounds = std::max(1, arg.toInt());
    }

    QTemporaryDir scratch;
    const QDir home(scratch.filePath(QStringLiteral("home")));
    const QDir fakes(scratch.filePath(QStringLiteral("fakes")));
    if (!scratch.isValid() || !prepareHome(home, fakes)) {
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
    if (!extraEnvironment.isEmpty())
        std::printf("Kestrival's environment adds %s\n", qPrintable(extraEnvironment.join(QLatin1Char(' '))));

    std::vector<double> rssRatios;
    std::vector<double> anonRatios;
    for (int round = 1; round <= rounds; ++round) {
        const Sample bare = measure(QStringLiteral(BAREWINDOW_BINARY), common);
        const int listingsBefore = deviceListings(fakes);
        const Sample app = measure(QStringLiteral(KESTRIVAL_BINARY), kestrival);
        if (!bare.ok || !app.ok)
            return 1;
        std::printf("round %d\n", round);
        print("bare window", bare);
        print("Kestrival", app);
        const double rssRatio = double(app.rssKb) / double(bare.rssKb);
        const double anonRatio = double(app.anonKb) / double(bare.anonKb);
        std::printf("  ratio        VmRSS %.2fx  RssAnon %.2fx  (device listings served to Kestrival: %d)\n", rssRatio,
                    anonRatio, deviceListings(fakes) - listingsBefore);
        rssRatios.push_back(rssRatio);
        anonRatios.push_back(anonRatio);
    }
    if (rounds > 1) {
        std::sort(rssRatios.begin(), rssRatios.end());
        std::sort(anonRatios.begin(), anonRatios.end());
        std::printf("VmRSS ratio over %d rounds: min %.2fx, median %.2fx, max %.2fx\n", rounds, rssRatios.front(),
                    rssRatios[rssRatios.size() / 2], rssRatios.back());
        std::printf("RssAnon ratio over %d rounds: min %.2fx, median %.2fx, max %.2fx\n", rounds, anonRatios.front(),
                    anonRatios[anonRatios.size() / 2], anonRatios.back());
    }
    return 0;
}
