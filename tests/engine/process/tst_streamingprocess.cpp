/*
 * Tests StreamingProcess, which starts a long-running command as the leader of its own session and
 * process group. Its standard output and error share one LineBuffer, and each line goes to a
 * callback on one worker thread. stop sends SIGTERM to the group, and after a kill delay, counted
 * on the context's scheduler or on a timer thread, kills what is left. send reaches standard input
 * only while the process runs. LineBuffer is also tested on its own, along with what children
 * inherit, the static capture and captureAll helpers, release while output is still pending, and
 * the sandbox path through a terminal launcher.
 */
#include "engine/core/realscheduler.h"
#include "engine/core/virtualscheduler.h"
#include "engine/process/linebuffer.h"
#include "engine/process/streamingprocess.h"
#include "fakes/faketools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

using namespace kestrival;
using namespace kestrival::testing;
using namespace std::chrono_literals;

namespace {

// Collects the lines of one process, with the threads they arrived on.
class Collector
{
public:
    // The returned callback appends each line under the mutex and records the id of the thread it
    // ran on. m_inside marks a call in progress while it does so.
    LineCallback callback()
    {
        return [this](const QString &line) {
            std::lock_guard lock(m_mutex);
            if (m_inside)
                m_overlapped = true;
            m_inside = true;
            m_lines << line;
            m_threads.insert(std::this_thread::get_id());
            m_inside = false;
        };
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    qsizetype count() const { return lines().size(); }
    // True only when every line came from one single thread, that thread is not the caller's, and
    // no overlap was flagged. With no lines delivered, the set is empty and the result is false.
    bool onOneWorkerThread() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads.size() == 1 && !m_threads.contains(std::this_thread::get_id()) && !m_overlapped;
    }

private:
    // Mutable, so the const readers can lock it too.
    mutable std::mutex m_mutex;
    QStringList m_lines;
    // Holds the distinct ids of the threads that delivered lines. A size of 1 means one worker
    // thread.
    QSet<std::thread::id> m_threads;
    bool m_inside = false;
    bool m_overlapped = false;
};

QStringList shell(const QString &script) { return {QStringLiteral("-c"), script}; }
const QString sh = QStringLiteral("/bin/sh");

// Gone: no such process, or a zombie waiting for whoever reaps it.
bool isGone(qint64 pid)
{
    // The state letter follows the ") " that closes the command name. The search runs from the
    // last ')' because the name itself may hold parentheses: "123 (sleep) S ..." yields "S".
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // No stat file means no such process at all.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    // A missing ')' also counts as gone. "Z" is a zombie, which has exited but has not been
    // reaped.
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// Lists the entries of /proc/<pid>/fd, sorted by number so that "10" comes after "2".
QStringList openDescriptors(const QString &pid)
{
    QStringList fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    std::sort(fds.begin(), fds.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return fds;
}

// Counts directory entries. It is used on this process's own descriptors and threads, to check
// that none are left behind.
int countEntries(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestStreamingProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts with the sandbox variable unset, so only the tests that set it take the
    // terminal path.
    void init() { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }

    // The lines column is what append delivers and atEnd is what finish delivers. A CR just before
    // an LF is dropped, even across reads, and an incomplete UTF-8 sequence waits for the next
    // read.
    void lineBufferAcrossChunks_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("atEnd");
        QTest::newRow("character split between reads")
            << QList<QByteArray>{"caf\xc3", "\xa9\n"} << QStringList{QStringLiteral("caf\u00e9")} << QStringList{};
        QTest::newRow("CR and LF in different reads")
            << QList<QByteArray>{"a\r", "\nb\n"} << QStringList{"a", "b"} << QStringList{};
        // The input "1\n2\r\n\n3" gives "1", "2" and "" at once. "3" has no line end yet, so it is
        // held until finish.
        QTest::newRow("many lines in one read, rest kept")
            << QList<QByteArray>{"1\n2\r\n\n3"} << QStringList{"1", "2", ""} << QStringList{"3"};
        QTest::newRow("line over three reads")
            << QList<QByteArray>{"ab", "cd", "ef\r\n"} << QStringList{"abcdef"} << QStringList{};
        // "y\r" is never followed by an LF, so finish delivers it with its CR.
        QTest::newRow("remainder keeps its CR and repairs a cut character")
            << QList<QByteArray>{"x\n", "y\r"} << QStringList{"x"} << QStringList{"y\r"};
        // A lead byte left over at the end is repaired to U+FFFD only by finish. During append it
        // was held back.
        QTest::newRow("cut character at the end") << QList<QByteArray>{"caf\xc3"} << QStringList{}
                                                  << QStringList{QStringLiteral("caf\ufffd")};
    }
    void lineBufferAcrossChunks()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, atEnd);
        LineBuffer buffer;
        QStringList got;
        auto deliver = [&](const QString &l) { got << l; };
        // Each chunk is passed with its length, so any bytes, NUL included, count. Complete lines
        // are delivered during the call.
        for (const QByteArray &c : chunks)
            buffer.append(c.constData(), c.size(), deliver);
        QCOMPARE(got, lines);
        got.clear();
        buffer.finish(deliver);
        QCOMPARE(got, atEnd);
        // finish leaves nothing behind for a later append.
        QVERIFY(buffer.isEmpty());
    }

    // The same splitting rules apply, but the input now comes from a real process, so the read
    // boundaries are whatever the pipe gives.
    void lineSplitting_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LF, CRLF and an unterminated end")
            << "printf 'one\\ntwo\\r\\nthree'" << QStringList{"one", "two", "three"};
        QTest::newRow("empty lines") << "printf '\\n\\r\\n'" << QStringList{"", ""};
        // Only the CR right before the LF is removed, so "a\r\r\n" becomes "a\r".
        QTest::newRow("two CRs keep one") << "printf 'a\\r\\r\\n'" << QStringList{"a\r"};
        QTest::newRow("lone trailing CR kept at the end") << "printf 'b\\r'" << QStringList{"b\r"};
        QTest::newRow("invalid UTF-8 repaired") << "printf 'x\\377y\\n'" << QStringList{QStringLiteral("x\ufffdy")};
        QTest::newRow("multi-byte character") << "printf 'caf\\303\\251\\n'" << QStringList{QStringLiteral("caf\u00e9")};
        QTest::newRow("character cut at the end") << "printf 'caf\\303'" << QStringList{QStringLiteral("caf\ufffd")};
        // 5000 bytes is more than one read, so the buffer has to join pieces into a single line.
        QTest::newRow("line longer than one read")
            << "head -c 5000 /dev/zero | tr '\\0' x; echo" << QStringList{QString(5000, QLatin1Char('x'))};
        // The exit ends both streams at once; what standard output still holds is read before either
        // end flushes the buffer.
        QTest::newRow("long unterminated end, one line")
            << "head -c 5000 /dev/zero | tr '\\0' y" << QStringList{QString(5000, QLatin1Char('y'))};
        // Both streams stay open until the test has the line, so no end of stream can flush "partial" alone.
        QTest::newRow("stdout and stderr share one buffer")
            << "printf partial; printf 'error\\n' >&2; exec sleep 60" << QStringList{"partialerror"};
    }
    void lineSplitting()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, lines);
        VirtualScheduler scheduler;
        Collector out;
        // {&scheduler} sets only the RunnerContext's scheduler. Any kill delay waits on it and
        // does not pass by itself.
        StreamingProcess p(sh, shell(script), std::nullopt, out.callback(), {&scheduler});
        p.start();
        QVERIFY(p.pid() > 0);
        QTRY_COMPARE(out.lines(), lines);
        p.stop();
        // After stop, a later line would mean the buffer flushed or delivered twice.
        QTest::qWait(50); // nothing more may follow
        QCOMPARE(out.lines(), lines);
        // Lines are delivered off the test's thread, always on the same single thread.
        QVERIFY(out.onOneWorkerThread());
    }

    void stopKillsTheGroupAfterTheDelay_data()
    {
        QTest::addColumn<bool>("virtualTime");
        QTest::newRow("scheduler") << true;
        QTest::newRow("timer thread, short delay") << false;
    }
    void stopKillsTheGroupAfterTheDelay()
    {
        QFETCH(bool, virtualTime);
        VirtualScheduler scheduler;
        RunnerContext context;
        // With a scheduler, the kill delay passes only when the scheduler is advanced. Without
        // one, a real timer waits for killDelay, here 300 ms.
        if (virtualTime)
            context.scheduler = &scheduler;
        else
            context.killDelay = 300ms;
        Collector out;
        // The shell ignores TERM, and an ignored signal stays ignored across fork and exec. So the
        // backgrounded sleep, whose pid is printed, ignores it too, and wait keeps the shell
        // alive.
        StreamingProcess p(sh, shell("trap '' TERM; sleep 1000 & echo $!; wait"), std::nullopt, out.callback(),
                           context);
        p.start();
        QTRY_COMPARE(out.count(), 1);
        const pid_t child = p.pid();
        const pid_t grandchild = out.lines().first().toInt();
        // The child leads its own session, and the grandchild is in the child's group, so one
        // signal to the group reaches both.
        QCOMPARE(getsid(child), child);
        QCOMPARE(getpgid(grandchild), child);

        p.stop();
        QTest::qWait(50);
        QVERIFY(!isGone(child) && !isGone(grandchild)); // both ignore SIGTERM
        if (virtualTime) {
            // At 2999 ms, just short of the 3 s delay, both still live. The final millisecond
            // reaches the delay and the group is killed.
            scheduler.advance(2999ms);
            QTest::qWait(50);
            QVERIFY(!isGone(child) && !isGone(grandchild));
            scheduler.advance(1ms);
        }
        // In the timer row, the 300 ms delay passes well inside the macro's default timeout.
        QTRY_VERIFY(isGone(child) && isGone(grandchild));
    }

    void noKillOnceTheChildWasReaped()
    {
        // The child ends at once and is reaped; its grandchild stays in the group, ignoring SIGTERM.
        VirtualScheduler scheduler;
        Collector out;
        StreamingProcess p(sh, shell("trap '' TERM; sleep 1000 >/dev/null 2>&1 & echo $!"), std::nullopt,
                           out.callback(), {&scheduler});
        p.start();
        QTRY_COMPARE(out.count(), 1);
        const pid_t grandchild = out.lines().first().toInt();
        // Once /proc/<pid> is missing, the child was reaped and not merely exited, since a zombie
        // keeps its entry.
        QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(p.pid())));
        p.stop();
        // Past the delay, so any pending kill would have fired. With the leader reaped, no signal
        // may go to the group it led, and the grandchild must survive.
        scheduler.advance(3s);
        QTest::qWait(100);
        // Survival is read first, and the grandchild is then killed either way, so a failing check
        // leaves no sleep behind.
        const bool survived = !isGone(grandchild);
        ::kill(grandchild, SIGKILL);
        QVERIFY(survived);
    }

    // Data sent before start and after stop goes nowhere. Only "r\n", sent while the process runs,
    // reaches standard input.
    void sendWritesOnlyWhileRunning()
    {
        FakeTools fakes;
        fakes.respond("flutter", "attach",
                      {.stdoutData = "ready\n", .keepRunning = true, .onInput = {{"r", "reloaded\n"}}});
        QTemporaryDir cwd;
        VirtualScheduler scheduler;
        Collector out;
        // The trailing empty argument must reach the tool as an argument of its own, not be
        // dropped.
        const QStringList args{"attach", "-d", "iPhone 15", ""};
        StreamingProcess p(FakeTools::path("flutter"), args, cwd.path(), out.callback(), {&scheduler});
        p.send("R\n"); // before start: nowhere to go
        p.start();
        QTRY_COMPARE(out.lines(), QStringList{"ready"});
        p.send("r\n");
        QTRY_COMPARE(out.lines(), (QStringList{"ready", "reloaded"}));
        const FakeCall call = fakes.calls("flutter").value(0);
        QCOMPARE(call.arguments, args);
        QCOMPARE(call.cwd, QDir(cwd.path()).canonicalPath());
        QCOMPARE(call.stdinData, QByteArray("r\n"));

        p.stop();
        // Sent after stop, so it must not show up in the recorded input.
        p.send("R\n");
        // Waits for the tool to end, so its input record is final before it is compared.
        QTRY_VERIFY(isGone(call.pid));
        QCOMPARE(fakes.calls("flutter").value(0).stdinData, QByteArray("r\n"));
    }

    void childrenStartClean()
    {
        // What the application holds open without close-on-exec (as inherited from whoever started
        // it), blocks or ignores, no child may inherit.
        const int stray = ::open("/dev/null", O_RDONLY);
        // Greater than 2 means it is not a standard stream. It is opened without O_CLOEXEC, so
        // only the runner's own cleanup can keep it from children.
        QVERIFY(stray > 2);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        // SIGUSR1 is blocked in this thread and SIGINT is ignored process-wide. A child that
        // inherited either would show a set bit in its status masks.
        pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
        ::signal(SIGINT, SIG_IGN);

        VirtualScheduler scheduler;
        Collector out;
        StreamingProcess session(QStringLiteral("/bin/sleep"), {"1000"}, std::nullopt, out.callback(), {&scheduler});
        session.start();
        QVERIFY(session.pid() > 0);
        // Once the program has settled (its start-up may open and close files of its own).
        QTRY_COMPARE(openDescriptors(QString::number(session.pid())), (QStringList{"0", "1", "2"}));

        // A short command started while the session's pipes are open inherits none of them.
        const CaptureResult listing =
            QCoro::waitFor(StreamingProcess::capture(QStringLiteral("/bin/ls"), {"/proc/self/fd"}));
        // The capture child greps its own status for the SigBlk and SigIgn lines, as it inherited
        // them.
        const CaptureResult status =
            QCoro::waitFor(StreamingProcess::capture(QStringLiteral("/bin/grep"), {"-E", "^Sig(Blk|Ign)", "/proc/self/status"}));
        // The session is stopped and the changes undone before the checks, so a failing check
        // cannot leak them into later tests.
        session.stop();
        pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
        ::signal(SIGINT, SIG_DFL);
        ::close(stray);

        QCOMPARE(listing.status, 0);
        // 0 to 2 are the standard streams, and 3 is the directory ls opens to read /proc/self/fd.
        // Neither the stray descriptor nor a session pipe may show up.
        QCOMPARE(listing.output.split('\n', Qt::SkipEmptyParts), (QStringList{"0", "1", "2", "3"}));
        // Signals 1-31 (the C library keeps its own real-time ones, 32 and 33, for itself).
        const QStringList masks = status.output.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(masks.size(), 2);
        // The value after the tab is a hexadecimal mask whose bit n stands for signal n+1.
        // 0x7fffffff covers bits 0 to 30, that is, signals 1 to 31.
        for (const QString &line : masks)
            QVERIFY2((line.section('\t', 1).toULongLong(nullptr, 16) & 0x7fffffffULL) == 0, qPrintable(line));
    }

    void closedStandardInputOfTheApplication()
    {
        // With our own descriptor 0 closed, the child's input pipe is created at 0; it must still
        // reach the child as its standard input.
        FakeTools fakes;
        fakes.respond("flutter", "default", {.stdoutData = "ready\n", .keepRunning = true});
        // The saved copy goes to 10 or above with close-on-exec, so it takes neither slot 0 nor a
        // child's standard streams.
        const int saved = ::fcntl(0, F_DUPFD_CLOEXEC, 10);
        QVERIFY(saved >= 0);
        ::close(0);
        VirtualScheduler scheduler;
        Collector out;
        {
            StreamingProcess p(FakeTools::path("flutter"), {"run"}, std::nullopt, out.callback(), {&scheduler});
            // Started while descriptor 0 is closed. The application's own standard input is
            // restored only after the pipes exist.
            p.start();
            ::dup2(saved, 0);
            ::close(saved);
            QTRY_COMPARE(out.lines(), QStringList{"ready"});
            p.send("r\n");
            QTRY_COMPARE(fakes.calls("flutter").value(0).stdinData, QByteArray("r\n"));
        }
    }

    // The same rows as for ShortCommandRunner, now run through the static
    // StreamingProcess::capture.
    void capture_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errorOutput"); // "*" for any non-empty message
        QTest::addColumn<int>("status");
        QTest::newRow("output, error and status")
            << sh << shell("echo out; echo err >&2; exit 3") << "" << "out\n" << "err\n" << 3;
        QTest::newRow("working directory") << sh << shell("pwd") << "/" << "/\n" << "" << 0;
        QTest::newRow("invalid UTF-8 repaired")
            << sh << shell("printf 'x\\377'; printf '\\303' >&2") << "" << QStringLiteral("x\ufffd")
            << QStringLiteral("\ufffd") << 0;
        QTest::newRow("killed by a signal") << sh << shell("kill -9 $$") << "" << "" << "" << 9;
        QTest::newRow("missing program") << "/nonexistent/program" << QStringList{} << "" << "" << "*" << -1;
        QTest::newRow("missing working directory") << "/bin/true" << QStringList{} << "/nonexistent" << ""
                                                   << "*" << -1;
        QTest::newRow("NUL in an argument") << "/bin/echo" << QStringList{QString("a") + QChar(0) + "b"} << ""
                                            << "" << "*" << -1;
        QTest::newRow("NUL in the program path")
            << QString("/bin/echo") + QChar(0) + "x" << QStringList{} << "" << "" << "*" << -1;
    }
    void capture()
    {
        QFETCH(QString, executable);
        QFETCH(QStringList, arguments);
        QFETCH(QString, cwd);
        QFETCH(QString, output);
        QFETCH(QString, errorOutput);
        QFETCH(int, status);
        const std::optional<QString> dir = cwd.isEmpty() ? std::nullopt : std::optional(cwd);
        // With no context given, the command runs directly and no terminal is involved.
        const CaptureResult r = QCoro::waitFor(StreamingProcess::capture(executable, arguments, dir));
        QCOMPARE(r.output, output);
        if (errorOutput == QLatin1String("*"))
            QVERIFY2(!r.errorOutput.isEmpty(), "a launch failure carries its message");
        else
            QCOMPARE(r.errorOutput, errorOutput);
        QCOMPARE(r.status, status);
    }

    void captureDrainsBothPipesAtOnce()
    {
        // 1 MiB to standard error first: reading standard output alone to its end would block for ever.
        const CaptureResult r = QCoro::waitFor(StreamingProcess::capture(
            sh, shell("head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 1048576 /dev/zero | tr '\\0' o")));
        // Both 1 MiB streams must arrive whole, as with ShortCommandRunner. Neither pipe may stall
        // the other.
        QCOMPARE(r.status, 0);
        QCOMPARE(r.errorOutput.size(), 1048576);
        QCOMPARE(r.output.size(), 1048576);
        QVERIFY(r.output.startsWith('o') && r.output.endsWith('o') && r.errorOutput.endsWith('e'));
    }

    void captureAllRunsEveryCommandAtOnce()
    {
        // Two cores, four commands: each waits until all four have started, so a pool that runs two at
        // a time would see the first ones give up with a count below four.
        cpu_set_t saved;
        QCOMPARE(sched_getaffinity(0, sizeof saved, &saved), 0);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        }
        QCOMPARE(sched_setaffinity(0, sizeof two, &two), 0);

        QTemporaryDir marks;
        const QString barrier = QStringLiteral(
            "touch \"$0/$1\"; i=0; while [ $(ls \"$0\" | wc -l) -lt 4 ] && [ $i -lt 200 ]; do sleep 0.02; "
            "i=$((i+1)); done; [ \"$1\" = b ] && sleep 0.2; echo \"$1 $(ls \"$0\" | wc -l)\"");
        QList<CommandSpec> commands;
        for (const char *name : {"a", "b", "c", "d"})
            commands << CommandSpec{sh, {"-c", barrier, marks.path(), name}, std::nullopt};
        commands << CommandSpec{"/nonexistent/program", {}, std::nullopt};
        // The same barrier as before: all four commands must be running together, under two CPUs,
        // for each to count four marks.
        const QList<CaptureResult> results = QCoro::waitFor(StreamingProcess::captureAll(commands));
        sched_setaffinity(0, sizeof saved, &saved);

        QCOMPARE(results.size(), 5);
        QCOMPARE(results[0].output, QStringLiteral("a 4\n"));
        QCOMPARE(results[1].output, QStringLiteral("b 4\n")); // the slowest, still in its place
        QCOMPARE(results[2].output, QStringLiteral("c 4\n"));
        QCOMPARE(results[3].output, QStringLiteral("d 4\n"));
        QCOMPARE(results[4].status, -1);
        QVERIFY(!results[4].errorOutput.isEmpty());

        // An empty batch returns an empty list without starting anything.
        QVERIFY(QCoro::waitFor(StreamingProcess::captureAll({})).isEmpty());
    }

    void fakeToolsRecordConcurrentCalls()
    {
        FakeTools fakes;
        fakes.respond("flutter", FakeTools::argsKey({"devices", "--machine"}), {.stdoutData = "[]\n"});
        fakes.respond("flutter", "emulators", {.stdoutData = "none\n", .stderrData = "warn\n", .exitStatus = 2});
        fakes.respond("xcrun", "default", {.stdoutData = "{}\n"});
        QTemporaryDir cwd;
        const QList<CaptureResult> results = QCoro::waitFor(StreamingProcess::captureAll({
            {FakeTools::path("flutter"), {"devices", "--machine"}, cwd.path()},
            {FakeTools::path("xcrun"), {"simctl", "list", "devices", "available", "--json"}, std::nullopt},
            {FakeTools::path("flutter"), {"emulators"}, std::nullopt},
        }));
        // Results are in input order, whatever order the fakes finished in.
        QCOMPARE(results, (QList<CaptureResult>{{"[]\n", "", 0}, {"{}\n", "", 0}, {"none\n", "warn\n", 2}}));

        QList<FakeCall> calls = fakes.calls("flutter");
        QCOMPARE(calls.size(), 2);
        // The two flutter calls may be recorded in either order. Sorting by argument count puts
        // devices --machine first.
        std::sort(calls.begin(), calls.end(), [](auto &a, auto &b) { return a.arguments.size() > b.arguments.size(); });
        QCOMPARE(calls[0].arguments, (QStringList{"devices", "--machine"}));
        QCOMPARE(calls[0].cwd, QDir(cwd.path()).canonicalPath());
        QCOMPARE(calls[0].response, QStringLiteral("devices --machine"));
        QCOMPARE(calls[1].response, QStringLiteral("emulators"));
        QCOMPARE(fakes.calls("xcrun").value(0).response, QStringLiteral("default"));
    }

    // After the StreamingProcess is destroyed, the child's output must still be read, so it can
    // write to the end. Yet no further line may reach the callback, and the descriptors and
    // threads it used must be released.
    void releasedInstanceDrainsWithoutCalling()
    {
        QTemporaryDir dir;
        const QString done = dir.filePath("done");
        // Baselines taken before the process exists. The final counts must return to these.
        const int descriptorsBefore = countEntries("/proc/self/fd");
        const int threadsBefore = countEntries("/proc/self/task");
        VirtualScheduler scheduler;
        Collector out;
        qsizetype deliveredAtRelease = 0;
        {
            // Ignores the SIGTERM of the release; once its input closes, writes far more than a pipe holds.
            StreamingProcess p(sh,
                               shell("trap '' TERM; echo first; read x; head -c 400000 /dev/zero | tr '\\0' x; "
                                     "echo; touch \"$0\"") << done,
                               std::nullopt, out.callback(), {&scheduler});
            p.start();
            QTRY_COMPARE(out.count(), 1);
            // Released here: stop() runs; the kill check waits on the scheduler, which never advances.
        }
        // Taken at once, before any draining that follows the release.
        deliveredAtRelease = out.count();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(done), 10000); // it was read to the end, or it would block
        // Descriptors and threads return to their baseline once the drain has finished.
        QTRY_COMPARE(countEntries("/proc/self/fd"), descriptorsBefore);
        QTRY_COMPARE(countEntries("/proc/self/task"), threadsBefore);
        // Nothing drained after the release was delivered. The one line is "first".
        QCOMPARE(out.count(), deliveredAtRelease);
        QCOMPARE(deliveredAtRelease, 1);
    }

    // Stop and send before start do nothing, and a failed launch leaves pid 0. Start launches at
    // most once, even after stop, so the fake records one call.
    void startRules()
    {
        FakeTools fakes;
        fakes.respond("flutter", "default", {.keepRunning = true});
        VirtualScheduler scheduler;
        Collector out;

        StreamingProcess never(FakeTools::path("flutter"), {"run"}, std::nullopt, out.callback(), {&scheduler});
        never.stop();
        never.send("r\n");
        QCOMPARE(never.pid(), 0);

        // A missing program fails to start. Send and stop on it must then do nothing.
        StreamingProcess missing("/nonexistent/flutter", {"run"}, std::nullopt, out.callback(), {&scheduler});
        missing.start();
        QCOMPARE(missing.pid(), 0);
        missing.send("r\n");
        missing.stop();

        // A NUL in an argument fails before launch, as in capture, so pid stays 0.
        StreamingProcess nul(FakeTools::path("flutter"), {QString("a") + QChar(0)}, std::nullopt, out.callback(),
                             {&scheduler});
        nul.start();
        QCOMPARE(nul.pid(), 0);

        StreamingProcess once(FakeTools::path("flutter"), {"run"}, std::nullopt, out.callback(), {&scheduler});
        once.start();
        const pid_t first = once.pid();
        QVERIFY(first > 0);
        // A second start keeps the first process: same pid, and the fake still records one call.
        once.start();
        QCOMPARE(once.pid(), first);
        QTRY_COMPARE(fakes.calls("flutter").size(), 1);
        once.stop();
        // Start after stop does not relaunch either.
        once.start();
        QCOMPARE(once.pid(), first);
        // Past the kill delay, so a child slowed down by a busy machine is gone for certain.
        scheduler.advance(std::chrono::seconds(3));
        QTRY_VERIFY_WITH_TIMEOUT(isGone(first), 15000);
        QCOMPARE(fakes.calls("flutter").size(), 1);
        // The fake prints nothing, so the callback never ran.
        QCOMPARE(out.count(), 0);
    }

    void sandboxedRunsGoThroughTheTerminal()
    {
        FakeTools fakes;
        fakes.respond("terminal", "default", {.noRun = true});
        QTemporaryDir appData;
        RealScheduler scheduler;
        RunnerContext context{&scheduler};
        context.paths.appDataDir = appData.path();
        context.paths.terminalLauncher = {FakeTools::path("terminal"), "-e"};
        // Any value, even empty, marks the run as sandboxed, as the rows of sandboxTest show.
        qputenv("APP_SANDBOX_CONTAINER_ID", "");

        Collector out;
        StreamingProcess p(FakeTools::path("flutter"), {"attach"}, std::nullopt, out.callback(), context);
        p.start();
        // -1 means started through the terminal, with no process of its own. A failed launch gives
        // 0 instead.
        QCOMPARE(p.pid(), -1);
        QVERIFY(p.terminalMode());
        QTRY_COMPARE(fakes.calls("terminal").size(), 1);
        // The script path is the launcher's last argument, written under appDataDir in a session
        // folder.
        const QString script = fakes.calls("terminal").first().arguments.last();
        QVERIFY2(script.startsWith(appData.path() + "/session-") && script.endsWith("/run.command"), qPrintable(script));
        p.start(); // once only
        QCOMPARE(fakes.calls("terminal").size(), 1);
        p.stop();

        // A short command's script runs in the shell that stands in for the terminal.
        context.paths.terminalLauncher = {QStringLiteral("/bin/zsh")};
        // With the terminal launcher set to zsh, the script runs there. Output, error and status
        // must still come back as from a direct run.
        const CaptureResult r = QCoro::waitFor(StreamingProcess::capture(sh, shell("echo out; exit 4"), {}, context));
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
        QCOMPARE(r, (CaptureResult{"out\n", "", 4}));
        // flutter itself never ran: its start went only through the terminal launcher.
        QVERIFY(fakes.calls("flutter").isEmpty());
    }

    // Only whether the variable is present decides. An empty value counts as set.
    void sandboxTest_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("set");
        QTest::addColumn<bool>("sandboxed");
        QTest::newRow("absent") << QByteArray() << false << false;
        QTest::newRow("empty") << QByteArray("") << true << true;
        QTest::newRow("a container") << QByteArray("com.example") << true << true;
    }
    void sandboxTest()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, set);
        QFETCH(bool, sandboxed);
        if (set)
            qputenv("APP_SANDBOX_CONTAINER_ID", value);
        QCOMPARE(StreamingProcess::isSandboxed(), sandboxed);
        // Unset again, so the next row and the next test start outside the sandbox.
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
    }
};

// The tests need no GUI application. The core event loop drives the timers, the readers and
// waitFor.
QTEST_GUILESS_MAIN(TestStreamingProcess)
#include "tst_streamingprocess.moc"
