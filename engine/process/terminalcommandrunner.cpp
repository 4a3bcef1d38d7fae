#include "engine/process/terminalcommandrunner.h"
#include "engine/core/detachedthread.h"

#include "engine/process/childspawn.h"
#include "engine/process/uniquefd.h"
#include "engine/core/enginelogging.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrival {

namespace {

QString upperUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The redirections and "cd" lines of one command in a command script.
std::optional<QStringList> commandLines(const QString &dir, const CommandSpec &command, const QString &suffix)
{
    const auto words = TerminalCommandRunner::commandWords(command.executable, command.arguments);
    const auto out = TerminalCommandRunner::shellQuote(dir + QStringLiteral("/out") + suffix + QStringLiteral(".txt"));
    const auto err = TerminalCommandRunner::shellQuote(dir + QStringLiteral("/err") + suffix + QStringLiteral(".txt"));
    const auto exit = TerminalCommandRunner::shellQuote(dir + QStringLiteral("/exit") + suffix + QStringLiteral(".txt"));
    if (!words || !out || !err || !exit)
        return std::nullopt;
    QStringList lines;
    if (command.cwd) {
        const auto cwd = TerminalCommandRunner::shellQuote(*command.cwd);
        if (!cwd)
            return std::nullopt;
        lines << QStringLiteral("cd ") + *cwd + QStringLiteral(" 2>/dev/null");
    }
    // A program that is not there "could not be started", as with a spawned child (status -1),
    // rather than the shell's 127, which would read as the program's own failure.
    const auto program = TerminalCommandRunner::shellQuote(command.executable);
    const auto missing = TerminalCommandRunner::shellQuote(
        QStringLiteral("The command \"%1\" could not be started: not found or not executable").arg(command.executable));
    if (!program || !missing)
        return std::nullopt;
    lines << QStringLiteral("if command -v ") + *program + QStringLiteral(" > /dev/null 2>&1; then");
    lines << *words + QStringLiteral(" > ") + *out + QStringLiteral(" 2> ") + *err;
    lines << QStringLiteral("echo $? > ") + *exit;
    lines << QStringLiteral("else");
    lines << QStringLiteral("printf '%s\\n' ") + *missing + QStringLiteral(" > ") + *err;
    lines << QStringLiteral("echo -1 > ") + *exit;
    lines << QStringLiteral("fi");
    return lines;
}

// Every word of the command, and its folder, can be passed to the shell.
bool isQuotable(const CommandSpec &command)
{
    return TerminalCommandRunner::commandWords(command.executable, command.arguments)
        && (!command.cwd || TerminalCommandRunner::shellQuote(*command.cwd));
}

const QString shebang = QStringLiteral("#!/bin/zsh");

// Written whole or not at all, so the terminal never runs half a script. Empty when done, else
// what went wrong, naming the script.
QString writeScript(const QString &path, const QByteArray &script)
{
    if (const auto failure = WholeFile::write(path, script)) {
        const QString message = QStringLiteral("Could not write %1: %2").arg(path, *failure);
        qCWarning(lcTerminal).noquote() << message;
        return message;
    }
    if (::chmod(QFile::encodeName(path).constData(), 0755) != 0)
        qCWarning(lcTerminal) << "could not make" << path << "executable";
    return QString();
}

} // namespace

struct TerminalSession::Poll
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    std::thread thread;

    // Touched by the poll thread alone, so no read can ever meet a descriptor number that stop()
    // closed and the process reused.
    UniqueFd logFd;
    std::function<void(const QByteArray &)> onBytes;
    Scheduler::Duration interval;

    void run()
    {
        static constexpr qsizetype chunkSize = 64 * 1024;
        // A chatty tool must not keep one pass going forever.
        static constexpr int maxChunksPerPass = 16;
        QByteArray chunk(chunkSize, Qt::Uninitialized);
        std::unique_lock lock(mutex);
        while (!stopped) {
            for (int i = 0; i < maxChunksPerPass && !stopped; ++i) {
                const ssize_t n = ::read(logFd.get(), chunk.data(), size_t(chunkSize));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                onBytes(chunk.left(n));
                if (n < chunkSize)
                    break;
            }
            wake.wait_for(lock, interval, [this] { return stopped; });
        }
        logFd.reset();
    }
};

TerminalCommandRunner::TerminalCommandRunner(Scheduler &scheduler, EnginePaths paths, Options options)
    : m_scheduler(scheduler), m_paths(std::move(paths)), m_options(std::move(options))
{
    if (!m_options.sendSignal)
        m_options.sendSignal = [](pid_t pid, int signal) { return ::kill(pid, signal); };
}

TerminalCommandRunner::TerminalCommandRunner(Scheduler &scheduler, EnginePaths paths) : TerminalCommandRunner(scheduler, std::move(paths), Options{}) {}

bool TerminalCommandRunner::isSandboxed(const QProcessEnvironment &environment)
{
    return environment.contains(QStringLiteral("APP_SANDBOX_CONTAINER_ID"));
}

QString TerminalCommandRunner::unquotableMessage()
{
    return QStringLiteral("A command word holds a NUL character and cannot be passed to the shell");
}

std::optional<QString> TerminalCommandRunner::shellQuote(const QString &word)
{
    if (word.contains(QChar(0)))
        return std::nullopt;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

std::optional<QString> TerminalCommandRunner::commandWords(const QString &executable, const QStringList &arguments)
{
    auto words = shellQuote(executable);
    if (!words)
        return std::nullopt;
    for (const QString &argument : arguments) {
        const auto quoted = shellQuote(argument);
        if (!quoted)
            return std::nullopt;
        *words += QLatin1Char(' ') + *quoted;
    }
    return words;
}

std::optional<QByteArray> TerminalCommandRunner::sessionScript(const QString &sessionDir, const QString &executable,
                                                      const QStringList &arguments, const std::optional<QString> &cwd)
{
    const auto words = commandWords(executable, arguments);
    const auto pidFile = shellQuote(sessionDir + QStringLiteral("/pid.txt"));
    const auto fifo = shellQuote(sessionDir + QStringLiteral("/ctl.fifo"));
    const auto log = shellQuote(sessionDir + QStringLiteral("/attach.log"));
    if (!words || !pidFile || !fifo || !log)
        return std::nullopt;
    QStringList lines{shebang};
    if (cwd) {
        const auto quotedCwd = shellQuote(*cwd);
        if (!quotedCwd)
            return std::nullopt;
        lines << QStringLiteral("cd ") + *quotedCwd + QStringLiteral(" 2>/dev/null");
    }
    lines << QStringLiteral("echo $$ > ") + *pidFile;
    lines << QStringLiteral("exec ") + *words + QStringLiteral(" < ") + *fifo + QStringLiteral(" > ") + *log
            + QStringLiteral(" 2>&1");
    return lines.join(QLatin1Char('\n')).toUtf8();
}

std::optional<QByteArray> TerminalCommandRunner::commandScript(const QString &commandDir, const CommandSpec &command)
{
    const auto lines = commandLines(commandDir, command, QString());
    if (!lines)
        return std::nullopt;
    return (QStringList{shebang} + *lines).join(QLatin1Char('\n')).toUtf8();
}

std::optional<QByteArray> TerminalCommandRunner::batchScript(const QString &commandDir, const QList<CommandSpec> &commands)
{
    QStringList lines{shebang};
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const auto more = commandLines(commandDir, commands.at(i), QString::number(i));
        if (!more)
            return std::nullopt;
        lines << *more;
    }
    return lines.join(QLatin1Char('\n')).toUtf8();
}

std::optional<int> TerminalCommandRunner::parseInteger(const QString &text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    const QString trimmed = text.trimmed();
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    // Leading zeros may make the text long without making the number large.
    const QString digits = trimmed.mid(trimmed.front().isDigit() ? 0 : 1);
    qint64 value = 0;
    for (const QChar c : digits) {
        value = value * 10 + (c.unicode() - '0');
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    if (trimmed.front() == QLatin1Char('-'))
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

std::optional<int> TerminalCommandRunner::readExitCode(const QString &commandDir, int index, bool single)
{
    const QString name = single ? QStringLiteral("exit.txt") : QStringLiteral("exit%1.txt").arg(index);
    QFile file(commandDir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseInteger(QString::fromUtf8(file.readAll()));
}

QString TerminalCommandRunner::applicationFolder() const
{
    QDir().mkpath(m_paths.appDataDir);
    return m_paths.appDataDir;
}

QString TerminalCommandRunner::newCommandFolder() const
{
    const QString dir = applicationFolder() + QStringLiteral("/cmds/") + upperUuid();
    QDir().mkpath(dir);
    return dir;
}

void TerminalCommandRunner::openInTerminal(const QString &scriptPath) const
{
    if (m_paths.terminalLauncher.isEmpty())
        return;
    SpawnRequest request;
    request.executable = m_paths.terminalLauncher.front();
    request.arguments = m_paths.terminalLauncher.mid(1);
    request.arguments << scriptPath;
    request.newSession = true;
    request.inputFromNullDevice = true;
    request.searchPath = true;
    pid_t pid = 0;
    // No descriptor of ours but the standard three reaches the terminal or the script: one that held
    // a control pipe would keep the tool from ever seeing the end of its input after stop.
    if (const int error = spawnChild(request, EnvironmentBlock::current(), &pid)) {
        qCWarning(lcTerminal) << "could not open a terminal:" << m_paths.terminalLauncher << std::strerror(error);
        return;
    }
    // The launcher may outlive everything here; reap it whenever it ends.
    // Without one it stays a zombie until Kestrival ends.
    (void)startDetachedThread(lcTerminal(), QStringLiteral("reap the terminal launcher %1").arg(pid), [pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    });
}

std::unique_ptr<TerminalSession> TerminalCommandRunner::startSession(const QString &executable, const QStringList &arguments,
                                                            const std::optional<QString> &cwd,
                                                            std::function<void(const QByteArray &)> onBytes) const
{
    const QString dir = applicationFolder() + QStringLiteral("/session-") + upperUuid();
    const auto script = sessionScript(dir, executable, arguments, cwd);
    if (!script) {
        qCWarning(lcTerminal) << "session refused:" << unquotableMessage();
        return nullptr;
    }
    if (!QDir().mkpath(dir)) {
        qCWarning(lcTerminal) << "session not started: cannot create" << dir;
        return nullptr;
    }

    // The script reads the control pipe and writes the log; without either, the tool would wait
    // for its input for ever, or run unseen.
    const QByteArray fifoPath = QFile::encodeName(dir + QStringLiteral("/ctl.fifo"));
    if (::mkfifo(fifoPath.constData(), 0600) != 0) {
        qCWarning(lcTerminal, "session not started: cannot make %s: %s", fifoPath.constData(), std::strerror(errno));
        return nullptr;
    }
    // Read and write: opening does not wait for a reader, and the pipe keeps a writer while we hold it.
    UniqueFd fifo(::open(fifoPath.constData(), O_RDWR | O_CLOEXEC));
    // The log exists before the script runs, so the poll reads it from its first byte.
    const QByteArray logPath = QFile::encodeName(dir + QStringLiteral("/attach.log"));
    UniqueFd log(::open(logPath.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!fifo || !log) {
        qCWarning(lcTerminal, "session not started: cannot open its control pipe or log in %s: %s",
                  qPrintable(dir), std::strerror(errno));
        return nullptr;
    }

    // Before the poll thread: without its script the session never starts.
    const QString scriptPath = dir + QStringLiteral("/run.command");
    if (!writeScript(scriptPath, *script).isEmpty())
        return nullptr;

    auto poll = std::make_shared<TerminalSession::Poll>();
    poll->interval = m_options.logPollInterval;
    poll->onBytes = std::move(onBytes);
    poll->logFd = std::move(log);
    try {
        poll->thread = std::thread([poll] { poll->run(); });
    } catch (const std::system_error &) {
        qCWarning(lcTerminal) << "session not started: no thread to read its log";
        return nullptr;
    }

    std::unique_ptr<TerminalSession> session(new TerminalSession);
    session->m_sessionDir = dir;
    session->m_fifo = std::move(fifo);
    session->m_sendSignal = m_options.sendSignal;
    session->m_poll = std::move(poll);
    openInTerminal(scriptPath);
    return session;
}

QCoro::Task<CaptureResult> TerminalCommandRunner::capture(CommandSpec command)
{
    if (!isQuotable(command))
        co_return CaptureResult{QString(), unquotableMessage(), -1};

    const QString dir = newCommandFolder();
    const auto script = commandScript(dir, command);
    if (!script)
        co_return CaptureResult{QString(), unquotableMessage(), -1};
    const QString scriptPath = dir + QStringLiteral("/run.command");
    if (const QString failure = writeScript(scriptPath, *script); !failure.isEmpty())
        co_return CaptureResult{QString(), failure, -1};
    openInTerminal(scriptPath);

    int checks = 0;
    auto status = readExitCode(dir, 0, true);
    while (!status) {
        co_await m_scheduler.sleep(m_options.exitPollInterval);
        if (checks + 1 >= m_options.maxExitChecks)
            break;
        ++checks;
        status = readExitCode(dir, 0, true);
    }
    co_return CaptureResult{readText(dir + QStringLiteral("/out.txt")), readText(dir + QStringLiteral("/err.txt")),
                            status.value_or(-1)};
}

QCoro::Task<QList<CaptureResult>> TerminalCommandRunner::captureAll(QList<CommandSpec> commands)
{
    // Refused as a whole, before any folder is made.
    const auto refused = [&] { return QList<CaptureResult>(commands.size(), CaptureResult{QString(), unquotableMessage(), -1}); };
    if (!std::all_of(commands.cbegin(), commands.cend(), isQuotable))
        co_return refused();
    const QString dir = newCommandFolder();
    const auto script = batchScript(dir, commands);
    if (!script)
        co_return refused();
    const QString scriptPath = dir + QStringLiteral("/run.command");
    if (const QString failure = writeScript(scriptPath, *script); !failure.isEmpty())
        co_return QList<CaptureResult>(commands.size(), CaptureResult{QString(), failure, -1});
    openInTerminal(scriptPath);

    const int count = int(commands.size());
    auto allDone = [&] {
        for (int i = 0; i < count; ++i) {
            if (!readExitCode(dir, i, false))
                return false;
        }
        return true;
    };
    int checks = 0;
    while (!allDone()) {
        co_await m_scheduler.sleep(m_options.exitPollInterval);
        if (checks + 1 >= m_options.maxExitChecks)
            break;
        ++checks;
    }

    QList<CaptureResult> results;
    results.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        results.append(CaptureResult{readText(dir + QStringLiteral("/out") + n + QStringLiteral(".txt")),
                                     readText(dir + QStringLiteral("/err") + n + QStringLiteral(".txt")),
                                     readExitCode(dir, i, false).value_or(-1)});
    }
    co_return results;
}

TerminalSession::~TerminalSession()
{
    if (!m_poll)
        return;
    {
        std::lock_guard lock(m_poll->mutex);
        m_poll->stopped = true;
    }
    m_poll->wake.notify_all();
    if (m_poll->thread.joinable()) {
        if (m_poll->thread.get_id() == std::this_thread::get_id())
            m_poll->thread.detach();
        else
            m_poll->thread.join();
    }
}

bool TerminalSession::isPolling() const
{
    std::lock_guard lock(m_poll->mutex);
    return !m_poll->stopped;
}

void TerminalSession::send(const QString &text)
{
    if (!m_fifo)
        return;
    const QByteArray bytes = text.toUtf8();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fifo.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += n;
    }
}

void TerminalSession::stop()
{
    {
        // Taking the lock waits out a read in progress; after this no read starts.
        std::lock_guard lock(m_poll->mutex);
        m_poll->stopped = true;
    }
    m_poll->wake.notify_all();

    QFile pidFile(m_sessionDir + QStringLiteral("/pid.txt"));
    if (pidFile.open(QIODevice::ReadOnly)) {
        const auto pid = TerminalCommandRunner::parseInteger(QString::fromUtf8(pidFile.readAll()));
        // 0 and -1 would reach our own group or every process of the user; only a real process
        // other than ours, and never our group. The group goes first and also when its leader (the
        // tool) has already ended: what the tool started lives on in it, and a group's id cannot pass
        // to another process while any member of it is left.
        if (pid && *pid > 1 && *pid != ::getpid() && *pid != ::getpgrp()) {
            m_sendSignal(-*pid, SIGTERM);
            m_sendSignal(*pid, SIGTERM);
        }
    }

    m_fifo.reset();
}

} // namespace kestrival
