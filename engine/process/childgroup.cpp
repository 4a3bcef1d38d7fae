#include "engine/process/childgroup.h"
#include "engine/core/detachedthread.h"

#include "engine/process/uniquefd.h"
#include "engine/core/enginelogging.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;

namespace kestrival {

namespace {
// After SIGKILL a group is gone within moments; the wait for it is bounded all the same (a process
// stuck in the kernel cannot be hurried).
constexpr auto afterKill = 1s;
// Rechecks of the group while it winds down: quick at first, when most tools are already gone.
constexpr auto firstRecheck = 1ms;
constexpr auto longestRecheck = 16ms;

// State and process group of one /proc/<pid>/stat entry.
bool readStat(const char *pid, char *state, long *pgrp)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return false;
    char text[512];
    ssize_t n = -1;
    while ((n = ::read(fd.get(), text, sizeof text - 1)) < 0 && errno == EINTR) {
    }
    if (n <= 0)
        return false;
    text[n] = '\0';
    // The command name, in parentheses, may hold anything; the fields follow its last ')'.
    const char *close = std::strrchr(text, ')');
    if (!close || close[1] != ' ')
        return false;
    long parent = 0;
    return std::sscanf(close + 2, "%c %ld %ld", state, &parent, pgrp) == 3;
}
} // namespace

std::shared_ptr<ChildGroup> ChildGroup::watch(pid_t pid, std::chrono::nanoseconds grace,
                                              std::function<void(const ProcessExit &)> onEnd)
{
    std::shared_ptr<ChildGroup> group(new ChildGroup(pid, grace, std::move(onEnd)));
    // Without one its end goes unseen and it is never reaped.
    (void)startDetachedThread(lcProcess(), QStringLiteral("watch %1").arg(pid), [group] { group->waitForEnd(); });
    return group;
}

ChildGroup::ChildGroup(pid_t pid, std::chrono::nanoseconds grace, std::function<void(const ProcessExit &)> onEnd)
    : m_pid(pid), m_grace(grace), m_onEnd(std::move(onEnd))
{
}

ChildGroup::~ChildGroup()
{
    // Nobody can signal it any more: an ended leader may go.
    if (m_ended && !m_reaped)
        releaseLocked();
}

void ChildGroup::waitForEnd()
{
    siginfo_t info{};
    int result = 0;
    // WNOWAIT: the leader stays a zombie, holding its id and its group's id, until it is released.
    while ((result = ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT)) != 0 && errno == EINTR) {
    }
    ProcessExit end;
    if (result != 0)
        end.status = -1; // reaped by someone else: how it ended is lost
    else if (info.si_code == CLD_EXITED)
        end.status = info.si_status;
    else {
        end.status = -1;
        end.signal = info.si_status;
    }
    std::function<void(const ProcessExit &)> onEnd;
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_exit = end;
        if (result != 0)
            m_reaped = true;
        else if (m_released)
            releaseLocked();
        onEnd = std::move(m_onEnd);
    }
    m_changed.notify_all();
    if (onEnd)
        onEnd(end);
}

void ChildGroup::startGraceLocked()
{
    if (!m_graceEnd)
        m_graceEnd = Clock::now() + m_grace;
}

void ChildGroup::stop()
{
    std::lock_guard lock(m_mutex);
    // One SIGTERM per group: a tool that handles it (saving state, say) is not interrupted by a
    // second one when the quit finishes the groups a stop already began to end.
    if (m_reaped || m_graceEnd)
        return;
    ::kill(-m_pid, SIGTERM);
    startGraceLocked();
}

void ChildGroup::killCheck()
{
    std::lock_guard lock(m_mutex);
    if (m_reaped)
        return;
    // The unreaped leader keeps the group's id ours: whatever answers to it is the session's.
    if (::kill(-m_pid, 0) == 0)
        ::kill(-m_pid, SIGKILL);
    m_released = true;
    if (m_ended)
        releaseLocked();
}

bool ChildGroup::waitUntilGoneLocked(std::unique_lock<std::mutex> &lock, Clock::time_point until)
{
    std::chrono::nanoseconds recheck = firstRecheck;
    for (;;) {
        if (m_reaped || !groupHasLiveMembers(m_pid))
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return false;
        // The leader's end wakes this at once; the rest of the group can only be looked for.
        m_changed.wait_for(lock, std::min<std::chrono::nanoseconds>(recheck, until - now));
        recheck = std::min<std::chrono::nanoseconds>(recheck * 2, longestRecheck);
    }
}

void ChildGroup::finish()
{
    std::unique_lock lock(m_mutex);
    if (m_reaped)
        return;
    if (!m_graceEnd) {
        ::kill(-m_pid, SIGTERM);
        startGraceLocked();
    }
    if (!waitUntilGoneLocked(lock, *m_graceEnd)) {
        ::kill(-m_pid, SIGKILL);
        if (!waitUntilGoneLocked(lock, Clock::now() + afterKill))
            qCWarning(lcProcess, "process group %d is still there after SIGKILL", int(m_pid));
    }
    m_released = true;
    if (m_ended)
        releaseLocked();
}

bool ChildGroup::isReaped() const
{
    std::lock_guard lock(m_mutex);
    return m_reaped;
}

ProcessExit ChildGroup::waitForExit()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ended; });
    return m_exit;
}

void ChildGroup::release()
{
    std::lock_guard lock(m_mutex);
    m_released = true;
    if (m_ended)
        releaseLocked();
}

// Called with the mutex held (or from the destructor), once the leader has ended.
void ChildGroup::releaseLocked()
{
    if (m_reaped)
        return;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
}

bool ChildGroup::groupHasLiveMembers(pid_t pgid)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return ::kill(-pgid, 0) == 0; // no /proc: a zombie leader then counts as there
    bool found = false;
    while (const dirent *entry = ::readdir(proc)) {
        const char *name = entry->d_name;
        if (*name < '1' || *name > '9' || std::strspn(name, "0123456789") != std::strlen(name))
            continue;
        char state = 0;
        long pgrp = 0;
        if (readStat(name, &state, &pgrp) && pgrp == long(pgid) && state != 'Z' && state != 'X') {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

ChildGroups::Spawning::Spawning(ChildGroups *groups) : m_groups(groups)
{
    if (!m_groups)
        return;
    std::lock_guard lock(m_groups->m_mutex);
    m_admitted = !m_groups->m_finishing;
    if (m_admitted)
        ++m_groups->m_spawning;
}

ChildGroups::Spawning::~Spawning()
{
    // A spawn given up (or that failed) started nothing to keep.
    if (!m_over)
        add(nullptr);
}

void ChildGroups::Spawning::add(std::shared_ptr<ChildGroup> group)
{
    if (m_over)
        return;
    m_over = true;
    if (m_groups && m_admitted)
        m_groups->endSpawn(std::move(group));
}

void ChildGroups::endSpawn(std::shared_ptr<ChildGroup> group)
{
    {
        std::lock_guard lock(m_mutex);
        m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(),
                                      [](const std::shared_ptr<ChildGroup> &g) { return g->isReaped(); }),
                       m_groups.end());
        if (group)
            m_groups.push_back(std::move(group));
        --m_spawning;
    }
    m_spawnEnded.notify_all();
}

bool ChildGroups::isFinishing() const
{
    std::lock_guard lock(m_mutex);
    return m_finishing;
}

void ChildGroups::finishAll()
{
    std::vector<std::shared_ptr<ChildGroup>> groups;
    {
        std::unique_lock lock(m_mutex);
        m_finishing = true;
        // A spawn under way holds no lock and waits for nothing of ours: its group comes in a moment.
        m_spawnEnded.wait(lock, [this] { return m_spawning == 0; });
        groups.swap(m_groups);
    }
    // All stopped first, so their grace periods run side by side rather than one after another.
    for (const auto &group : groups)
        group->stop();
    for (const auto &group : groups)
        group->finish();
}

} // namespace kestrival
