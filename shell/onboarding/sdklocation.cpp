#include "shell/onboarding/sdklocation.h"

#include "platform/bookmark.h"
#include "platform/preferences.h"

namespace kestrival {

QString folderPath(const QUrl &folder)
{
    QString path = folder.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void persistSDKLocation(Preferences &preferences, BookmarkService &bookmarks, const QUrl &folder,
                        const std::optional<QByteArray> &bookmark)
{
    const QString path = folderPath(folder);
    const std::optional<QByteArray> kept = bookmark ? bookmark : bookmarks.create(path);
    preferences.setSdkPath(path);
    if (kept)
        preferences.setSdkBookmark(*kept);
}

} // namespace kestrival
