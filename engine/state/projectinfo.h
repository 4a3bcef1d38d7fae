#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace kestrival {

/// @brief One Flutter project folder the developer added. Identity in lists is `id`.
struct ProjectInfo
{
    QUuid id;
    /// Bookmark of the project folder (see platform/bookmark.h).
    QByteArray pathBookmark;
    QString path;
    std::optional<QString> flavor;
    std::optional<QString> target;
    /// Seconds since 2001-01-01 00:00:00 UTC, sub-second precision. Kept as the double the
    /// project file holds, so a loaded record compares exactly with the one that was saved.
    double lastUsed = 0;

    friend bool operator==(const ProjectInfo &, const ProjectInfo &) = default;
};

} // namespace kestrival
