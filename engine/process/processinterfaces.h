#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrival {

/// @brief Result of one short command: its whole standard output and error, and its exit status
/// (-1 when it could not start or its status is unknown).
struct CaptureResult
{
    QString output;
    QString errorOutput;
    int status = -1;
    /// It ran past its time limit and was ended: the output is what it printed until then.
    bool timedOut = false;

    friend bool operator==(const CaptureResult &, const CaptureResult &) = default;
};

/// @brief One short command of a batch: program path, arguments, optional working directory, and
/// how long it may run (zero: no limit).
struct CommandSpec
{
    QString executable;
    QStringList arguments;
    std::optional<QString> cwd;
    /// Past it the command's process group is ended as a stopped session's is (SIGTERM, then SIGKILL
    /// after the runner's kill delay), and its result says so. Measured on the runner's scheduler.
    std::chrono::nanoseconds timeLimit{0};
};

/// Called once per output line, on the process's own worker thread, without the line terminator.
using LineCallback = std::function<void(const QString &line)>;

/// @brief How a child ended: its exit status, or the signal that ended it.
struct ProcessExit
{
    /// The exit status when `signal` is 0; -1 when the end could not be read.
    int status = 0;
    /// The signal that ended the child; 0 when it exited by itself.
    int signal = 0;

    bool succeeded() const { return signal == 0 && status == 0; }
    friend bool operator==(const ProcessExit &, const ProcessExit &) = default;
};

/// Called once when a session child has ended and both of its output streams are closed, after its
/// last line, on a worker thread of the process (never at the same time as a line).
using ExitCallback = std::function<void(const ProcessExit &exit)>;

/// @brief A long-lived child (the Flutter session). start/send/stop return at once and are called
/// from one thread (the main thread). Releasing a started instance stops its child.
class SessionProcess
{
public:
    virtual ~SessionProcess() = default;
    virtual void start() = 0;
    virtual void send(const QString &text) = 0;
    virtual void stop() = 0;
};

/// @brief Makes session processes; the real one makes SessionChild, tests make scripted fakes.
class ProcessFactory
{
public:
    virtual ~ProcessFactory() = default;
    /// `onExit` reports the child's end; it is never called for a session run in a terminal window,
    /// whose end cannot be seen.
    [[nodiscard]] virtual std::unique_ptr<SessionProcess> create(const QString &executable, const QStringList &arguments,
                                                   const std::optional<QString> &cwd, LineCallback onOutput,
                                                   ExitCallback onExit) = 0;
    /// Blocks until every session child made here has ended with its whole process group, also those
    /// already released: a group still there when its grace period after the stop has passed is
    /// killed. Children not stopped yet are stopped first. For the application's very end.
    virtual void finishSessions() = 0;
};

/// @brief Runs short commands to completion. Never fails: every path ends in a result.
class CommandRunner
{
public:
    virtual ~CommandRunner() = default;
    [[nodiscard]] virtual QCoro::Task<CaptureResult> capture(CommandSpec command) = 0;
    /// All commands at once; results in input order, ("", "", -1) for one that yields nothing.
    [[nodiscard]] virtual QCoro::Task<QList<CaptureResult>> captureAll(QList<CommandSpec> commands) = 0;
    /// Blocks until every command still running has ended with its whole process group: each is
    /// sent SIGTERM and killed when still there after the kill delay. For the application's very
    /// end. Nothing for a runner whose commands are not its children.
    virtual void finishCommands() {}
};

} // namespace kestrival
