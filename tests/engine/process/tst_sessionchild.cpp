#include "engine/core/realscheduler.h"
#include "engine/core/virtualscheduler.h"
#include "engine/process/childgroup.h"
#include "engine/process/childspawn.h"
#include "engine/process/linebuffer.h"
#include "engine/process/sessionchild.h"
#include "engine/process/shortcommandrunner.h"
#include "engine/process/terminalcommandrunner.h"
#include "engine/process/terminalprocess.h"
#include "support/processprobes.h"
#include "fakes/faketools.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kestrival;
using namespace kestrival::testing;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(kestrival::ProcessExit)

namespace kestrival {
inline char *toString(const ProcessExit &e)
{
    return qstrdup(QStringLiteral("status %1, signal %2").arg(e.status).arg(e.signal).toUtf8().constData());
}
} // namespace kestrival

namespace {

// Collects the lines of one process, with the threads they arrived on.
class Collector
{
public:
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
    ExitCallback exitCallback()
    {
        return [this](const ProcessExit &exit) {
            std::lock_guard lock(m_mutex);
            if (m_inside)
                m_overlapped = true;
            m_exits << exit;
            m_linesAtExit = m_lines.size();
            m_threads.insert(std::this_thread::get_id());
        };
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    /// Every end reported so far.
    QList<ProcessExit> exits() const
    {
        std::lock_guard lock(m_mutex);
        return m_exits;
    }
    /// How many lines had arrived when the (first) end was reported.
    qsizetype linesAtExit() const
    {
        std::lock_guard lock(m_mutex);
        return m_linesAtExit;
    }
    qsizetype count() const { return lines().size(); }
    bool onOneWorkerThread() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads.size() == 1 && !m_threads.contains(std::this_thread::get_id()) && !m_overlapped;
    }
    /// Never on the caller's thread, never two calls at once.
    bool offTheCallersThreadOneAtATime() const
    {
        std::lock_guard lock(m_mutex);
        return !m_threads.contains(std::this_thread::get_id()) && !m_overlapped;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
    QList<ProcessExit> m_exits;
    qsizetype m_linesAtExit = -1;
    QSet<std::thread::id> m_threads;
    bool m_inside = false;
    bool m_overlapped = false;
};

QStringList shell(const QString &script) { return {QStringLiteral("-c"), script}; }
const QString sh = QStringLiteral("/bin/sh");

QStringList openDescriptors(const QString &pid)
{
    QStringList fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    std::sort(fds.begin(), fds.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return fds;
}

// The ids of this process's threads now.
QSet<QString> threadIds()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// What this process holds now: its threads by id, its descriptors by number and what each names
// ("pipe:[4711]"), so a number reused for something new does not pass for the old one.
QSet<QString> heldNow()
{
    QSet<QString> held;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        held << QStringLiteral("task ") + task;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        if (fd.toInt() > 2) // the standard ones are the test's own, swapped by the tests of a closed input
            held << QStringLiteral("fd %1 %2").arg(fd, QFile::symLinkTarget(fds.filePath(fd)));
    return held;
}

// What a test made and still holds: earlier tests' threads may end meanwhile and close what they
// held, so the counts alone may fall below where they started.
QStringList heldSince(const QSet<QString> &before)
{
    QStringList added;
    for (const QString &entry : heldNow())
        if (!before.contains(entry) && !entry.endsWith(QLatin1String("/fd"))) // not the listing's own
            added << entry;
    added.sort();
    return added;
}

// The highest resident memory of this process so far, in KiB.
qint64 peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The kernel's argument block of clone3, as far as a chosen process id needs it.
struct CloneArgs
{
    std::uint64_t flags = 0, pidfd = 0, childTid = 0, parentTid = 0, exitSignal = SIGCHLD, stack = 0, stackSize = 0,
                  tls = 0, setTid = 0, setTidSize = 0;
};

// Starts `sleep 1000` with the process id `pid`, leading a session and group of its own and blocking
// SIGTERM (so a SIGTERM sent to it stays pending, where it can be seen). Returns its id or -errno.
pid_t spawnWithId(pid_t pid)
{
    pid_t wanted[1] = {pid};
    CloneArgs args;
    args.setTid = std::uint64_t(reinterpret_cast<std::uintptr_t>(wanted));
    args.setTidSize = 1;
    static char program[] = "/bin/sleep";
    static char seconds[] = "1000";
    char *argv[] = {program, seconds, nullptr};
    char *envp[] = {nullptr};
    std::uint64_t term = std::uint64_t(1) << (SIGTERM - 1);
    const long result = ::syscall(SYS_clone3, &args, sizeof args);
    if (result == 0) {
        // The child of a threaded process: system calls only.
        ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &term, nullptr, sizeof term);
        ::syscall(SYS_setsid);
        ::syscall(SYS_execve, program, argv, envp);
        ::syscall(SYS_exit, 127);
    }
    return result < 0 ? -errno : pid_t(result);
}

// A SIGTERM sent to the process is waiting for it.
bool termPending(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:")) {
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGTERM - 1)))
                return true;
        }
    }
    return false;
}

QList<QByteArray> inChunks(const QByteArray &bytes, qsizetype size)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        chunks << bytes.mid(at, size);
    return chunks;
}

} // namespace

class TestSessionChild : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void lineBufferAcrossChunks_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("atEnd");
        QTest::newRow("character split between reads")
            << QList<QByteArray>{"caf\xc3", "\xa9\n"} << QStringList{QStringLiteral("caf\u00e9")} << QStringList{};
        QTest::newRow("CR and LF in different reads")
            << QList<QByteArray>{"a\r", "\nb\n"} << QStringList{"a", "b"} << QStringList{};
        QTest::newRow("many lines in one read, rest kept")
            << QList<QByteArray>{"1\n2\r\n\n3"} << QStringList{"1", "2", ""} << QStringList{"3"};
        QTest::newRow("line over three reads")
            << QList<QByteArray>{"ab", "cd", "ef\r\n"} << QStringList{"abcdef"} << QStringList{};
        QTest::newRow("remainder keeps its CR and repairs a cut character")
            << QList<QByteArray>{"x\n", "y\r"} << QStringList{"x"} << QStringList{"y\r"};
        QTest::newRow("cut character at the end") << QList<QByteArray>{"caf\xc3"} << QStringList{}
                                                  << QStringList{QStringLiteral("caf\ufffd")};
        // NUL bytes are shown as the replacement character, wherever the line is delivered from.
        QTest::newRow("NUL inside a line") << QList<QByteArray>{QByteArray("a\0b\0\r\n", 6)}
                                           << QStringList{QStringLiteral("a\ufffdb\ufffd")} << QStringList{};
        QTest::newRow("NUL in the remainder at the end")
            << QList<QByteArray>{QByteArray("x\n\0", 3)} << QStringList{"x"} << QStringList{QStringLiteral("\ufffd")};

        // A line longer than the bound arrives in pieces of the bound, however its bytes come in.
        const qsizetype max = LineBuffer::maxLineBytes;
        const QByteArray longLine = QByteArray(2 * max, 'a') + QByteArray(100, 'b') + "\r\n";
        const QStringList longPieces{QString(max, 'a'), QString(max, 'a'), QString(100, 'b')};
        QTest::newRow("long line in one read") << QList<QByteArray>{longLine} << longPieces << QStringList{};
        QTest::newRow("long line in 4 KiB reads") << inChunks(longLine, 4096) << longPieces << QStringList{};
        QTest::newRow("long line after a short one, one read")
            << QList<QByteArray>{"x\n" + longLine} << QStringList{"x"} + longPieces << QStringList{};
        QTest::newRow("exactly the bound is one line")
            << QList<QByteArray>{QByteArray(max, 'c') + "\n"} << QStringList{QString(max, 'c')} << QStringList{};
        QTest::newRow("no line feed: pieces now, the rest at the end")
            << inChunks(QByteArray(max + 10, 'd'), 1000) << QStringList{QString(max, 'd')}
            << QStringList{QString(10, 'd')};
        // A two-byte character across the limit goes whole into the next piece, from a chunk or the buffer.
        const QByteArray straddling = QByteArray(max - 1, 'e') + "\xc3\xa9" + "f\n";
        const QStringList straddled{QString(max - 1, 'e'), QStringLiteral("\u00e9f")};
        QTest::newRow("character across the limit, one read") << QList<QByteArray>{straddling} << straddled
                                                              << QStringList{};
        QTest::newRow("character across the limit, 4 KiB reads") << inChunks(straddling, 4096) << straddled
                                                                 << QStringList{};
        // NULs with no line feed at all: bounded pieces now, the rest at the end, none holding a NUL.
        const QString nulPiece(max, QChar::ReplacementCharacter);
        QTest::newRow("NULs without a line feed, one read")
            << QList<QByteArray>{QByteArray(2 * max + 3, '\0')} << QStringList{nulPiece, nulPiece}
            << QStringList{QString(3, QChar::ReplacementCharacter)};
        QTest::newRow("NULs without a line feed, 4 KiB reads")
            << inChunks(QByteArray(2 * max + 3, '\0'), 4096) << QStringList{nulPiece, nulPiece}
            << QStringList{QString(3, QChar::ReplacementCharacter)};
    }
    void lineBufferAcrossChunks()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, atEnd);
        LineBuffer buffer;
        QStringList got;
        auto deliver = [&](const QString &l) { got << l; };
        for (const QByteArray &c : chunks)
            buffer.append(c.constData(), c.size(), deliver);
        QCOMPARE(got, lines);
        got.clear();
        buffer.finish(deliver);
        QCOMPARE(got, atEnd);
        QVERIFY(buffer.isEmpty());
    }

    void lineSplitting_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LF, CRLF and an unterminated end")
            << "printf 'one\\ntwo\\r\\nthree'" << QStringList{"one", "two", "three"};
        QTest::newRow("empty lines") << "printf '\\n\\r\\n'" << QStringList{"", ""};
        QTest::newRow("two CRs keep one") << "printf 'a\\r\\r\\n'" << QStringList{"a\r"};
        QTest::newRow("lone trailing CR kept at the end") << "printf 'b\\r'" << QStringList{"b\r"};
        QTest::newRow("invalid UTF-8 repaired") << "printf 'x\\377y\\n'" << QStringList{QStringLiteral("x\ufffdy")};
        QTest::newRow("multi-byte character") << "printf 'caf\\303\\251\\n'" << QStringList{QStringLiteral("caf\u00e9")};
        QTest::newRow("character cut at the end") << "printf 'caf\\303'" << QStringList{QStringLiteral("caf\ufffd")};
        QTest::newRow("NUL bytes") << "printf 'a\\000b\\000\\n'" << QStringList{QStringLiteral("a\ufffdb\ufffd")};
        QTest::newRow("line of 4000 bytes, just under the bound")
            << "head -c 4000 /dev/zero | tr '\\0' x; echo" << QStringList{QString(4000, QLatin1Char('x'))};
        // What one line may cost the views to lay out (and the App Log to keep) is bounded: 4 KiB.
        QTest::newRow("line over 4 KiB cut into pieces of 4 KiB")
            << "head -c 10000 /dev/zero | tr '\\0' x; echo"
            << QStringList{QString(4096, QLatin1Char('x')), QString(4096, QLatin1Char('x')),
                           QString(1808, QLatin1Char('x'))};
        // The exit ends both streams at once; what standard output still holds is read before either
        // end flushes the buffer.
        QTest::newRow("long unterminated end, one line")
            << "head -c 4000 /dev/zero | tr '\\0' y" << QStringList{QString(4000, QLatin1Char('y'))};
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
        Collector ended; // the end comes on a thread of its own
        SessionChild p(sh, shell(script), std::nullopt, out.callback(), ended.exitCallback(), {&scheduler});
        p.start();
        QVERIFY(p.pid() > 0);
        QTRY_COMPARE(out.lines(), lines);
        p.stop();
        // The exit is reported after both streams have ended: nothing more may follow it.
        QTRY_COMPARE(ended.exits().size(), 1);
        QCOMPARE(out.lines(), lines);
        QVERIFY(out.onOneWorkerThread());
    }

    void stopKillsTheGroupAfterTheDelay()
    {
        VirtualScheduler scheduler;
        RunnerContext context;
        context.scheduler = &scheduler;
        Collector out;
        SessionChild p(sh, shell("trap '' TERM; sleep 1000 & echo $!; wait"), std::nullopt, out.callback(),
                           context);
        p.start();
        QTRY_COMPARE(out.count(), 1);
        const pid_t child = p.pid();
        const pid_t grandchild = out.lines().first().toInt();
        QCOMPARE(getsid(child), child);
        QCOMPARE(getpgid(grandchild), child);

        p.stop();
        QVERIFY(!isGone(child) && !isGone(grandchild)); // both ignore SIGTERM
        // Only the kill check ends them, and it runs when the scheduler says.
        scheduler.advance(2999ms);
        QCOMPARE(scheduler.pendingCount(), size_t(1));
        QVERIFY(!isGone(child) && !isGone(grandchild));
        scheduler.advance(1ms);
        QTRY_VERIFY(isGone(child) && isGone(grandchild));
    }

    void aGroupOutlivingItsLeaderIsKilled_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("endsByItself");
        // Both leave a child in the group that ignores SIGTERM and holds none of the pipes.
        QTest::newRow("the leader ended before the stop")
            << "trap '' TERM; sleep 1000 >/dev/null 2>&1 & echo $!" << true;
        QTest::newRow("the leader ends on the close of its input")
            << "trap '' TERM; sleep 1000 >/dev/null 2>&1 & echo $!; read x" << false;
    }
    void aGroupOutlivingItsLeaderIsKilled()
    {
        QFETCH(QString, script);
        QFETCH(bool, endsByItself);
        VirtualScheduler scheduler;
        Collector out;
        SessionChild p(sh, shell(script), std::nullopt, out.callback(), out.exitCallback(), {&scheduler});
        p.start();
        QTRY_COMPARE(out.count(), 1);
        const pid_t grandchild = out.lines().first().toInt();
        if (endsByItself)
            QTRY_COMPARE(out.exits().size(), 1);
        p.stop();
        QTRY_COMPARE(out.exits().size(), 1);
        QCOMPARE(liveMembers(p.pid()), QList<qint64>{grandchild});
        scheduler.advance(2999ms);
        QCOMPARE(scheduler.pendingCount(), size_t(1)); // the kill check, not run yet
        QVERIFY(!isGone(grandchild));
        scheduler.advance(1ms);
        const bool killed = QTest::qWaitFor([&] { return isGone(grandchild); }, 5000);
        ::kill(grandchild, SIGKILL);
        QVERIFY(killed);
    }

    void theEndComesAfterTheLastLine_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<ProcessExit>("exit");
        QTest::newRow("success") << "echo one; exit 0" << QStringList{"one"} << ProcessExit{0, 0};
        QTest::newRow("a status after an unterminated line")
            << "echo first; printf last; exit 3" << QStringList{"first", "last"} << ProcessExit{3, 0};
        QTest::newRow("standard error only") << "echo 'Target file \"lib/main_dev.dart\" not found.' >&2; exit 1"
                                             << QStringList{"Target file \"lib/main_dev.dart\" not found."}
                                             << ProcessExit{1, 0};
        QTest::newRow("killed by a signal") << "echo x; kill -9 $$" << QStringList{"x"} << ProcessExit{-1, SIGKILL};
        QTest::newRow("silent") << "exit 4" << QStringList{} << ProcessExit{4, 0};
    }
    void theEndComesAfterTheLastLine()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, lines);
        QFETCH(ProcessExit, exit);
        VirtualScheduler scheduler;
        Collector out;
        SessionChild p(sh, shell(script), std::nullopt, out.callback(), out.exitCallback(), {&scheduler});
        p.start();
        QTRY_COMPARE(out.exits().size(), 1);
        QCOMPARE(out.exits().first(), exit);
        QCOMPARE(out.lines(), lines);
        QCOMPARE(out.linesAtExit(), lines.size());
        QVERIFY(out.offTheCallersThreadOneAtATime());
    }

    void theEndWaitsForStreamsTheGroupHolds()
    {
        // The leader exits at once; a child of it keeps standard output open until told to go on.
        VirtualScheduler scheduler;
        Collector out;
        SessionChild p(sh, shell("exec 3<&0; (read x <&3; echo late) & echo first; exit 2"), std::nullopt,
                           out.callback(), out.exitCallback(), {&scheduler});
        const QSet<QString> before = threadIds();
        p.start();
        QTRY_COMPARE(out.lines(), QStringList{"first"});
        QTRY_VERIFY(isZombie(p.pid()));
        // Of the two threads the start made, the one that waits for the leader's end ends once it
        // has handed that end over; the reader stays while the streams are held open.
        QTRY_COMPARE((threadIds() - before).size(), 1);
        QVERIFY(out.exits().isEmpty());
        p.send("go\n");
        QTRY_COMPARE(out.exits().size(), 1);
        QCOMPARE(out.exits().first(), (ProcessExit{2, 0}));
        QCOMPARE(out.lines(), (QStringList{"first", "late"}));
        QCOMPARE(out.linesAtExit(), 2);
    }

    void theLeaderIsHeldUntilItsKillCheck()
    {
        // A child that ended by itself stays a zombie until the stop and its kill check are done, so
        // its id (and its group's) cannot pass to another process that a stop would then signal.
        VirtualScheduler scheduler;
        Collector out;
        auto p = std::make_unique<SessionChild>(sh, shell("echo done"), std::nullopt, out.callback(),
                                                    out.exitCallback(), RunnerContext{&scheduler});
        p->start();
        const pid_t pid = p->pid();
        QTRY_COMPARE(out.exits().size(), 1);
        QVERIFY(isZombie(pid));
        const pid_t whileHeld = spawnWithId(pid);
        if (whileHeld > 0) {
            ::kill(whileHeld, SIGKILL);
            ::waitpid(whileHeld, nullptr, 0);
        }

        p->stop();
        scheduler.advance(2999ms);
        QCOMPARE(scheduler.pendingCount(), size_t(1)); // the kill check, which reaps, has not run
        QVERIFY(isZombie(pid));
        scheduler.advance(1ms);
        QTRY_VERIFY(!isZombie(pid)); // reaped

        if (whileHeld == -EPERM || whileHeld == -ENOSYS || whileHeld == -EINVAL)
            QSKIP("a process with a chosen id cannot be started here");
        QCOMPARE(whileHeld, -EEXIST);
        // The id is free now. Whoever takes it, leading a group of its own, is not the session's.
        const pid_t stranger = spawnWithId(pid);
        QCOMPARE(stranger, pid);
        QTRY_COMPARE(::getpgid(stranger), stranger);
        p->stop();
        p.reset(); // its release stops it once more
        // The stops and their kill check signal at once, inside these calls: a signal sent shows
        // as pending (or as the stranger's end) as soon as kill(2) returns.
        scheduler.advance(3s);
        const bool signalled = termPending(stranger) || isGone(stranger);
        ::kill(stranger, SIGKILL);
        ::waitpid(stranger, nullptr, 0);
        QVERIFY(!signalled);
    }

    void aLineWithoutLineFeedIsCut()
    {
        // 200 MB without a line feed: it arrives in pieces of the bound, and memory stays where it was.
        QFile clearPeak(QStringLiteral("/proc/self/clear_refs"));
        if (clearPeak.open(QIODevice::WriteOnly))
            clearPeak.write("5"); // restarts the peak from the current size
        const qint64 peakBefore = peakRssKiB();
        constexpr qint64 total = 200'000'000;
        std::atomic<qint64> received{0};
        std::atomic<qint64> pieces{0};
        std::atomic<qint64> longest{0};
        std::atomic<bool> onlyX{true};
        VirtualScheduler scheduler;
        Collector ends;
        SessionChild p(sh, shell(QStringLiteral("head -c %1 /dev/zero | tr '\\0' x").arg(total)), std::nullopt,
                           [&](const QString &line) {
                               received += line.size();
                               ++pieces;
                               longest = std::max<qint64>(longest, line.size());
                               if (line.count(QLatin1Char('x')) != line.size())
                                   onlyX = false;
                           },
                           ends.exitCallback(), {&scheduler});
        p.start();
        QTRY_COMPARE_WITH_TIMEOUT(ends.exits().size(), 1, 60000);
        const qint64 growth = peakRssKiB() - peakBefore;
        QCOMPARE(received.load(), total);
        QCOMPARE(longest.load(), LineBuffer::maxLineBytes);
        QCOMPARE(pieces.load(), (total + LineBuffer::maxLineBytes - 1) / LineBuffer::maxLineBytes);
        QVERIFY(onlyX);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("peak memory bound not checked: AddressSanitizer holds freed blocks back on purpose");
#endif
        QVERIFY2(growth < 32 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(growth)));
    }

    void sendWritesOnlyWhileRunning()
    {
        FakeTools fakes;
        fakes.respond("flutter", "attach",
                      {.stdoutData = "ready\n", .keepRunning = true, .onInput = {{"r", "reloaded\n"}}});
        QTemporaryDir cwd;
        VirtualScheduler scheduler;
        Collector out;
        const QStringList args{"attach", "-d", "iPhone 15", ""};
        SessionChild p(FakeTools::path("flutter"), args, cwd.path(), out.callback(), {&scheduler});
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
        p.send("R\n");
        QTRY_VERIFY(isGone(call.pid));
        QCOMPARE(fakes.calls("flutter").value(0).stdinData, QByteArray("r\n"));
    }

    void childrenStartClean()
    {
        // What the application holds open without close-on-exec (as inherited from whoever started
        // it), blocks or ignores, no child may inherit.
        const int stray = ::open("/dev/null", O_RDONLY);
        QVERIFY(stray > 2);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
        ::signal(SIGINT, SIG_IGN);

        VirtualScheduler scheduler;
        Collector out;
        SessionChild session(QStringLiteral("/bin/sleep"), {"1000"}, std::nullopt, out.callback(), {&scheduler});
        session.start();
        QVERIFY(session.pid() > 0);
        // The program's start-up opens and closes files of its own (its locale), so its set may
        // read 0, 1, 2, then 0-3, then 0, 1, 2 again. Seen once with nothing but the standard three
        // is proof enough: an inherited descriptor would stay open for good. (QTRY_* would read the
        // set again after a success and fail on such a flicker.)
        const QString pid = QString::number(session.pid());
        QVERIFY2(QTest::qWaitFor([&] { return openDescriptors(pid) == QStringList{"0", "1", "2"}; }, 20000),
                 qPrintable(openDescriptors(pid).join(u' ')));

        // A short command started while the session's pipes are open inherits none of them.
        const CaptureResult listing =
            QCoro::waitFor(ShortCommandRunner().capture({QStringLiteral("/bin/ls"), {"/proc/self/fd"}}));
        const CaptureResult status =
            QCoro::waitFor(ShortCommandRunner().capture({QStringLiteral("/bin/grep"), {"-E", "^Sig(Blk|Ign)", "/proc/self/status"}}));
        session.stop();
        pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
        ::signal(SIGINT, SIG_DFL);
        ::close(stray);

        QCOMPARE(listing.status, 0);
        QCOMPARE(listing.output.split('\n', Qt::SkipEmptyParts), (QStringList{"0", "1", "2", "3"}));
        // Signals 1-31 (the C library keeps its own real-time ones, 32 and 33, for itself).
        const QStringList masks = status.output.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(masks.size(), 2);
        for (const QString &line : masks)
            QVERIFY2((line.section('\t', 1).toULongLong(nullptr, 16) & 0x7fffffffULL) == 0, qPrintable(line));
    }

    void closedStandardInputOfTheApplication()
    {
        // With our own descriptor 0 closed, the child's input pipe is created at 0; it must still
        // reach the child as its standard input.
        FakeTools fakes;
        fakes.respond("flutter", "default", {.stdoutData = "ready\n", .keepRunning = true});
        const int saved = ::fcntl(0, F_DUPFD_CLOEXEC, 10);
        QVERIFY(saved >= 0);
        ::close(0);
        VirtualScheduler scheduler;
        Collector out;
        {
            SessionChild p(FakeTools::path("flutter"), {"run"}, std::nullopt, out.callback(), {&scheduler});
            p.start();
            ::dup2(saved, 0);
            ::close(saved);
            QTRY_COMPARE(out.lines(), QStringList{"ready"});
            p.send("r\n");
            QTRY_COMPARE(fakes.calls("flutter").value(0).stdinData, QByteArray("r\n"));
        }
    }

    void releasedInstanceDrainsWithoutCalling()
    {
        QTemporaryDir dir;
        const QString done = dir.filePath("done");
        const QSet<QString> heldBefore = heldNow();
        VirtualScheduler scheduler;
        Collector out;
        qsizetype deliveredAtRelease = 0;
        {
            // Ignores the SIGTERM of the release; once its input closes, writes far more than a pipe holds.
            SessionChild p(sh,
                               shell("trap '' TERM; echo first; read x; head -c 400000 /dev/zero | tr '\\0' x; "
                                     "echo; touch \"$0\"") << done,
                               std::nullopt, out.callback(), {&scheduler});
            p.start();
            QTRY_COMPARE(out.count(), 1);
            // Released here: stop() runs; the kill check waits on the scheduler, which never advances.
        }
        deliveredAtRelease = out.count();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(done), 10000); // it was read to the end, or it would block
        // Its reader and waiter are gone, their pipes closed.
        QTRY_VERIFY2(heldSince(heldBefore).isEmpty(), qPrintable(heldSince(heldBefore).join(QStringLiteral(", "))));
        QCOMPARE(out.count(), deliveredAtRelease);
        QCOMPARE(deliveredAtRelease, 1);
    }

    void startRules()
    {
        FakeTools fakes;
        fakes.respond("flutter", "default", {.keepRunning = true});
        VirtualScheduler scheduler;
        Collector out;

        SessionChild never(FakeTools::path("flutter"), {"run"}, std::nullopt, out.callback(), {&scheduler});
        never.stop();
        never.send("r\n");
        QCOMPARE(never.pid(), 0);

        // A start that fails ends the session at once, its one line saying why.
        SessionChild missing("/nonexistent/flutter", {"run"}, std::nullopt, out.callback(), out.exitCallback(),
                                 {&scheduler});
        missing.start();
        QCOMPARE(missing.pid(), 0);
        QTRY_COMPARE(out.exits().size(), 1);
        QCOMPARE(out.exits().constFirst(), (ProcessExit{-1, 0}));
        QCOMPARE(out.count(), 1);
        QVERIFY2(out.lines().constFirst().contains("/nonexistent/flutter"), qPrintable(out.lines().constFirst()));
        missing.send("r\n");
        missing.stop();

        SessionChild nul(FakeTools::path("flutter"), {QString("a") + QChar(0)}, std::nullopt, out.callback(),
                             out.exitCallback(), {&scheduler});
        nul.start();
        QCOMPARE(nul.pid(), 0);
        QTRY_COMPARE(out.exits().size(), 2);
        QCOMPARE(out.count(), 2);

        SessionChild once(FakeTools::path("flutter"), {"run"}, std::nullopt, out.callback(), {&scheduler});
        once.start();
        const pid_t first = once.pid();
        QVERIFY(first > 0);
        once.start();
        QCOMPARE(once.pid(), first);
        QTRY_COMPARE(fakes.calls("flutter").size(), 1);
        once.stop();
        once.start();
        QCOMPARE(once.pid(), first);
        // Past the kill delay, so a child slowed down by a busy machine is gone for certain.
        scheduler.advance(std::chrono::seconds(3));
        QTRY_VERIFY_WITH_TIMEOUT(isGone(first), 15000);
        QCOMPARE(fakes.calls("flutter").size(), 1);
        QCOMPARE(out.count(), 2); // only the two failed starts said anything
    }

    void aSpawnUnderWayAtTheEndIsEndedWithTheOthers()
    {
        // A listing whose spawn is under way on its own thread when the application's end begins.
        auto groups = std::make_shared<ChildGroups>();
        std::mutex mutex;
        std::condition_variable changed;
        bool inSpawn = false;
        bool goOn = false;
        std::atomic<pid_t> spawned{0};
        std::atomic<int> spawns{0};
        RunnerContext context;
        context.sessionGroups = groups;
        context.spawn = [&](const SpawnRequest &request, const EnvironmentBlock &environment, pid_t *pid) {
            ++spawns;
            std::unique_lock lock(mutex);
            inSpawn = true;
            changed.notify_all();
            changed.wait(lock, [&] { return goOn; });
            const int error = spawnChild(request, environment, pid);
            spawned = error ? 0 : *pid;
            return error;
        };
        const auto letGo = [&] {
            std::lock_guard lock(mutex);
            goOn = true;
            changed.notify_all();
        };
        std::optional<CaptureResult> result;
        auto capture = [](RunnerContext c, std::optional<CaptureResult> *out) -> QCoro::Task<> {
            QCoro::Task<CaptureResult> task = ShortCommandRunner(c).capture(
                {QStringLiteral("/bin/sleep"), QStringList{QStringLiteral("1000")}, std::nullopt});
            *out = co_await std::move(task);
        };
        auto listing = capture(context, &result);
        {
            std::unique_lock lock(mutex);
            QVERIFY(changed.wait_for(lock, 10s, [&] { return inSpawn; }));
        }
        std::thread end([&] { groups->finishAll(); });
        if (!QTest::qWaitFor([&] { return groups->isFinishing(); }, 10000)) {
            letGo();
            end.join();
            QFAIL("the end never began");
        }
        letGo();
        end.join();
        // The end is over, and so is the child that was being spawned as it began.
        QTRY_VERIFY(spawned.load() > 0);
        const pid_t child = spawned;
        const bool alive = ChildGroup::groupHasLiveMembers(child);
        if (alive)
            ::kill(-child, SIGKILL);
        QVERIFY(!alive);
        QTRY_VERIFY(result);
        QCOMPARE(result->status, SIGTERM);

        // Nothing starts once the end has begun.
        std::optional<CaptureResult> late;
        auto lateListing = capture(context, &late);
        QTRY_VERIFY(late);
        QCOMPARE(late->status, -1);
        QCOMPARE(late->errorOutput, QStringLiteral("The command \"/bin/sleep\" was not started: Kestrival is quitting"));
        QCOMPARE(spawns.load(), 1);
    }

    void sandboxedRunsGoThroughTheTerminal()
    {
        // Inside an app sandbox the session factory and the command runner are the terminal's.
        FakeTools fakes;
        fakes.respond("terminal", "default", {.noRun = true});
        QTemporaryDir appData;
        RealScheduler scheduler;
        EnginePaths paths;
        paths.appDataDir = appData.path();
        paths.terminalLauncher = {FakeTools::path("terminal"), "-e"};

        Collector out;
        TerminalProcessFactory factory(scheduler, paths);
        const std::unique_ptr<SessionProcess> p =
            factory.create(FakeTools::path("flutter"), {"attach"}, std::nullopt, out.callback(), {});
        p->start();
        QTRY_COMPARE(fakes.calls("terminal").size(), 1);
        const QString script = fakes.calls("terminal").first().arguments.last();
        QVERIFY2(script.startsWith(appData.path() + "/session-") && script.endsWith("/run.command"), qPrintable(script));
        p->start(); // once only
        QCOMPARE(fakes.calls("terminal").size(), 1);
        p->stop();

        // A short command's script runs in the shell that stands in for the terminal.
        paths.terminalLauncher = {QStringLiteral("/bin/zsh")};
        TerminalCommandRunner runner(scheduler, paths);
        const CaptureResult r = QCoro::waitFor(runner.capture(CommandSpec{sh, shell("echo out; exit 4"), {}}));
        QCOMPARE(r, (CaptureResult{"out\n", "", 4}));
        QVERIFY(fakes.calls("flutter").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSessionChild)
#include "tst_sessionchild.moc"
