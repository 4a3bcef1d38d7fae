/*
 * Adapts a terminal session to the session-process interface. start hands the script to
 * TerminalCommandRunner once, and send and stop go to the session when one was made. The log's
 * bytes reach onOutput through a shared Output, which cuts them into lines under its mutex. Both
 * the instance and the poll's callback hold that Output, so destroying the instance only turns
 * listening off and never frees what the poll thread may still be feeding.
 */
#include "engine/process/terminalprocess.h"

#include "engine/process/linebuffer.h"

#include <mutex>

namespace kestrival {

// Lives as long as the instance or its session's poll, whichever is longer.
struct TerminalProcess::Output
{
    std::mutex mutex;
    // Cleared by release; after that, bytes still arriving on the poll thread are dropped without
    // reaching the line buffer or onOutput.
    bool listening = true;
    LineCallback onOutput;
    LineBuffer buffer;

    void feed(const QByteArray &bytes)
    {
        std::lock_guard lock(mutex);
        if (listening)
            buffer.append(bytes.constData(), bytes.size(), onOutput);
    }
    void release()
    {
        std::lock_guard lock(mutex);
        listening = false;
    }
};

TerminalProcess::TerminalProcess(TerminalCommandRunner terminal, QString executable, QStringList arguments,
                                 std::optional<QString> cwd, LineCallback onOutput)
    : m_terminal(std::move(terminal))
    , m_executable(std::move(executable))
    , m_arguments(std::move(arguments))
    , m_cwd(std::move(cwd))
    , m_output(std::make_shared<Output>())
{
    m_output->onOutput = std::move(onOutput);
}

// Releasing the instance ends the log poll; the session in the terminal runs on, as the terminal's.
TerminalProcess::~TerminalProcess()
{
    m_output->release();
}

void TerminalProcess::start()
{
    // A second start does nothing, even when the first one made no session.
    if (m_started)
        return;
    m_started = true;
    // The callback captures its own shared pointer, so the Output stays alive for the poll even
    // after this instance is destroyed.
    const std::shared_ptr<Output> output = m_output;
    m_session = m_terminal.startSession(m_executable, m_arguments, m_cwd,
                                        [output](const QByteArray &bytes) { output->feed(bytes); });
}

void TerminalProcess::send(const QString &text)
{
    if (m_session)
        m_session->send(text);
}

void TerminalProcess::stop()
{
    if (m_session)
        m_session->stop();
}

TerminalProcessFactory::TerminalProcessFactory(Scheduler &scheduler, EnginePaths paths, TerminalCommandRunner::Options options)
    : m_scheduler(scheduler), m_paths(std::move(paths)), m_options(std::move(options))
{
}

std::unique_ptr<SessionProcess> TerminalProcessFactory::create(const QString &executable, const QStringList &arguments,
                                                               const std::optional<QString> &cwd, LineCallback onOutput,
                                                               ExitCallback)
{
    // The exit callback is dropped here, since a terminal session's end is never seen.
    return std::make_unique<TerminalProcess>(TerminalCommandRunner(m_scheduler, m_paths, m_options), executable, arguments,
                                             cwd, std::move(onOutput));
}

} // namespace kestrival
