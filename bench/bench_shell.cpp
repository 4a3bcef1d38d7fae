// Start-up and idle cost of the application shell, on the running X server:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_shell [idle seconds, default 10]
// Builds the application as main() does (its composition: real scheduler, process manager, the QML
// module) on a throwaway home folder with a configured SDK folder that holds no Flutter tool (the
// boot's scan ends at once with "Flutter SDK not found"), and reports
//   - the time from process start (and from main()) to the splash's first frame on screen,
//   - the resident memory once the control panel shows and has settled,
//   - the process's wake-ups per second while the panel sits idle: voluntary context switches of
//     all its threads (each wake-up from a wait ends in one).
// Not a test: figures depend on the machine.

#include "shell/app/composition.h"

#include "procstatus.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {
double bootClockSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Field 22 of /proc/self/stat: start time after boot, in clock ticks.
double processStartSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK)) : 0;
}

// Runs the event loop, sleeping between events, for `ms`; its own end is one wake-up.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char *argv[])
{
    const double mainEntered = bootClockSeconds();
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());

    QGuiApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Kestrival"));
    application.setApplicationName(QStringLiteral("Kestrival"));
    const int idleSeconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    kestrival::Composition composition;
    composition.preferences().setSdkPath(home.path() + QStringLiteral("/flutter"));
    double firstFrame = 0;
    QObject::connect(&composition.engine(), &QQmlApplicationEngine::objectCreated, &application, [&](QObject *object) {
        if (auto *window = qobject_cast<QQuickWindow *>(object)) {
            QObject::connect(window, &QQuickWindow::frameSwapped, &application, [&] {
                if (firstFrame == 0)
                    firstFrame = bootClockSeconds();
            });
        }
    });
    if (!composition.load())
        return 1;
    kestrival::KestrivalApp &app = composition.app();

    QElapsedTimer wait;
    wait.start();
    while ((firstFrame == 0 || !app.boot()->booted()) && wait.elapsed() < 10000)
        runFor(20);
    if (firstFrame == 0 || !app.boot()->booted()) {
        std::fprintf(stderr, "no frame or no hand-over within 10 s\n");
        return 1;
    }
    runFor(2000); // the cross-fade and the first layouts of the panel

    const qint64 rssKb = kestrival::bench::procStatusValue(QStringLiteral("/proc/self/status"), "VmRSS:");
    const qint64 before = kestrival::bench::voluntarySwitches();
    runFor(idleSeconds * 1000);
    const qint64 after = kestrival::bench::voluntarySwitches();

    std::printf("first splash frame: %.0f ms after process start, %.0f ms after main()\n",
                (firstFrame - processStartSeconds()) * 1000, (firstFrame - mainEntered) * 1000);
    std::printf("idle RSS with the panel shown: %.1f MB\n", double(rssKb) / 1024);
    std::printf("idle wake-ups: %.2f per second over %d s\n", double(after - before) / idleSeconds, idleSeconds);
    return 0;
}
