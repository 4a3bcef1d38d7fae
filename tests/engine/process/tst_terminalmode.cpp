/*
 * Tests how commands and long-running sessions run through a terminal launcher instead of as
 * direct children. A TerminalCommandRunner writes a zsh script into a fresh folder under the app
 * data directory and hands the script path to the launcher: a real shell, a fake terminal, or
 * /bin/true, which never runs it. The runner then polls the result files on a VirtualScheduler, so
 * tests let the script run in real time and only then advance virtual time for the runner's checks
 * to see what it left. Sessions record a pid in pid.txt, read commands from ctl.fifo and append to
 * attach.log, which a poll thread passes on; stop signals the recorded pid and closes the
 * session's descriptors. Helpers read /proc/self to count descriptors, file offsets and per-thread
 * read calls.
 */
#include "engine/core/virtualscheduler.h"
#include "engine/process/linebuffer.h"
#include "engine/process/sessionchild.h"
#include "engine/process/terminalcommandrunner.h"
#include "engine/process/terminalprocess.h"
#include "support/processprobes.h"
#include "fakes/faketools.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, passed unchanged to posix_spawnp so spawned programs see the same PATH
// and variables.
extern char **environ;

using namespace kestrival;
using namespace kestrival::testing;
using namespace std::chrono_literals;

// Lets these types serve as QFETCH data columns.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(kestrival::CommandSpec)

namespace {

// If capture finishes without suspending, *out is set before this returns; otherwise it stays
// empty until a scheduler advance resumes the wait, which the tests check by testing the optional.
QCoro::Task<> runCapture(TerminalCommandRunner *mode, CommandSpec command, std::optional<CaptureResult> *out)
{
    *out = co_await mode->capture(std::move(command));
}

// Same as runCapture, for a whole batch; *out stays empty until every command has a result.
QCoro::Task<> runBatch(TerminalCommandRunner *mode, QList<CommandSpec> commands, std::optional<QList<CaptureResult>> *out)
{
    *out = co_await mode->captureAll(std::move(commands));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, which callers treat like a file with
    // nothing in it yet.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failing QVERIFY or QCOMPARE here returns only from this helper, but it still marks the
    // running test as failed.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Folders of one kind directly under `dir`.
QStringList folders(const QString &dir, const QString &pattern = QStringLiteral("*"))
{
    // Entries are returned as full paths; a directory that does not exist gives an empty list.
    QStringList out;
    for (const QString &name : QDir(dir).entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot))
        out << dir + QLatin1Char('/') + name;
    return out;
}

// A program found on the search path, with none of our descriptors (not even between its start and
// its exec: it must not hold the session's control pipe), in a session and group of its own if asked.
pid_t spawnProgram(const QList<QByteArray> &words, bool ownGroup)
{
    // The words are copied because argv needs writable char pointers, and the copies keep those
    // pointers valid until posix_spawnp returns.
    QList<QByteArray> copies = words;
    std::vector<char *> argv;
    for (QByteArray &word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Closes every descriptor from 3 upward in the child before exec, leaving only stdin, stdout
    // and stderr.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0]. A failure returns -1, which callers reject with
    // their child > 0 checks.
    const int error = posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

// 300 seconds outlasts any test; every caller ends the sleeper itself, through endSleeper or a
// SIGKILL.
pid_t spawnSleeper(bool ownGroup) { return spawnProgram({"sleep", "300"}, ownGroup); }

// Our own descriptors on files of `dir`, but for `except`.
int descriptorsUnder(const QString &dir, int except)
{
    int count = 0;
    // Each entry in /proc/self/fd is a link to what the descriptor refers to, so a target prefix
    // of `dir` means the descriptor is on a file inside it.
    for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System)) {
        if (fd.fileName() != QString::number(except) && fd.symLinkTarget().startsWith(dir))
            ++count;
    }
    return count;
}

// Where our own reader of `path` stands in it (its offset), or -1 while we have none open.
qint64 readOffset(const QString &path)
{
    // The first descriptor whose link target is exactly `path` decides the answer, through its
    // fdinfo file.
    for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System)) {
        if (fd.symLinkTarget() != path)
            continue;
        const QByteArray info = readFile("/proc/self/fdinfo/" + fd.fileName());
        const qsizetype at = info.indexOf("pos:");
        if (at >= 0)
            return info.mid(at + 4).trimmed().split('\n').first().toLongLong();
    }
    return -1;
}

// The ids of this process's threads now.
QSet<QString> threadIds()
{
    // Each thread of the process has a directory under /proc/self/task, named by its thread id.
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// The read calls made so far by those of the threads `ids` that are still there.
qint64 readCalls(const QSet<QString> &ids)
{
    qint64 total = 0;
    for (const QString &id : ids) {
        // syscr is the thread's count of read system calls. A thread that has ended gives an empty
        // file, so it adds nothing.
        const QByteArray io = readFile(QStringLiteral("/proc/self/task/%1/io").arg(id));
        const qsizetype at = io.indexOf("syscr:");
        if (at >= 0)
            total += io.mid(at + 6).trimmed().split('\n').first().toLongLong();
    }
    return total;
}

int modeOf(const QString &path)
{
    struct stat info {};
    // The 07777 mask keeps the permission bits plus setuid, setgid and sticky, and drops the file
    // type, so a fifo created with mode 0600 compares as 0600; a failed stat gives -1.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// SIGKILL cannot be caught, and waitpid then reaps the child, so no zombie outlives the test.
void endSleeper(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

// Every test function builds its runner on m_scheduler. Waits that depend on real processes use
// QTest real-time polling, while the runner's own checks move only when the test advances the
// scheduler.
class TestTerminalMode : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    // One per test: a wait left pending by a failed test is dropped with it, never resumed later.
    std::unique_ptr<VirtualScheduler> m_schedulerOwner;
    // A plain pointer to m_schedulerOwner's scheduler; it is replaced together with the owner in
    // init.
    VirtualScheduler *m_scheduler = nullptr;

    // Puts home and app data inside the test's temporary directory, so command and session folders
    // are created there. `launcher` is the program and leading arguments the runner starts with
    // the script path.
    EnginePaths paths(const QStringList &launcher) const
    {
        EnginePaths p;
        p.home = m_tmp->path();
        p.appDataDir = m_tmp->filePath(QStringLiteral("data/Kestrival"));
        p.terminalLauncher = launcher;
        return p;
    }
    // Each capture or batch creates its own subfolder here, which is what the helpers below
    // search.
    QString commandsDir() const { return m_tmp->filePath(QStringLiteral("data/Kestrival/cmds")); }

    // The script runs for real; virtual time only moves once it has left `name` in its command
    // folder, as `ready` wants it (a file is there before all its bytes are).
    bool waitForCommandFile(const QString &name, const std::function<bool(const QByteArray &)> &ready)
    {
        // Polls in real time, spinning the event loop for up to 10 seconds, without touching the
        // virtual scheduler.
        return QTest::qWaitFor(
            [&] {
                for (const QString &dir : folders(commandsDir())) {
                    const QString path = dir + QLatin1Char('/') + name;
                    if (QFile::exists(path) && ready(readFile(path)))
                        return true;
                }
                return false;
            },
            10000);
    }
    bool waitForExitStatus(const QString &name)
    {
        // A file that exists but is empty or half written does not parse yet, so the wait
        // continues until a whole number is there.
        return waitForCommandFile(name, [](const QByteArray &bytes) {
            return TerminalCommandRunner::parseInteger(QString::fromUtf8(bytes)).has_value();
        });
    }

    // Runs a single capture to completion: first the real script, then enough virtual time for the
    // runner to notice exit.txt.
    CaptureResult captureThrough(const QStringList &launcher, const CommandSpec &command)
    {
        TerminalCommandRunner mode(*m_scheduler, paths(launcher));
        std::optional<CaptureResult> result;
        auto task = runCapture(&mode, command, &result);
        waitForExitStatus(QStringLiteral("exit.txt"));
        // Exit status written, one exitPollInterval is enough for the runner's next check to read
        // it.
        m_scheduler->advance(TerminalCommandRunner::Options{}.exitPollInterval); // the next check finds it
        if (!result)
            m_scheduler->advance(200s); // ends the wait before `mode` and `result` go away
        // The -98 status marks "no result", which none of the expected results contain, so such a
        // case fails its comparison.
        return result.value_or(CaptureResult{QString(), QStringLiteral("no result"), -98});
    }

private Q_SLOTS:
    // Qt runs init before every test function, so each test gets an empty temporary tree and a
    // scheduler with no pending waits.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_schedulerOwner = std::make_unique<VirtualScheduler>();
        m_scheduler = m_schedulerOwner.get();
    }

    void sandboxTestIsThePresenceOfTheVariable_data()
    {
        QTest::addColumn<std::optional<QString>>("value"); // none: absent
        QTest::addColumn<bool>("sandboxed");
        // Only whether the variable is present matters: an empty value still counts as sandboxed.
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << true;
        QTest::newRow("a container") << std::optional<QString>(QStringLiteral("com.example")) << true;
    }
    void sandboxTestIsThePresenceOfTheVariable()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(bool, sandboxed);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/someone"));
        if (value)
            environment.insert(QStringLiteral("APP_SANDBOX_CONTAINER_ID"), *value);
        QCOMPARE(TerminalCommandRunner::isSandboxed(environment), sandboxed);
    }

    // Words that a shell would expand, split, glob or run if they were not quoted exactly.
    void hostileWordsReachTheProgramUnchanged_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("space") << QStringLiteral("two words");
        QTest::newRow("single quote") << QStringLiteral("it's");
        QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
        QTest::newRow("variable") << QStringLiteral("$HOME");
        QTest::newRow("command substitution") << QStringLiteral("$(id)");
        QTest::newRow("backtick") << QStringLiteral("`id`");
        QTest::newRow("backslash") << QStringLiteral("a\\nb\\");
        QTest::newRow("newline") << QStringLiteral("line1\nline2");
        QTest::newRow("glob star") << QStringLiteral("*");
        QTest::newRow("glob question") << QStringLiteral("?");
        QTest::newRow("glob class") << QStringLiteral("[a]");
        QTest::newRow("leading tilde") << QStringLiteral("~root");
        QTest::newRow("leading dash") << QStringLiteral("-n");
        QTest::newRow("empty") << QString();
        QTest::newRow("non-ASCII") << QString::fromUtf8("Grüße ✓ 🚀");
        QTest::newRow("escaped quote literal") << QStringLiteral("'\\''");
        QTest::newRow("semicolon and redirect") << QStringLiteral("; echo x > /tmp/kestrival-pwned");
    }

    void hostileWordsReachTheProgramUnchanged()
    {
        QFETCH(QString, word);
        // The hostile word sits between two fixed words, so if it split into several or vanished,
        // the recorded argument list would no longer match.
        const QStringList arguments{QStringLiteral("first"), word, QStringLiteral("last")};
        // The script is run through both zsh and sh as launchers, so the quoting has to hold in
        // both shells.
        for (const QString &shell : {QStringLiteral("/bin/zsh"), QStringLiteral("/bin/sh")}) {
            FakeTools fakes;
            // A cwd with a quote and a space, entered before the program runs.
            const QString cwd = m_tmp->filePath(QStringLiteral("it's a dir"));
            QVERIFY(QDir().mkpath(cwd));
            const CaptureResult result = captureThrough({shell}, CommandSpec{FakeTools::path("flutter"), arguments, cwd});
            QCOMPARE(result.status, 0);
            const QList<FakeCall> calls = fakes.calls("flutter");
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.first().arguments, arguments);
            // The fake records the directory it was started in, compared here in canonical form
            // because the temporary path may pass through links.
            QCOMPARE(calls.first().cwd, QDir(cwd).canonicalPath());
            // Clearing the commands folder keeps the next shell's wait from finding this run's
            // exit.txt.
            QDir(commandsDir()).removeRecursively();
        }
        // Fails if any shell ran the semicolon-and-redirect word as a command.
        QVERIFY(!QFile::exists("/tmp/kestrival-pwned"));
    }

    void sessionScriptBytes()
    {
        const QString dir = QStringLiteral("/d/session-X");
        // The script writes its own pid with $$ and then execs, so the tool keeps that pid; stdin
        // comes from the control fifo, and stdout and stderr both go to attach.log.
        QCOMPARE(*TerminalCommandRunner::sessionScript(dir, "/sdk/bin/flutter", {"attach", "-d", "emulator-5554"}, std::nullopt),
                 QByteArray("#!/bin/zsh\n"
                            "echo $$ > '/d/session-X/pid.txt'\n"
                            "exec '/sdk/bin/flutter' 'attach' '-d' 'emulator-5554' < '/d/session-X/ctl.fifo' > "
                            "'/d/session-X/attach.log' 2>&1"));
        // Given a working directory, the script adds a cd with errors discarded; a single quote is
        // written as '\'' (close, escaped quote, reopen), so bob's becomes 'bob'\''s app'.
        QCOMPARE(*TerminalCommandRunner::sessionScript(dir, "/sdk/bin/flutter", {"run", "--target", "lib/main.dart"},
                                              QStringLiteral("/home/dev/bob's app")),
                 QByteArray("#!/bin/zsh\n"
                            "cd '/home/dev/bob'\\''s app' 2>/dev/null\n"
                            "echo $$ > '/d/session-X/pid.txt'\n"
                            "exec '/sdk/bin/flutter' 'run' '--target' 'lib/main.dart' < '/d/session-X/ctl.fifo' > "
                            "'/d/session-X/attach.log' 2>&1"));
    }

    void commandScriptBytes()
    {
        // command -v guards the run: a program that cannot be found writes a fixed message to
        // err.txt and -1 to exit.txt instead of the shell's own failure status.
        QCOMPARE(*TerminalCommandRunner::commandScript("/c/U", CommandSpec{"/usr/bin/xcrun", {"simctl", "boot", "ABC"}, std::nullopt}),
                 QByteArray("#!/bin/zsh\n"
                            "if command -v '/usr/bin/xcrun' > /dev/null 2>&1; then\n"
                            "'/usr/bin/xcrun' 'simctl' 'boot' 'ABC' > '/c/U/out.txt' 2> '/c/U/err.txt'\n"
                            "echo $? > '/c/U/exit.txt'\n"
                            "else\n"
                            "printf '%s\\n' 'The command \"/usr/bin/xcrun\" could not be started: not found or not "
                            "executable' > '/c/U/err.txt'\n"
                            "echo -1 > '/c/U/exit.txt'\n"
                            "fi"));
        // In a batch, outputs are numbered by position (out0, err0, exit0, ...), and only the
        // first command's directory appears, as a single cd before all the blocks.
        const QList<CommandSpec> batch{CommandSpec{"/f", {"devices", "--machine"}, QStringLiteral("/p")},
                                       CommandSpec{"/x", {}, std::nullopt}};
        const auto guarded = [](const char *program, const char *words, const char *n) {
            return QStringLiteral("if command -v '%1' > /dev/null 2>&1; then\n"
                                  "%2 > '/c/U/out%3.txt' 2> '/c/U/err%3.txt'\n"
                                  "echo $? > '/c/U/exit%3.txt'\n"
                                  "else\n"
                                  "printf '%s\\n' 'The command \"%1\" could not be started: not found or not "
                                  "executable' > '/c/U/err%3.txt'\n"
                                  "echo -1 > '/c/U/exit%3.txt'\n"
                                  "fi")
                .arg(QString::fromUtf8(program), QString::fromUtf8(words), QString::fromUtf8(n))
                .toUtf8();
        };
        QCOMPARE(*TerminalCommandRunner::batchScript("/c/U", batch),
                 "#!/bin/zsh\ncd '/p' 2>/dev/null\n" + guarded("/f", "'/f' 'devices' '--machine'", "0") + "\n"
                     + guarded("/x", "'/x'", "1"));
        // An empty batch still yields a script, made of the shebang line alone.
        QCOMPARE(*TerminalCommandRunner::batchScript("/c/U", {}), QByteArray("#!/bin/zsh"));
    }

    void wordsWithNulAreRefused_data()
    {
        // A NUL character cannot appear inside a shell word, whatever the quoting.
        const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        QTest::addColumn<CommandSpec>("command");
        QTest::newRow("program") << CommandSpec{"/bin/echo" + nul, {}, std::nullopt};
        QTest::newRow("argument") << CommandSpec{"/bin/echo", {"x", nul}, std::nullopt};
        QTest::newRow("folder") << CommandSpec{"/bin/echo", {}, nul};
    }
    void wordsWithNulAreRefused()
    {
        // Refused before anything is made: no folder, no script, no terminal.
        QFETCH(CommandSpec, command);
        TerminalCommandRunner mode(*m_scheduler, paths({QStringLiteral("/bin/zsh")}));
        std::optional<CaptureResult> result;
        auto task = runCapture(&mode, command, &result);
        // The refusal comes back synchronously: the task never suspends, so no scheduler advance
        // is needed.
        QVERIFY(result);
        QCOMPARE(*result, (CaptureResult{QString(), TerminalCommandRunner::unquotableMessage(), -1}));
        QVERIFY(folders(commandsDir()).isEmpty());

        std::optional<QList<CaptureResult>> batch;
        auto batchTask = runBatch(&mode, {CommandSpec{"/bin/true", {}, std::nullopt}, command}, &batch);
        QVERIFY(batch);
        const CaptureResult refused{QString(), TerminalCommandRunner::unquotableMessage(), -1};
        // One unquotable command refuses the whole batch, and every entry, including the harmless
        // /bin/true, gets the same refusal.
        QCOMPARE(*batch, (QList<CaptureResult>{refused, refused}));
        QVERIFY(folders(commandsDir()).isEmpty());

        // A refused session comes back empty and leaves no session-* folder behind.
        QVERIFY(!mode.startSession(command.executable, command.arguments, command.cwd, [](const QByteArray &) {}));
        QVERIFY(folders(paths({}).appDataDir, QStringLiteral("session-*")).isEmpty());
    }

    void exitFiles_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("content");
        QTest::addColumn<std::optional<int>>("status");
        // Accepted: decimal with an optional sign and surrounding whitespace. Rejected (no value):
        // anything past the int range, hex, more than one number, text, an empty file, or no file.
        QTest::newRow("0 LF") << std::optional<QByteArray>("0\n") << std::optional<int>(0);
        QTest::newRow("+7") << std::optional<QByteArray>("+7") << std::optional<int>(7);
        QTest::newRow("padded 3") << std::optional<QByteArray>(" 3 \n") << std::optional<int>(3);
        QTest::newRow("-2") << std::optional<QByteArray>("-2") << std::optional<int>(-2);
        QTest::newRow("int min") << std::optional<QByteArray>("-2147483648") << std::optional<int>(INT_MIN);
        QTest::newRow("too large") << std::optional<QByteArray>("2147483648") << std::optional<int>();
        QTest::newRow("ok") << std::optional<QByteArray>("ok") << std::optional<int>();
        QTest::newRow("empty") << std::optional<QByteArray>("") << std::optional<int>();
        QTest::newRow("two numbers") << std::optional<QByteArray>("1 2") << std::optional<int>();
        QTest::newRow("hex") << std::optional<QByteArray>("0x10") << std::optional<int>();
        QTest::newRow("missing") << std::optional<QByteArray>() << std::optional<int>();
    }

    void exitFiles()
    {
        QFETCH(std::optional<QByteArray>, content);
        QFETCH(std::optional<int>, status);
        if (content) {
            writeFile(m_tmp->filePath("exit.txt"), *content);
            writeFile(m_tmp->filePath("exit4.txt"), *content);
        }
        // With `true` the exit file read is exit.txt for a single command; with `false` it is the
        // numbered exit4.txt of batch entry 4.
        QCOMPARE(TerminalCommandRunner::readExitCode(m_tmp->path(), 0, true), status);
        QCOMPARE(TerminalCommandRunner::readExitCode(m_tmp->path(), 4, false), status);
    }

    void captureThroughTheTerminalLauncher()
    {
        // The launcher gets "-e" and the script path as argv words and runs the script.
        FakeTools fakes;
        // The fake xcrun prints to both streams and exits with 3, so all three result fields are
        // checked.
        FakeResponse response;
        response.stdoutData = "booted\n";
        response.stderrData = "warn\n";
        response.exitStatus = 3;
        fakes.respond("xcrun", "default", response);
        const QString cwd = m_tmp->filePath("work");
        QVERIFY(QDir().mkpath(cwd));
        // The fake terminal gets "-e" and the script path as separate argv words, as the calls
        // check confirms.
        const CaptureResult result = captureThrough({FakeTools::path("terminal"), "-e"},
                                                    CommandSpec{FakeTools::path("xcrun"), {"simctl", "boot", "X"}, cwd});
        QCOMPARE(result, (CaptureResult{"booted\n", "warn\n", 3}));
        const QStringList dirs = folders(commandsDir());
        QCOMPARE(dirs.size(), 1);
        // The command folder is named by a valid, non-null UUID, written in upper case.
        QVERIFY(QUuid::fromString(QFileInfo(dirs.first()).fileName()) != QUuid());
        QCOMPARE(QFileInfo(dirs.first()).fileName(), QFileInfo(dirs.first()).fileName().toUpper());
        const QString script = dirs.first() + "/run.command";
        QCOMPARE(fakes.calls("terminal").size(), 1);
        QCOMPARE(fakes.calls("terminal").first().arguments, (QStringList{"-e", script}));
        // The script is made executable (0755), so a launcher can run it directly.
        QCOMPARE(modeOf(script), 0755);
        QCOMPARE(fakes.calls("xcrun").first().cwd, QDir(cwd).canonicalPath());
    }

    void captureGivesUpAfter900Checks()
    {
        // The launcher leaves some output behind but never runs the script.
        const QStringList launcher{"/bin/sh", "-c", "echo partial > \"$(dirname \"$1\")/out.txt\"", "sh"};
        TerminalCommandRunner mode(*m_scheduler, paths(launcher));
        std::optional<CaptureResult> result;
        auto task = runCapture(&mode, CommandSpec{"/bin/true", {}, std::nullopt}, &result);
        QVERIFY(waitForCommandFile("out.txt", [](const QByteArray &bytes) { return bytes == "partial\n"; }));
        // 900 checks at the default interval add up to 180000 ms; at 179800 ms the runner is still
        // waiting.
        m_scheduler->advance(179800ms);
        QVERIFY(!result);
        m_scheduler->advance(200ms);
        QVERIFY(result);
        // After giving up, the runner still returns whatever out.txt holds, with status -1 and
        // empty stderr.
        QCOMPARE(*result, (CaptureResult{"partial\n", QString(), -1}));
    }

    void batchRunsInOneShellAndInheritsTheDirectory()
    {
        const QString cwd = m_tmp->filePath("it's a dir");
        QVERIFY(QDir().mkpath(cwd));
        TerminalCommandRunner mode(*m_scheduler, paths({"/bin/zsh"}));
        std::optional<QList<CaptureResult>> results;
        // The cd for the first command stays in force, so the second pwd, which has no directory
        // of its own, prints the same place.
        auto task = runBatch(&mode,
                             {CommandSpec{"/bin/pwd", {"-P"}, cwd}, CommandSpec{"/bin/pwd", {"-P"}, std::nullopt},
                              CommandSpec{"/bin/sh", {"-c", "echo oops >&2; exit 4"}, std::nullopt},
                              // Not the shell's 127: a program that is not there could not be started.
                              CommandSpec{"/nonexistent/xcrun", {"simctl"}, std::nullopt},
                              CommandSpec{"/bin/echo", {"after"}, std::nullopt}},
                             &results);
        // The shell writes the statuses in turn: the last one there means all are.
        QVERIFY(waitForExitStatus("exit4.txt"));
        // exit4.txt is the last status the shell writes, so a single poll interval lets the runner
        // read all five.
        m_scheduler->advance(TerminalCommandRunner::Options{}.exitPollInterval);
        QVERIFY(results);
        const QString here = QDir(cwd).canonicalPath() + "\n";
        const CaptureResult missing{
            "", "The command \"/nonexistent/xcrun\" could not be started: not found or not executable\n", -1};
        QCOMPARE(*results,
                 (QList<CaptureResult>{{here, "", 0}, {here, "", 0}, {"", "oops\n", 4}, missing, {"after\n", "", 0}}));
    }

    // kill -9 $PPID ends the zsh that runs the script, so neither exit1.txt nor exit2.txt is ever
    // written.
    void batchWhoseSecondNeverFinishes()
    {
        // The second command kills the shell that runs the script, so neither it nor the third ends.
        TerminalCommandRunner mode(*m_scheduler, paths({"/bin/zsh"}));
        std::optional<QList<CaptureResult>> results;
        auto task = runBatch(&mode,
                             {CommandSpec{"/bin/echo", {"done"}, std::nullopt},
                              CommandSpec{"/bin/sh", {"-c", "echo half; kill -9 $PPID"}, std::nullopt},
                              CommandSpec{"/bin/echo", {"never"}, std::nullopt}},
                             &results);
        QVERIFY(waitForExitStatus("exit0.txt"));
        // Even with exit0.txt present, the batch waits for all its commands and only gives up
        // after the full 180 s.
        m_scheduler->advance(179800ms);
        QVERIFY(!results);
        m_scheduler->advance(200ms);
        QVERIFY(results);
        QCOMPARE(results->size(), 3);
        QCOMPARE(results->at(0), (CaptureResult{"done\n", "", 0}));
        // Only the status of the second command is checked, since how much of "half" reached its
        // out file is not fixed.
        QCOMPARE(results->at(1).status, -1);
        QCOMPARE(results->at(2), (CaptureResult{"", "", -1}));
    }

    void emptyBatchStillLeavesItsScript()
    {
        // /bin/true never runs the script; an empty batch has nothing to wait for, so the results
        // come back at once.
        TerminalCommandRunner mode(*m_scheduler, paths({"/bin/true"}));
        std::optional<QList<CaptureResult>> results;
        auto task = runBatch(&mode, {}, &results);
        QVERIFY(results);
        QVERIFY(results->isEmpty());
        const QStringList dirs = folders(commandsDir());
        QCOMPARE(dirs.size(), 1);
        QCOMPARE(readFile(dirs.first() + "/run.command"), QByteArray("#!/bin/zsh"));
    }

    void sessionRunsTheToolOnThePipeAndTheLog()
    {
        FakeTools fakes;
        FakeResponse response;
        response.stdoutData = "one\ntwo\nthree";
        // keepRunning leaves the fake alive after its output, so it can answer "r" from stdin with
        // "reloaded".
        response.keepRunning = true;
        response.onInput.insert("r", "reloaded\n");
        fakes.respond("flutter", "attach", response);

        TerminalCommandRunner::Options options;
        // The log poll runs in real time on its own thread, so a short interval makes log bytes
        // arrive quickly.
        options.logPollInterval = 5ms;
        TerminalCommandRunner mode(*m_scheduler, paths({"/bin/zsh"}), options);
        std::mutex mutex;
        QByteArray log;
        // The callback runs on the poll thread, so the log buffer is shared behind a mutex.
        auto session = mode.startSession(FakeTools::path("flutter"), {"attach", "-d", "x"}, m_tmp->path(),
                                         [&](const QByteArray &bytes) {
                                             std::lock_guard lock(mutex);
                                             log += bytes;
                                         });
        QVERIFY(session);
        QVERIFY(QFileInfo(session->sessionDir()).fileName().startsWith("session-"));
        auto logSoFar = [&] {
            std::lock_guard lock(mutex);
            return log;
        };
        QTRY_COMPARE_WITH_TIMEOUT(logSoFar(), QByteArray("one\ntwo\nthree"), 10000);
        // The control fifo is created readable and writable by its owner only.
        QCOMPARE(modeOf(session->sessionDir() + "/ctl.fifo"), 0600);

        // send writes to the control fifo, which is the tool's stdin.
        session->send("r\n");
        QTRY_COMPARE_WITH_TIMEOUT(logSoFar(), QByteArray("one\ntwo\nthreereloaded\n"), 10000);
        const FakeCall call = fakes.calls("flutter").first();
        QCOMPARE(call.stdinData, QByteArray("r\n"));
        // The shell recorded its own id and became the tool.
        QCOMPARE(readFile(session->sessionDir() + "/pid.txt").trimmed().toLongLong(), call.pid);

        session->stop();
        // Polling has ended by the time stop returns.
        QVERIFY(!session->isPolling());
        // kill with signal 0 only checks whether the pid still exists; a nonzero return means the
        // tool is gone.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(call.pid), 0) != 0, 10000);
        QVERIFY(!fakes.calls("flutter").first().exitStatus); // it was killed, it did not end on its own
    }

    void runnerSessionDeliversCompleteLinesOnly()
    {
        // Through the runner: the log's bytes are split like a pipe's, but a log never ends, so an
        // unterminated last line stays unsaid, also after stop.
        FakeTools fakes;
        FakeResponse response;
        response.stdoutData = "one\ntwo\nthree";
        fakes.respond("flutter", "attach", response);
        TerminalCommandRunner::Options options;
        options.logPollInterval = 5ms;
        TerminalProcessFactory factory(*m_scheduler, paths({"/bin/zsh"}), options);

        std::mutex mutex;
        QStringList lines;
        // The factory wraps the runner's session and turns log bytes into lines through a line
        // buffer.
        const std::unique_ptr<SessionProcess> sandboxed = factory.create(
            FakeTools::path("flutter"), {"attach"}, std::nullopt,
            [&](const QString &line) {
                std::lock_guard lock(mutex);
                lines << line;
            },
            [](const ProcessExit &) { qFatal("the end of a terminal's session cannot be seen"); });
        // The thread ids taken before start let the test find the threads that start creates, by
        // difference.
        const QSet<QString> threadsBefore = threadIds();
        sandboxed->start();
        auto seen = [&] {
            std::lock_guard lock(mutex);
            return lines;
        };
        QTRY_COMPARE_WITH_TIMEOUT(seen(), (QStringList{"one", "two"}), 10000);
        // The tool has ended, the poll has read its whole log, "three" included, and has since read
        // at its end a few times more (the threads the start made read nothing else). Stop waits out
        // a read under way, so whatever those reads would say has been said once it returns.
        QTRY_VERIFY_WITH_TIMEOUT(!fakes.calls("flutter").isEmpty() && fakes.calls("flutter").first().exitStatus, 10000);
        const QStringList sessions = folders(paths({}).appDataDir, QStringLiteral("session-*"));
        QCOMPARE(sessions.size(), 1);
        const QString log = sessions.first() + QStringLiteral("/attach.log");
        // An offset at the full output length shows that the poll has read "three" as well.
        QTRY_COMPARE_WITH_TIMEOUT(readOffset(log), qint64(response.stdoutData.size()), 10000);
        const QSet<QString> started = threadIds() - threadsBefore;
        const qint64 readsAtTheEnd = readCalls(started);
        // Three more reads at end of file by the started threads prove the poll kept looking after
        // reading everything.
        QTRY_VERIFY_WITH_TIMEOUT(readCalls(started) >= readsAtTheEnd + 3, 10000);
        sandboxed->stop();
        // "three" never ends with a line feed, so it stays unsaid even after stop.
        QCOMPARE(seen(), (QStringList{"one", "two"}));
    }

    void sessionDescriptorsStayOurs()
    {
        // A descriptor we leak on purpose must not reach the script; ours are close-on-exec.
        const int leaked = ::open("/dev/null", O_RDONLY);
        QVERIFY(leaked >= 0);
        TerminalCommandRunner::Options options;
        options.logPollInterval = 5ms;
        TerminalCommandRunner mode(*m_scheduler, paths({"/bin/zsh"}), options);
        std::mutex mutex;
        QByteArray log;
        // ls /proc/$$/fd lists the descriptors of the sh that the script exec'd into, written to
        // the log.
        auto session = mode.startSession("/bin/sh", {"-c", "ls /proc/$$/fd"}, std::nullopt, [&](const QByteArray &bytes) {
            std::lock_guard lock(mutex);
            log += bytes;
        });
        QVERIFY(session);
        // The listing is complete once the log ends with a line feed.
        QTRY_VERIFY_WITH_TIMEOUT(([&] { std::lock_guard lock(mutex); return log.endsWith('\n'); })(), 10000);
        const QList<QByteArray> fds = [&] { std::lock_guard lock(mutex); return log.trimmed().split('\n'); }();
        QVERIFY2(!fds.contains(QByteArray::number(leaked)), log.constData());

        int ours = 0;
        for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System)) {
            if (!fd.symLinkTarget().startsWith(session->sessionDir()))
                continue;
            ++ours;
            const QByteArray info = readFile("/proc/self/fdinfo/" + fd.fileName());
            // The fdinfo flags field is octal, hence base 8 when testing for O_CLOEXEC.
            const QByteArray flags = info.mid(info.indexOf("flags:") + 6).trimmed().split('\n').first();
            QVERIFY2(flags.toInt(nullptr, 8) & O_CLOEXEC, info.constData());
        }
        // The runner holds exactly two descriptors in the session folder: its writer on ctl.fifo
        // and its reader on attach.log.
        QCOMPARE(ours, 2); // the control pipe and the log
        session->stop();
        ::close(leaked);
    }

    void stopSignalsOnlyARealOtherProcess_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("group leader") << "leader";
        QTest::newRow("not a leader") << "member";
        QTest::newRow("missing") << "missing";
        QTest::newRow("ok") << "ok";
        // Besides real processes, pid.txt may be absent, unparsable, out of range, zero, negative,
        // init, or this process's own pid or group; none of those may be signalled.
        QTest::newRow("empty") << "";
        QTest::newRow("too large") << "2147483648";
        QTest::newRow("zero") << "0";
        QTest::newRow("minus one") << "-1";
        QTest::newRow("init") << "1";
        QTest::newRow("our pid") << "self";
        QTest::newRow("our group") << "group";
    }

    void stopSignalsOnlyARealOtherProcess()
    {
        QFETCH(QString, kind);
        QList<std::pair<pid_t, int>> sent;
        TerminalCommandRunner::Options options;
        options.logPollInterval = 5ms;
        // The hook records signals instead of sending them, so the unsafe pids in the data are
        // never actually signalled.
        options.sendSignal = [&](pid_t pid, int signal) {
            sent.append({pid, signal});
            return 0;
        };
        // Nothing runs the script: the test writes pid.txt itself.
        TerminalCommandRunner mode(*m_scheduler, paths({"/bin/true"}), options);
        // /bin/true never runs the script, so pid.txt exists only if the test writes it below.
        auto session = mode.startSession("/x", {}, std::nullopt, [](const QByteArray &) {});
        QVERIFY(session);

        pid_t child = -1;
        QByteArray pidText = kind.toUtf8();
        if (kind == "leader" || kind == "member") {
            child = spawnSleeper(kind == "leader");
            QVERIFY(child > 0);
            // A trailing line feed is included, as echo would leave it.
            pidText = QByteArray::number(child) + "\n";
        } else if (kind == "self") {
            pidText = QByteArray::number(::getpid());
        } else if (kind == "group") {
            pidText = QByteArray::number(::getpgrp());
        }
        if (kind != "missing")
            writeFile(session->sessionDir() + "/pid.txt", pidText);

        // A reader on the control pipe sees its end once our writer is gone.
        const int reader = ::open(QFile::encodeName(session->sessionDir() + "/ctl.fifo").constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        session->stop();
        // The group too when the process does not lead it: the tool may be gone from a group that
        // its children still make up.
        QList<std::pair<pid_t, int>> expected;
        if (kind == "leader" || kind == "member")
            expected = {{-child, SIGTERM}, {child, SIGTERM}};
        QCOMPARE(sent, expected);
        QVERIFY(!session->isPolling());
        // The poll thread closes the log itself, once it has seen the stop.
        QTRY_COMPARE(descriptorsUnder(session->sessionDir(), reader), 0);
        char byte = 0;
        // read returns 0 (end of file) because no writer holds the fifo any more.
        QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
        session->send("r\n");
        // A send after stop writes nothing into the fifo.
        QCOMPARE(::read(reader, &byte, 1), ssize_t(0));

        session->stop();
        // A second stop reads pid.txt again and sends the same signals again.
        QCOMPARE(sent, expected + expected);
        ::close(reader);
        if (child > 0)
            endSleeper(child);
    }

    void stopEndsALiveGroup_data()
    {
        QTest::addColumn<bool>("toolEnded");
        QTest::newRow("the tool leads its group") << false;
        QTest::newRow("the tool has ended, its child lives on") << true;
    }
    void stopEndsALiveGroup()
    {
        // The real signals: whatever is left of the recorded process's group ends on SIGTERM.
        QFETCH(bool, toolEnded);
        TerminalCommandRunner mode(*m_scheduler, paths({"/bin/true"}));
        auto session = mode.startSession("/x", {}, std::nullopt, [](const QByteArray &) {});
        QVERIFY(session);
        const QString childFile = m_tmp->filePath("child");
        // sh puts a sleep in the background, writes the sleep's pid to the file given as $0, and
        // exits; the sleep lives on in the group that the ended sh led.
        const pid_t tool = toolEnded ? spawnProgram({"sh", "-c", "sleep 300 & echo $! > \"$0\"", QFile::encodeName(childFile)}, true)
                                     : spawnSleeper(true);
        QVERIFY(tool > 0);
        pid_t survivor = tool;
        if (toolEnded) {
            int status = 0;
            QCOMPARE(::waitpid(tool, &status, 0), tool);
            QTRY_VERIFY(!readFile(childFile).trimmed().isEmpty());
            survivor = pid_t(readFile(childFile).trimmed().toInt());
            // The survivor's group id is the ended tool's pid, so signalling the group -tool
            // reaches it.
            QCOMPARE(::getpgid(survivor), tool);
        }
        writeFile(session->sessionDir() + "/pid.txt", QByteArray::number(tool) + "\n");
        session->stop();
        if (toolEnded) {
            const bool ended = QTest::qWaitFor([&] { return isGone(survivor); }, 10000);
            ::kill(survivor, SIGKILL); // a survivor would hold the test's output open
            QVERIFY(ended);
            return;
        }
        int status = 0;
        QCOMPARE(::waitpid(tool, &status, 0), tool);
        // The sleeper was ended by SIGTERM from stop, not by any other signal.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGTERM);
    }

    void aLogLineWithoutLineFeedIsCut()
    {
        // Through the runner: 300000 bytes with no line feed arrive as pieces of the line bound; what is
        // left stays unsaid, as any unterminated last line of a log.
        std::mutex mutex;
        QList<qsizetype> sizes;
        // The runner is handed to TerminalProcess directly, without a factory.
        TerminalProcess sandboxed(TerminalCommandRunner(*m_scheduler, paths({"/bin/zsh"})), "/bin/sh",
                                  {"-c", "head -c 300000 /dev/zero | tr '\\0' x"}, std::nullopt,
                                  [&](const QString &line) {
                                      std::lock_guard lock(mutex);
                                      // A line made only of 'x' is recorded by its length, and
                                      // anything else as -1, so any wrong byte makes the
                                      // comparison fail.
                                      sizes << (line.count(QLatin1Char('x')) == line.size() ? line.size() : -1);
                                  });
        sandboxed.start();
        auto seen = [&] {
            std::lock_guard lock(mutex);
            return sizes;
        };
        // 300000 / maxLineBytes full pieces, each maxLineBytes long; the remainder has no line
        // feed, so it is never passed on.
        const QList<qsizetype> pieces(300000 / LineBuffer::maxLineBytes, LineBuffer::maxLineBytes);
        QTRY_COMPARE_WITH_TIMEOUT(seen(), pieces, 10000);
        sandboxed.stop();
        QCOMPARE(seen(), pieces);
    }

    void noReadAfterStopReturns()
    {
        TerminalCommandRunner::Options options;
        options.logPollInterval = 1ms;
        TerminalCommandRunner mode(*m_scheduler, paths({"/bin/true"}), options);
        // Twenty rounds give a race between a read and stop more chances to show up.
        for (int round = 0; round < 20; ++round) {
            std::atomic<qint64> received{0};
            auto session = mode.startSession("/x", {}, std::nullopt, [&](const QByteArray &bytes) { received += bytes.size(); });
            QVERIFY(session);
            std::atomic<bool> writing{true};
            // With /bin/true as launcher nothing writes the log, so the test's own thread appends
            // 100-byte runs to it.
            const int fd = ::open(QFile::encodeName(session->sessionDir() + "/attach.log").constData(),
                                  O_WRONLY | O_APPEND | O_CLOEXEC);
            QVERIFY(fd >= 0);
            std::thread writer([&] {
                const QByteArray line(100, 'x');
                while (writing)
                    (void)::write(fd, line.constData(), size_t(line.size()));
            });
            // The guard stops and joins the writer on every way out of the round, including a
            // failed QVERIFY.
            const auto endWriter = qScopeGuard([&] {
                writing = false;
                writer.join();
                ::close(fd);
            });
            QTRY_VERIFY_WITH_TIMEOUT(received > 0, 10000);
            session->stop();
            const qint64 atStop = received;
            // The poll closes its log once it has seen the stop; no read can follow that.
            QVERIFY(QTest::qWaitFor([&] { return descriptorsUnder(session->sessionDir(), fd) == 0; }, 10000));
            QCOMPARE(received.load(), atStop);
        }
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestTerminalMode)
#include "tst_terminalmode.moc"
