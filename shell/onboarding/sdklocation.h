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

/// @brief Stores the SDK folder: its path under "sdkPath" and a bookmark under "sdkBookmark".
/// Without a given bookmark one is made; when none can be made, "sdkBookmark" keeps what it held.
void persistSDKLocation(Preferences &preferences, BookmarkService &bookmarks, const QUrl &folder,
                        const std::optional<QByteArray> &bookmark = std::nullopt);

} // namespace kestrival
