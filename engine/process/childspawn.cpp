/*
 * Starts child processes with posix_spawn. spawnChild rejects text holding NUL, builds argv, file
 * actions that wire standard input, output and error, close every other descriptor and set the
 * working directory, and attributes that reset signals and optionally start a new session.
 * spawnWith lets a RunnerContext replace spawnChild, and the text helpers turn its error numbers
 * into App Log sentences. EnvironmentBlock snapshots the environment for the child, and makePipe
 * creates close-on-exec pipes whose ends lie above descriptors 0 to 2.
 */
#include "engine/process/childspawn.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// POSIX leaves environ undeclared in its headers, so the program declares it itself.
extern char **environ;

namespace kestrival {

EnvironmentBlock EnvironmentBlock::current()
{
    EnvironmentBlock block;
    for (char **entry = environ; entry && *entry; ++entry)
        block.m_strings.emplace_back(*entry);
    block.m_pointers.reserve(block.m_strings.size() + 1);
    for (const QByteArray &s : block.m_strings)
        block.m_pointers.push_back(s.constData());
    // The pointer list ends with a null entry, as the spawn functions require of an environment
    // array.
    block.m_pointers.push_back(nullptr);
    return block;
}

bool holdsNul(const QString &text)
{
    // A NUL would cut short the C string handed to the child, so such text is refused before
    // spawning.
    return text.contains(QChar(0));
}

UniqueFd moveAboveStandardDescriptors(UniqueFd fd)
{
    // A descriptor at 0, 1 or 2 would be overwritten by the child's dup2 onto the standard streams
    // (a pipe made while standard input is closed can get 0); F_DUPFD_CLOEXEC copies it to the
    // lowest free descriptor from 3.
    if (!fd || fd.get() > 2)
        return fd;
    return UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
}

std::optional<Pipe> makePipe()
{
    int raw[2] = {-1, -1};
    if (::pipe2(raw, O_CLOEXEC) != 0)
        return std::nullopt;
    Pipe pipe{moveAboveStandardDescriptors(UniqueFd(raw[0])), moveAboveStandardDescriptors(UniqueFd(raw[1]))};
    // A failed move gives an empty UniqueFd, and the whole pipe is then refused.
    if (!pipe.readEnd || !pipe.writeEnd)
        return std::nullopt;
    return pipe;
}

namespace {

class FileActions
{
public:
    // Keeps the init error so the destructor destroys only what was initialised and spawnChild can
    // return that error.
    FileActions() { m_error = posix_spawn_file_actions_init(&m_actions); }
    ~FileActions()
    {
        if (m_error == 0)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    posix_spawn_file_actions_t *get() { return &m_actions; }
    int initError() const { return m_error; }

private:
    posix_spawn_file_actions_t m_actions;
    int m_error = 0;
};

class Attributes
{
public:
    Attributes() { m_error = posix_spawnattr_init(&m_attr); }
    ~Attributes()
    {
        if (m_error == 0)
            posix_spawnattr_destroy(&m_attr);
    }
    posix_spawnattr_t *get() { return &m_attr; }
    int initError() const { return m_error; }

private:
    posix_spawnattr_t m_attr;
    int m_error = 0;
};

} // namespace

int spawnChild(const SpawnRequest &request, const EnvironmentBlock &environment, pid_t *pid)
{
    // EINVAL here is what spawnFailureText reports as the NUL case.
    if (holdsNul(request.executable) || (request.cwd && holdsNul(*request.cwd)))
        return EINVAL;
    for (const QString &a : request.arguments) {
        if (holdsNul(a))
            return EINVAL;
    }

    const QByteArray path = QFile::encodeName(request.executable);
    std::vector<QByteArray> argStrings;
    argStrings.reserve(size_t(request.arguments.size()) + 1);
    // argv[0] is the executable's path in file-name encoding; the arguments follow as UTF-8.
    argStrings.push_back(path);
    for (const QString &a : request.arguments)
        argStrings.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    FileActions actions;
    if (int e = actions.initError())
        return e;
    int e = 0;
    // Null-device input takes precedence over stdinFD; a negative descriptor leaves that stream
    // inherited.
    if (request.inputFromNullDevice)
        e = posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    else if (request.stdinFD >= 0)
        e = posix_spawn_file_actions_adddup2(actions.get(), request.stdinFD, 0);
    if (!e && request.stdoutFD >= 0)
        e = posix_spawn_file_actions_adddup2(actions.get(), request.stdoutFD, 1);
    if (!e && request.stderrFD >= 0)
        e = posix_spawn_file_actions_adddup2(actions.get(), request.stderrFD, 2);
    // Every other descriptor, ours or inherited from whoever started us, stays out of the child: a
    // pipe end held open by an unrelated child keeps a reader from ever seeing the end of its stream.
    if (!e)
        e = posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    if (!e && request.cwd)
        e = posix_spawn_file_actions_addchdir_np(actions.get(), QFile::encodeName(*request.cwd).constData());
    if (e)
        return e;

    Attributes attributes;
    if (int ie = attributes.initError())
        return ie;
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // SETSIGDEF with the full set returns every signal to its default action and SETSIGMASK with
    // the empty set unblocks all, so the child inherits no ignored or blocked signals from this
    // process.
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    // With SETSID the child leads a new session and process group, so signals sent to the negated
    // pid reach its whole group.
    if (request.newSession)
        flags |= POSIX_SPAWN_SETSID;
    e = posix_spawnattr_setflags(attributes.get(), flags);
    if (!e)
        e = posix_spawnattr_setsigdefault(attributes.get(), &all);
    if (!e)
        e = posix_spawnattr_setsigmask(attributes.get(), &none);
    if (e)
        return e;

    // searchPath looks the executable up in PATH; otherwise the path is used as given.
    if (request.searchPath)
        return posix_spawnp(pid, path.constData(), actions.get(), attributes.get(), argv.data(), environment.data());
    return posix_spawn(pid, path.constData(), actions.get(), attributes.get(), argv.data(), environment.data());
}

int spawnWith(const RunnerContext &context, const SpawnRequest &request, const EnvironmentBlock &environment,
              pid_t *pid)
{
    // A spawn function set on the context takes the place of spawnChild entirely.
    return context.spawn ? context.spawn(request, environment, pid) : spawnChild(request, environment, pid);
}

QString spawnFailureText(const QString &executable, int error)
{
    // NUL characters are written as \0 so the message stays readable.
    if (error == EINVAL)
        return QStringLiteral("The command for \"%1\" could not be started: a path or argument holds a NUL character")
            .arg(QString(executable).replace(QChar(0), QStringLiteral("\\0")));
    return QStringLiteral("The command \"%1\" could not be started: %2")
        .arg(executable, QString::fromLocal8Bit(std::strerror(error)));
}

// Once the application's end has begun, a child started now would outlive it.
QString notStartedAtTheEndText(const QString &executable)
{
    return QStringLiteral("The command \"%1\" was not started: Kestrival is quitting").arg(executable);
}

} // namespace kestrival
