#pragma once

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

/// @brief One child to spawn. Standard input is inherited when `stdinFD` is -1.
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
};

/// @brief Spawns by path (no search), with default signal dispositions, an empty signal mask and no
/// descriptor but 0-2. The given descriptors must be 3 or above. Returns 0 and the child's id, or an
/// errno value (EINVAL for a text holding NUL).
int spawnChild(const SpawnRequest &request, const EnvironmentBlock &environment, pid_t *pid);

/// Moves a descriptor to 3 or above, so that no dup2 onto 0-2 in the child can clobber it, and a
/// dup2 onto itself (which would keep close-on-exec set) cannot happen. Returns -1 on failure, having
/// closed `fd`.
int moveAboveStandardDescriptors(int fd);

/// pipe2(O_CLOEXEC) with both ends 3 or above. Returns false (nothing left open) on failure.
bool makePipe(int ends[2]);

/// Text holding NUL cannot be passed to a program: it would be cut short and name something else.
bool holdsNul(const QString &text);

/// close() that keeps errno.
void closeQuietly(int &fd);

} // namespace kestrival
