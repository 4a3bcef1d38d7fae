#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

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

    friend bool operator==(const CaptureResult &, const CaptureResult &) = default;
};

/// @brief One short command of a batch: program path, arguments, optional working directory.
struct CommandSpec
{
    QString executable;
    QStringList arguments;
    std::optional<QString> cwd;
};

/// Called once per output line, on the process's own worker thread, without the line terminator.
using LineCallback = std::function<void(const QString &line)>;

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

/// @brief Makes session processes; the real one makes StreamingProcess, tests make scripted fakes.
class ProcessFactory
{
public:
    virtual ~ProcessFactory() = default;
    virtual std::unique_ptr<SessionProcess> create(const QString &executable, const QStringList &arguments,
                                                   const std::optional<QString> &cwd, LineCallback onOutput) = 0;
};

/// @brief Runs short commands to completion. Never fails: every path ends in a result.
class CommandRunner
{
public:
    virtual ~CommandRunner() = default;
    virtual QCoro::Task<CaptureResult> capture(CommandSpec command) = 0;
    /// All commands at once; results in input order, ("", "", -1) for one that yields nothing.
    virtual QCoro::Task<QList<CaptureResult>> captureAll(QList<CommandSpec> commands) = 0;
};

} // namespace kestrival
