#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestrival {

class BookmarkService;
class Preferences;

/// The path of a folder's file URL as it is stored: without a trailing slash ("/tmp/" gives "/tmp";
/// the root stays "/").
QString folderPath(const QUrl &folder);

/// What is wrong with a folder chosen as the SDK, in the words the windows show beside it: none when
/// its bin/flutter exists (or the path is that executable itself). Reads the file system.
std::optional<QString> sdkFolderProblem(const QString &path);

/// @brief Stores the SDK folder: its path under "sdkPath" and a bookmark under "sdkBookmark".
/// Without a given bookmark one is made; when none can be made, "sdkBookmark" keeps what it held.
void persistSDKLocation(Preferences &preferences, BookmarkService &bookmarks, const QUrl &folder,
                        const std::optional<QByteArray> &bookmark = std::nullopt);

} // namespace kestrival
