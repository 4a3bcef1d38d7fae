#include "platform/fileeventsource.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrival {

namespace {

// Every kind of change counts; IN_EXCL_UNLINK keeps files that were deleted but are still open
// from reporting under a path that no longer exists.
constexpr quint32 watchMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE | IN_DELETE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// The folder that holds `path` and the last component of `path`.
std::pair<QByteArray, QByteArray> splitLast(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QByteArray join(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The parent of a folder that was moved away, until a move into the tree claims it.
constexpr int movedAway = -2;

bool isDirectoryEntry(int dirFd, unsigned char type, const char *name)
{
    if (type == DT_DIR)
        return true;
    if (type != DT_UNKNOWN)
        return false;
    // Some file systems leave the type out of the listing.
    struct stat st{};
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

FileEventSource::FileEventSource(QObject *parent) : QObject(parent) {}

FileEventSource::~FileEventSource() { stop(); }

bool FileEventSource::start(const QString &tree, const QString &file)
{
    stop();
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;

    m_file = file;
    m_treePath = withoutTrailingSlashes(QFile::encodeName(tree));
    const auto [treeFolder, treeName] = splitLast(m_treePath);
    const auto [fileFolder, fileName] = splitLast(withoutTrailingSlashes(QFile::encodeName(file)));
    m_treeName = treeName;
    m_fileName = fileName;

    // The folders holding the tree and the file first, so that a tree appearing meanwhile is seen.
    addAnchor(treeFolder, true);
    addAnchor(fileFolder, false);
    addTree(-1, m_treePath, m_treePath, false);
    m_pending.clear();

    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FileEventSource::readEvents);
    return true;
}

void FileEventSource::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd); // drops every watch with it
    m_fd = -1;
    m_dirs.clear();
    m_anchors.clear();
    m_movedAway.clear();
    m_pending.clear();
    m_rootWd = -1;
}

void FileEventSource::addAnchor(const QByteArray &folder, bool tree)
{
    const int wd = inotify_add_watch(m_fd, folder.constData(), watchMask);
    if (wd < 0)
        return;
    Anchor &anchor = m_anchors[wd];
    (tree ? anchor.holdsTree : anchor.holdsFile) = true;
}

void FileEventSource::addTree(int parentWd, const QByteArray &name, const QByteArray &path, bool report)
{
    struct Pending
    {
        int parentWd;
        QByteArray name;
        QByteArray path;
    };
    std::vector<Pending> stack{{parentWd, name, path}};
    while (!stack.empty()) {
        Pending next = std::move(stack.back());
        stack.pop_back();
        const bool top = next.parentWd < 0;
        // The top folder may itself be a link (a project that shares its sources); below it links are
        // not followed, which also keeps a link to an enclosing folder from looping.
        const int wd = inotify_add_watch(m_fd, next.path.constData(), watchMask | (top ? 0 : IN_DONT_FOLLOW));
        if (wd < 0)
            continue; // gone again, no permission, or the watch limit: this folder goes unwatched
        if (top && m_rootWd >= 0 && m_rootWd != wd)
            removeSubtree(m_rootWd); // another folder took the tree's place
        if (!top && !m_dirs.count(next.parentWd))
            continue;
        const bool known = m_dirs.count(wd) != 0;
        if (known) {
            // Already watched. Reached through a bind mount of one of its own ancestors, it stays where
            // it is and is not entered again.
            if (!top && isWithin(next.parentWd, wd))
                continue;
            // Found at a new place, it was moved here before its parent's watch existed (so no move
            // event will tell); the listing is the truth.
            const Dir &dir = m_dirs[wd];
            if (!top && (dir.parent != next.parentWd || dir.name != next.name))
                attach(wd, next.parentWd, next.name);
            // Its listing is read again all the same: a folder made in it just before it moved was
            // looked for at its old path and missed.
        } else {
            Dir &dir = m_dirs[wd];
            dir.parent = next.parentWd;
            dir.name = next.name;
            if (top)
                m_rootWd = wd;
            else
                adopt(next.parentWd, next.name, wd);
            if (report)
                this->report(next.path);
        }

        const int dirFd = ::open(next.path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
        if (dirFd < 0)
            continue;
        QSet<QByteArray> listed; // the subfolders a known folder holds now
        // getdents64 directly: a DIR stream would cost two more system calls per folder, which shows
        // on a project with thousands of folders.
        alignas(dirent64) char entries[32 * 1024];
        for (ssize_t length; (length = getdents64(dirFd, entries, sizeof entries)) > 0;) {
            for (ssize_t offset = 0; offset < length;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(entries + offset);
                offset += entry->d_reclen;
                const char *entryName = entry->d_name;
                if (entryName[0] == '.' && (entryName[1] == 0 || (entryName[1] == '.' && entryName[2] == 0)))
                    continue;
                if (isDirectoryEntry(dirFd, entry->d_type, entryName)) {
                    QByteArray childName(entryName);
                    if (known)
                        listed.insert(childName);
                    QByteArray childPath = join(next.path, childName);
                    stack.push_back({wd, std::move(childName), std::move(childPath)});
                } else if (report && !known) {
                    this->report(join(next.path, QByteArray(entryName)));
                }
            }
        }
        ::close(dirFd);
        if (known) {
            // What it held while its changes could not be followed (moved away, or at a place whose
            // watch did not exist yet) may have left since: the listing is the truth.
            std::vector<int> left;
            for (auto it = m_dirs[wd].children.cbegin(); it != m_dirs[wd].children.cend(); ++it) {
                if (!listed.contains(it.key()))
                    left.push_back(it.value());
            }
            for (const int child : left)
                removeSubtree(child);
        }
    }
}

void FileEventSource::rescan(int wd, int parentWd, const QByteArray &name, const QByteArray &path)
{
    // Only while the path still leads to that folder. When it has moved on already, the event of that
    // move is still to come and rescans it at its next place; the folder now at the path has its own
    // event too.
    const int found = inotify_add_watch(m_fd, path.constData(), watchMask | IN_DONT_FOLLOW);
    if (found != wd) {
        if (found >= 0 && !m_dirs.count(found) && !m_anchors.count(found))
            inotify_rm_watch(m_fd, found);
        return;
    }
    addTree(parentWd, name, path, true);
}

void FileEventSource::detach(int wd)
{
    auto it = m_dirs.find(wd);
    if (it == m_dirs.end())
        return;
    if (it->second.parent >= 0) {
        auto parent = m_dirs.find(it->second.parent);
        if (parent != m_dirs.end() && parent->second.children.value(it->second.name, -1) == wd)
            parent->second.children.remove(it->second.name);
    }
    it->second.parent = movedAway;
}

void FileEventSource::attach(int wd, int parentWd, const QByteArray &name)
{
    detach(wd);
    for (auto it = m_movedAway.begin(); it != m_movedAway.end();) {
        it = it.value() == wd ? m_movedAway.erase(it) : std::next(it);
    }
    Dir &dir = m_dirs[wd];
    dir.parent = parentWd;
    dir.name = name;
    adopt(parentWd, name, wd);
}

void FileEventSource::adopt(int parentWd, const QByteArray &name, int wd)
{
    // Another folder recorded under that name is not there any more: the kernel just found `wd` at
    // that place. Wherever that one went, its own move events, or the listing of its new place, pick
    // it up afresh.
    const int previous = m_dirs[parentWd].children.value(name, -1);
    if (previous >= 0 && previous != wd)
        removeSubtree(previous);
    m_dirs[parentWd].children.insert(name, wd);
}

bool FileEventSource::isWithin(int wd, int ancestor) const
{
    for (auto it = m_dirs.find(wd); it != m_dirs.end(); it = m_dirs.find(it->second.parent)) {
        if (it->first == ancestor)
            return true;
    }
    return false;
}

void FileEventSource::removeSubtree(int wd)
{
    if (!m_dirs.count(wd))
        return;
    detach(wd);
    std::vector<int> stack{wd};
    while (!stack.empty()) {
        const int next = stack.back();
        stack.pop_back();
        auto node = m_dirs.find(next);
        if (node == m_dirs.end())
            continue;
        for (const int child : std::as_const(node->second.children))
            stack.push_back(child);
        inotify_rm_watch(m_fd, next);
        if (next == m_rootWd)
            m_rootWd = -1;
        m_dirs.erase(node);
    }
}

QByteArray FileEventSource::pathOf(int wd) const
{
    QByteArrayList names;
    for (auto it = m_dirs.find(wd); it != m_dirs.end(); it = m_dirs.find(it->second.parent)) {
        names.prepend(it->second.name);
        if (it->second.parent == movedAway)
            return {};
        if (it->second.parent < 0)
            return names.join('/');
    }
    return {};
}

QStringList FileEventSource::watchedFolders() const
{
    QStringList folders;
    folders.reserve(qsizetype(m_dirs.size()));
    for (const auto &entry : m_dirs)
        folders.append(QFile::decodeName(pathOf(entry.first)));
    folders.sort();
    return folders;
}

void FileEventSource::report(const QByteArray &path)
{
    QString decoded = QFile::decodeName(path);
    if (m_pending.isEmpty() || m_pending.constLast() != decoded)
        m_pending.append(std::move(decoded));
}

void FileEventSource::readEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
    if (length <= 0)
        return;

    bool overflowed = false;
    for (ssize_t offset = 0; offset < length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
        offset += ssize_t(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
            overflowed = true;
            continue;
        }
        const QByteArray name = event->len ? QByteArray(event->name) : QByteArray();
        // A folder can be both: the tree's own folder when the file lies inside the tree.
        if (m_anchors.count(event->wd))
            anchorEvent(event->wd, event->mask, name);
        if (m_dirs.count(event->wd))
            treeEvent(event->wd, event->mask, event->cookie, name);
    }

    // Folders moved out of the tree: their watches would otherwise report paths that are not ours.
    for (const int wd : std::as_const(m_movedAway))
        removeSubtree(wd);
    m_movedAway.clear();

    if (overflowed && m_fd >= 0) {
        // Events were lost, among them perhaps folders that appeared: watch the tree afresh. The lost
        // changes themselves are not reported.
        if (m_rootWd >= 0)
            removeSubtree(m_rootWd);
        addTree(-1, m_treePath, m_treePath, false);
    }

    if (m_pending.isEmpty())
        return;
    const QStringList paths = std::exchange(m_pending, {});
    Q_EMIT batch(paths);
}

void FileEventSource::anchorEvent(int wd, quint32 mask, const QByteArray &name)
{
    if (mask & (IN_IGNORED | IN_DELETE_SELF)) {
        m_anchors.erase(wd);
        return;
    }
    const Anchor anchor = m_anchors[wd];
    if (anchor.holdsFile && name == m_fileName && !(mask & IN_ISDIR))
        m_pending.append(m_file);
    // Whatever now stands at the tree's place is taken up as at the start: a folder, or a link to one
    // (a folder replaced by a link to shared sources reports no IN_ISDIR). Whatever leaves it, a link
    // included, takes the watched folder with it.
    if (anchor.holdsTree && name == m_treeName) {
        if (mask & (IN_CREATE | IN_MOVED_TO)) {
            addTree(-1, m_treePath, m_treePath, true);
        } else if ((mask & (IN_MOVED_FROM | IN_DELETE)) && m_rootWd >= 0) {
            removeSubtree(m_rootWd);
        }
    }
}

void FileEventSource::treeEvent(int wd, quint32 mask, quint32 cookie, const QByteArray &name)
{
    if (mask & (IN_IGNORED | IN_DELETE_SELF)) {
        // Deleted, or its file system went away. A folder still held open by some process reports
        // its end late, after its parent's, so its children are dropped along with it.
        removeSubtree(wd);
        return;
    }
    if (name.isEmpty())
        return; // about the folder itself; its parent reports it by name
    const QByteArray folder = pathOf(wd);
    if (folder.isEmpty())
        return; // in a folder that moved out of the tree
    const QByteArray path = join(folder, name);
    if (!(mask & IN_ISDIR)) {
        report(path);
        return;
    }
    if (mask & IN_MOVED_FROM) {
        const int child = m_dirs[wd].children.value(name, -1);
        if (child >= 0) {
            detach(child);
            m_movedAway.insert(cookie, child);
        }
        report(path);
    } else if (mask & IN_MOVED_TO) {
        const int moved = m_movedAway.value(cookie, -1);
        if (moved >= 0 && m_dirs.count(moved) && !isWithin(wd, moved)) {
            // Renamed within the tree: the watches stay, only the path changes. What was made in it
            // just before the move is looked for again at its new place.
            attach(moved, wd, name);
            report(path);
            rescan(moved, wd, name, path);
        } else {
            addTree(wd, name, path, true);
        }
    } else if (mask & IN_CREATE) {
        addTree(wd, name, path, true);
    } else {
        report(path);
    }
}

} // namespace kestrival
