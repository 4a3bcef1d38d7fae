#pragma once

#include "engine/core/enginepaths.h"
#include "engine/process/processinterfaces.h"
#include "engine/process/terminalcommandrunner.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kestrival {

/// @brief A Flutter session run as a script in a terminal window (TerminalCommandRunner), for when the
/// application may not start child processes itself: its control pipe is the session's input, its
/// log the session's output, cut into lines as a pipe's are (LineBuffer). A log never ends, so an
/// unterminated last line stays unsaid, and the end of the session is never seen (no `onExit`).
/// start/send/stop from one thread (the main thread); `onOutput` runs on the session's poll thread.
class TerminalProcess final : public SessionProcess
{
public:
    TerminalProcess(TerminalCommandRunner terminal, QString executable, QStringList arguments, std::optional<QString> cwd,
                    LineCallback onOutput);
    ~TerminalProcess() override;
    TerminalProcess(const TerminalProcess &) = delete;
    TerminalProcess &operator=(const TerminalProcess &) = delete;

    /// Hands the script to the terminal, once; nothing is launched when the session cannot be made
    /// (a word no shell can carry, a folder, pipe or thread that cannot be had).
    void start() override;
    void send(const QString &text) override;
    void stop() override;

    /// The session started: its script was handed to the terminal.
    bool isRunning() const { return bool(m_session); }

private:
    struct Output;

    const TerminalCommandRunner m_terminal;
    const QString m_executable;
    const QStringList m_arguments;
    const std::optional<QString> m_cwd;
    std::shared_ptr<Output> m_output;
    std::unique_ptr<TerminalSession> m_session;
    bool m_started = false;
};

/// @brief Makes TerminalProcess sessions: the process factory inside an app sandbox, where the
/// session runs in a terminal window. The runner of its short commands is TerminalCommandRunner itself.
class TerminalProcessFactory final : public ProcessFactory
{
public:
    TerminalProcessFactory(Scheduler &scheduler, EnginePaths paths, TerminalCommandRunner::Options options = {});
    /// `onExit` is never called: the end of a terminal's session cannot be seen.
    std::unique_ptr<SessionProcess> create(const QString &executable, const QStringList &arguments,
                                           const std::optional<QString> &cwd, LineCallback onOutput,
                                           ExitCallback onExit) override;
    /// Nothing to wait for: the terminal's sessions are not our children.
    void finishSessions() override {}

private:
    Scheduler &m_scheduler;
    EnginePaths m_paths;
    TerminalCommandRunner::Options m_options;
};

} // namespace kestrival
