/*
 * Turns a chosen folder's file URL into the stored path, judges whether that path holds the
 * Flutter tool, and writes the path and a bookmark into the preferences.
 */
#include "shell/onboarding/sdklocation.h"

#include "platform/bookmark.h"
#include "platform/preferences.h"

#include <QFileInfo>

namespace kestrival {

QString folderPath(const QUrl &folder)
{
    QString path = folder.toLocalFile();
    // "/tmp//" gives "/tmp"; the size check keeps the root "/" from being emptied.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

std::optional<QString> sdkFolderProblem(const QString &path)
{
    // The same two forms the locator accepts for a configured SDK.
    const QString suffix = QStringLiteral("/bin/flutter");
    if (path.endsWith(suffix) && QFileInfo::exists(path))
        return std::nullopt;
    if (QFileInfo::exists(path + suffix))
        return std::nullopt;
    return QStringLiteral("No Flutter tool in this folder: bin/flutter is missing");
}

void persistSDKLocation(Preferences &preferences, BookmarkService &bookmarks, const QUrl &folder,
                        const std::optional<QByteArray> &bookmark)
{
    const QString path = folderPath(folder);
    // A given bookmark wins over making one; the path is stored in every case, and the bookmark
    // only when one exists.
    const std::optional<QByteArray> kept = bookmark ? bookmark : bookmarks.create(path);
    preferences.setSdkPath(path);
    if (kept)
        preferences.setSdkBookmark(*kept);
}

} // namespace kestrival
