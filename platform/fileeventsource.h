#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <unordered_map>

class QSocketNotifier;

namespace kestrival {

/// @brief File events of one folder tree and one file, on inotify, delivered on the thread that
/// made the source.
///
/// The tree is watched recursively: folders that appear later (created, or moved in) are watched and
/// scanned at once, so files written before their watch existed are reported too; renamed folders
/// keep being reported under their new path; symbolic links to folders inside it are not followed.
/// The tree itself may be missing at start and is picked up when it appears; it may be a link to a
/// folder, also one that takes its place later, and is then followed. The file is watched by name in
/// its folder, so a save that replaces it by rename keeps being seen. Creations, changes, renames and
/// removals are reported alike, by path; the events of one read of the kernel queue form one batch.
class FileEventSource : public QObject
{
    Q_OBJECT

public:
    explicit FileEventSource(QObject *parent = nullptr);
    ~FileEventSource() override;

    FileEventSource(const FileEventSource &) = delete;
    FileEventSource &operator=(const FileEventSource &) = delete;

    /// Starts watching; false when the kernel gives no inotify instance. Folders that cannot be
    /// watched (gone, no permission, the per-user watch limit reached) are left out quietly.
    bool start(const QString &tree, const QString &file);
    /// Stops all watching; nothing is delivered afterwards. Safe at any time.
    void stop();
    bool isRunning() const { return m_fd >= 0; }
    /// Folders of the tree currently watched.
    int watchedFolderCount() const { return int(m_dirs.size()); }
    /// The paths of those folders as the source knows them, sorted.
    QStringList watchedFolders() const;

Q_SIGNALS:
    /// The paths of one batch, in the order the kernel reported them. A path of a file inside a folder
    /// that just appeared is reported with the folder.
    void batch(const QStringList &paths);

private:
    struct Dir
    {
        int parent = -1; ///< -1 for the tree's top folder, -2 while moved away
        QByteArray name; ///< the full path for the top folder
        QHash<QByteArray, int> children;
    };
    struct Anchor
    {
        bool holdsTree = false;
        bool holdsFile = false;
    };

    void readEvents();
    void treeEvent(int wd, quint32 mask, quint32 cookie, const QByteArray &name);
    void anchorEvent(int wd, quint32 mask, const QByteArray &name);
    void addAnchor(const QByteArray &folder, bool tree);
    void addTree(int parentWd, const QByteArray &name, const QByteArray &path, bool report);
    /// Watches what is not yet watched below the watched folder `wd`, just attached at `path`.
    void rescan(int wd, int parentWd, const QByteArray &name, const QByteArray &path);
    void removeSubtree(int wd);
    void detach(int wd);
    void attach(int wd, int parentWd, const QByteArray &name);
    void adopt(int parentWd, const QByteArray &name, int wd);
    bool isWithin(int wd, int ancestor) const;
    QByteArray pathOf(int wd) const;
    void report(const QByteArray &path);

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QString m_file;
    QByteArray m_treePath, m_treeName, m_fileName;
    std::unordered_map<int, Dir> m_dirs;
    std::unordered_map<int, Anchor> m_anchors;
    int m_rootWd = -1;
    /// Folders moved away within the current read, by rename cookie, until a move into the tree claims them.
    QHash<quint32, int> m_movedAway;
    QStringList m_pending;
};

} // namespace kestrival
