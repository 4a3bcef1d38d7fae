/*
 * Tests ShortCommandRunner, which runs a command to its end and returns a CaptureResult holding
 * the decoded standard output, the decoded standard error and an exit status. The capture rows
 * cover normal output, a working directory, invalid UTF-8, death by a signal, and launch failures,
 * where the status is -1 and a message is carried. captureAll is checked three ways: every command
 * of a batch must run at the same time rather than in a bounded pool, results must come back in
 * input order, and FakeTools must record which scripted response answered each concurrent call.
 */
#include "engine/process/shortcommandrunner.h"
#include "fakes/faketools.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace kestrival;
using namespace kestrival::testing;
using namespace std::chrono_literals;

namespace {
// Builds the arguments for /bin/sh -c, so each row can give its command as one script.
QStringList shell(const QString &script) { return {QStringLiteral("-c"), script}; }
const QString sh = QStringLiteral("/bin/sh");
} // namespace

// Short commands run to their end: output, errors, status, side by side in a batch.
class TestShortCommandRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The status column holds the exit code, the signal number for a killed process (9 when the
    // shell sends kill -9 to itself) or -1 when nothing could be started, which includes a missing
    // working directory and an embedded NUL.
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
        // Octal 377 is never valid UTF-8, and a lone 303 is a lead byte with nothing after it.
        // Each of these becomes one U+FFFD in its own stream, and the other characters are kept.
        QTest::newRow("invalid UTF-8 repaired")
            << sh << shell("printf 'x\\377'; printf '\\303' >&2") << "" << QStringLiteral("x\ufffd")
            << QStringLiteral("\ufffd") << 0;
        // The shell kills itself with $$, so both streams stay empty and the status reports the
        // signal, not an exit code.
        QTest::newRow("killed by a signal") << sh << shell("kill -9 $$") << "" << "" << "" << 9;
        QTest::newRow("missing program") << "/nonexistent/program" << QStringList{} << "" << "" << "*" << -1;
        QTest::newRow("missing working directory") << "/bin/true" << QStringList{} << "/nonexistent" << ""
                                                   << "*" << -1;
        // A NUL cannot pass through an exec argument or program path. Both rows must fail before
        // launch with -1 and a message, rather than run a truncated command.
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
        // An empty column stands for no working directory, so the command keeps the runner's own.
        const std::optional<QString> dir = cwd.isEmpty() ? std::nullopt : std::optional(cwd);
        // waitFor drives the coroutine to completion in a local event loop, so the result is final
        // here.
        const CaptureResult r = QCoro::waitFor(ShortCommandRunner().capture({executable, arguments, dir}));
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
        const CaptureResult r = QCoro::waitFor(ShortCommandRunner().capture(
            {sh, shell("head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 1048576 /dev/zero | tr '\\0' o")}));
        // Full sizes on both streams show nothing was dropped. The first and last characters show
        // the streams were neither swapped nor mixed.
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
        // Saves the current mask, which is restored once the batch is done, and supplies the CPUs
        // the two are picked from.
        QCOMPARE(sched_getaffinity(0, sizeof saved, &saved), 0);
        cpu_set_t two;
        CPU_ZERO(&two);
        // Takes the first two CPUs the process is allowed to use, whichever numbers they have.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        }
        // Pins the calling thread to those two. Processes it starts inherit the mask.
        QCOMPARE(sched_setaffinity(0, sizeof two, &two), 0);

        QTemporaryDir marks;
        // $0 is the marks folder and $1 the command's name. Each command touches its mark, then
        // waits up to 200 rounds of 20 ms (about 4 s) until four marks exist, and prints its name
        // with the count it saw. b sleeps 0.2 s more, so it finishes last.
        const QString barrier = QStringLiteral(
            "touch \"$0/$1\"; i=0; while [ $(ls \"$0\" | wc -l) -lt 4 ] && [ $i -lt 200 ]; do sleep 0.02; "
            "i=$((i+1)); done; [ \"$1\" = b ] && sleep 0.2; echo \"$1 $(ls \"$0\" | wc -l)\"");
        QList<CommandSpec> commands;
        for (const char *name : {"a", "b", "c", "d"})
            commands << CommandSpec{sh, {"-c", barrier, marks.path(), name}, std::nullopt};
        // A missing program in the same batch fails alone, with -1, and does not disturb the four
        // others.
        commands << CommandSpec{"/nonexistent/program", {}, std::nullopt};
        const QList<CaptureResult> results = QCoro::waitFor(ShortCommandRunner().captureAll(commands));
        // Restored before the checks, so a failing QCOMPARE, which returns at once, cannot leave
        // the thread pinned.
        sched_setaffinity(0, sizeof saved, &saved);

        QCOMPARE(results.size(), 5);
        QCOMPARE(results[0].output, QStringLiteral("a 4\n"));
        QCOMPARE(results[1].output, QStringLiteral("b 4\n")); // the slowest, still in its place
        QCOMPARE(results[2].output, QStringLiteral("c 4\n"));
        QCOMPARE(results[3].output, QStringLiteral("d 4\n"));
        QCOMPARE(results[4].status, -1);
        QVERIFY(!results[4].errorOutput.isEmpty());

        // An empty batch yields an empty list.
        QVERIFY(QCoro::waitFor(ShortCommandRunner().captureAll({})).isEmpty());
    }

    // Three scripted calls run at once. The fake picks a response by argument key, by named key or
    // by "default", and records for each call which one answered it.
    void fakeToolsRecordConcurrentCalls()
    {
        FakeTools fakes;
        fakes.respond("flutter", FakeTools::argsKey({"devices", "--machine"}), {.stdoutData = "[]\n"});
        fakes.respond("flutter", "emulators", {.stdoutData = "none\n", .stderrData = "warn\n", .exitStatus = 2});
        fakes.respond("xcrun", "default", {.stdoutData = "{}\n"});
        QTemporaryDir cwd;
        const QList<CaptureResult> results = QCoro::waitFor(ShortCommandRunner().captureAll({
            {FakeTools::path("flutter"), {"devices", "--machine"}, cwd.path()},
            {FakeTools::path("xcrun"), {"simctl", "list", "devices", "available", "--json"}, std::nullopt},
            {FakeTools::path("flutter"), {"emulators"}, std::nullopt},
        }));
        // Results follow input order, each as output, error output and status, whatever order the
        // commands finished in.
        QCOMPARE(results, (QList<CaptureResult>{{"[]\n", "", 0}, {"{}\n", "", 0}, {"none\n", "warn\n", 2}}));

        QList<FakeCall> calls = fakes.calls("flutter");
        QCOMPARE(calls.size(), 2);
        // The two flutter calls may be recorded in either order. Sorting by argument count puts
        // devices --machine first.
        std::sort(calls.begin(), calls.end(), [](auto &a, auto &b) { return a.arguments.size() > b.arguments.size(); });
        QCOMPARE(calls[0].arguments, (QStringList{"devices", "--machine"}));
        // The fake records the resolved working directory, so the comparison uses the canonical
        // path.
        QCOMPARE(calls[0].cwd, QDir(cwd.path()).canonicalPath());
        QCOMPARE(calls[0].response, QStringLiteral("devices --machine"));
        QCOMPARE(calls[1].response, QStringLiteral("emulators"));
        // No key matches the xcrun arguments, so the "default" response answered the call.
        QCOMPARE(fakes.calls("xcrun").value(0).response, QStringLiteral("default"));
    }
};

// Runs without a GUI application. The core event loop is enough for waitFor and the test macros.
QTEST_GUILESS_MAIN(TestShortCommandRunner)
#include "tst_shortcommandrunner.moc"
