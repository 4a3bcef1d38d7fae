#pragma once

#include "engine/state/projectinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace kestrival {

class AppState;
class BookmarkService;

/// @brief Keeps the project list: loads "projects.json" at construction, keeps `AppState.projects`
/// latest-first and `AppState.selectedProjectID` on the chosen project, and writes the whole list
/// back after every change. Main thread only; the only writer of those two properties.
class ProjectStore
{
public:
    static constexpr int maxProjects = 5;
    /// Now, as seconds since 2001-01-01 00:00:00 UTC (the unit of `ProjectInfo::lastUsed`).
    using Clock = std::function<double()>;

    /// Loads the list from `appDataDir`/projects.json and follows moved folders. `state` and
    /// `bookmarks` must outlive the store.
    ProjectStore(AppState &state, const QString &appDataDir, BookmarkService &bookmarks, Clock clock = {});
    ProjectStore(const ProjectStore &) = delete;
    ProjectStore &operator=(const ProjectStore &) = delete;

    /// Makes the project with `id` the selected and latest one; an unknown id changes nothing.
    void select(const QUuid &id);
    /// Adds (or re-selects) the folder at `folderPath`. True when the folder is in the list afterwards;
    /// false when the list is full or no bookmark can be made of the folder.
    bool add(const QString &folderPath);
    /// Sets flavor and target of the selected project (else the first one). None removes the value.
    void updateSelected(const std::optional<QString> &flavor, const std::optional<QString> &target);

    QString filePath() const { return m_filePath; }

    /// The file format: compact JSON, one object per project in list order.
    static QByteArray encode(const QList<ProjectInfo> &projects);
    /// All or nothing: none when any part of the document is not the file format.
    static std::optional<QList<ProjectInfo>> decode(const QByteArray &json);
    /// Latest `lastUsed` first; equal dates keep their order.
    static void sortByLastUsed(QList<ProjectInfo> &projects);
    static double currentTime();

private:
    void load();
    void refreshPaths();
    void save();
    void setAsideUnreadableList(const QString &reason);
    bool keepUnreadableListAside();

    /// What stood at the list's place but gave no list, still to be kept as "projects.json.bak" (or the
    /// next free numbered name) before a save replaces it: most likely the user's list damaged by hand.
    enum class SetAside {
        nothing,
        copyBytes, ///< read but not decoded: its bytes are copied
        moveNode,  ///< not read (not a file, too large, unreadable) and not moved at load: moved whole
    };

    AppState &m_state;
    BookmarkService &m_bookmarks;
    Clock m_clock;
    QString m_filePath;
    SetAside m_setAside = SetAside::nothing;
    QByteArray m_undecodedBytes;
};

} // namespace kestrival
