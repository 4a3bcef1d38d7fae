#pragma once

#include "engine/process/runnercontext.h"
#include "engine/process/uniquefd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <optional>
#include <vector>

namespace kestrival {

/// @brief A copy of the application's environment, taken on the calling thread, in the form a
/// spawn takes. The child inherits it unchanged.
class EnvironmentBlock
{
public:
    static EnvironmentBlock current();
    char *const *data() const { return const_cast<char *const *>(m_pointers.data()); }

private:
    std::vector<QByteArray> m_strings;
    std::vector<const char *> m_pointers;
};

/// @brief One child to spawn. A standard descriptor given as -1 is inherited; the others are
/// borrowed, not taken: the caller closes them.
struct SpawnRequest
{
    QString executable;
    QStringList arguments;
    std::optional<QString> cwd;
    int stdinFD = -1;
    int stdoutFD = -1;
    int stderrFD = -1;
    /// Leader of a new session and process group, so that one signal to the group reaches its tree.
    bool newSession = false;
    /// Standard input reads /dev/null (`stdinFD` is then not used).
    bool inputFromNullDevice = false;
    /// An executable without a slash is looked for on the search path (PATH).
    bool searchPath = false;
};

/// @brief Spawns by path (searched only when asked), with default signal dispositions, an empty
/// signal mask and no descriptor but 0-2. Every attribute and file action is checked. The given descriptors must be 3 or above. Returns 0 and the child's id, or an
/// errno value (EINVAL for a text holding NUL).
[[nodiscard]] int spawnChild(const SpawnRequest &request, const EnvironmentBlock &environment, pid_t *pid);

/// Moves a descriptor to 3 or above, so that no dup2 onto 0-2 in the child can clobber it, and a
/// dup2 onto itself (which would keep close-on-exec set) cannot happen. Invalid on failure.
[[nodiscard]] UniqueFd moveAboveStandardDescriptors(UniqueFd fd);

/// @brief The two ends of one pipe.
struct Pipe
{
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

/// pipe2(O_CLOEXEC) with both ends 3 or above. None (errno set, nothing left open) on failure.
[[nodiscard]] std::optional<Pipe> makePipe();

/// Text holding NUL cannot be passed to a program: it would be cut short and name something else.
bool holdsNul(const QString &text);

/// Spawns through `context.spawn` when one is given, else `spawnChild`.
[[nodiscard]] int spawnWith(const RunnerContext &context, const SpawnRequest &request,
                            const EnvironmentBlock &environment, pid_t *pid);
/// What a child that could not be spawned (`error`: an errno value) is reported as.
QString spawnFailureText(const QString &executable, int error);
/// What a child asked for once the application's end has begun is reported as.
QString notStartedAtTheEndText(const QString &executable);

} // namespace kestrival
