#pragma once

#include "engine/core/enginepaths.h"
#include "engine/core/scheduler.h"
#include "engine/process/processinterfaces.h"
#include "engine/process/uniquefd.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace kestrival {

class TerminalSession;

/// @brief Running the tools through scripts that a terminal window runs, for when the application may
/// not start child processes itself (inside an app sandbox). A session talks to its script through a
/// control pipe and a log file; short commands leave their output and exit status in files that are
/// polled. Every folder and file is left behind.
class TerminalCommandRunner : public CommandRunner
{
public:
    using SignalSender = std::function<int(pid_t pid, int signal)>;

    struct Options
    {
        /// Gap between two reads of a session's log.
        Scheduler::Duration logPollInterval = std::chrono::milliseconds(200);
        /// Gap between two checks for a short command's exit status, and the number of checks.
        Scheduler::Duration exitPollInterval = std::chrono::milliseconds(200);
        int maxExitChecks = 900;
        /// How a stopped session's recorded process is signalled (kill(2) unless replaced).
        SignalSender sendSignal;
    };

    /// Commands wait on `scheduler`; the folders live under `paths.appDataDir`, scripts are opened
    /// with `paths.terminalLauncher`.
    TerminalCommandRunner(Scheduler &scheduler, EnginePaths paths, Options options);
    TerminalCommandRunner(Scheduler &scheduler, EnginePaths paths);

    /// True when `environment` holds APP_SANDBOX_CONTAINER_ID, whatever its value: the sessions and
    /// commands then run in a terminal window.
    static bool isSandboxed(const QProcessEnvironment &environment);

    /// One literal word for the shell: '…' with each ' written as '\''. None for a text holding a
    /// NUL character, which no shell word and no argument can carry.
    static std::optional<QString> shellQuote(const QString &word);
    /// The quoted executable followed by the quoted arguments, separated by single spaces.
    static std::optional<QString> commandWords(const QString &executable, const QStringList &arguments);

    static std::optional<QByteArray> sessionScript(const QString &sessionDir, const QString &executable,
                                                   const QStringList &arguments, const std::optional<QString> &cwd);
    static std::optional<QByteArray> commandScript(const QString &commandDir, const CommandSpec &command);
    static std::optional<QByteArray> batchScript(const QString &commandDir, const QList<CommandSpec> &commands);

    /// A 32-bit signed decimal after trimming: optional sign, then digits only.
    static std::optional<int> parseInteger(const QString &text);
    /// The status in "exit.txt" (single) or "exit<index>.txt"; none while missing or not a number.
    static std::optional<int> readExitCode(const QString &commandDir, int index, bool single);

    /// The application's folder, created if missing.
    QString applicationFolder() const;
    /// Hands a script to the terminal: launcher argv + the script path (the launcher looked for on
    /// the search path), detached, in a session of its own, standard input on /dev/null, with no
    /// descriptor of ours but the standard three. A launcher that cannot start is logged.
    void openInTerminal(const QString &scriptPath) const;

    /// Starts a Flutter session in a terminal. `onBytes` gets the log's bytes, in order, on the
    /// session's poll thread. None, with nothing launched, when an argument or the folder cannot be
    /// passed to the shell, or when the session's folder, control pipe, log, script or poll thread cannot be
    /// made.
    [[nodiscard]] std::unique_ptr<TerminalSession> startSession(const QString &executable, const QStringList &arguments,
                                                  const std::optional<QString> &cwd,
                                                  std::function<void(const QByteArray &)> onBytes) const;

    QCoro::Task<CaptureResult> capture(CommandSpec command) override;
    QCoro::Task<QList<CaptureResult>> captureAll(QList<CommandSpec> commands) override;

    /// The error output of a command refused because a word holds a NUL character.
    static QString unquotableMessage();

private:
    QString newCommandFolder() const;

    Scheduler &m_scheduler;
    EnginePaths m_paths;
    Options m_options;
};

/// @brief One Flutter session run by a terminal script: keystrokes go to the control pipe, the log is
/// polled on a thread of its own, stop signals the process the script recorded. Caller's thread
/// (the main thread) for send and stop.
class TerminalSession
{
public:
    ~TerminalSession();
    TerminalSession(const TerminalSession &) = delete;
    TerminalSession &operator=(const TerminalSession &) = delete;

    QString sessionDir() const { return m_sessionDir; }
    /// Writes the text to the control pipe; nothing after stop or when the pipe could not be opened.
    void send(const QString &text);
    /// Ends the log poll (no read and no `onBytes` after this returns), signals the recorded process
    /// and its group, and closes the control pipe so the tool reads the end of its input. Again on a
    /// second call: the signals are sent again.
    void stop();
    bool isPolling() const;

private:
    friend class TerminalCommandRunner;
    struct Poll;
    TerminalSession() = default;

    QString m_sessionDir;
    UniqueFd m_fifo;
    TerminalCommandRunner::SignalSender m_sendSignal;
    std::shared_ptr<Poll> m_poll;
};

} // namespace kestrival
