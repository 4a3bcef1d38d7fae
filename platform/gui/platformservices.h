#pragma once

#include "platform/autostart.h"
#include "platform/bookmark.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/folderchooser.h"
#include "platform/gui/desktopservices.h"
#include "platform/processlogstore.h"
#include "platform/gui/urlopener.h"

#include <QCoreApplication>

namespace kestrival {

/// @brief The desktop services the views use, as one set that tests replace with fakes.
struct PlatformServices
{
    Clipboard *clipboard = nullptr;
    UrlOpener *urlOpener = nullptr;
    FolderChooser *folderChooser = nullptr;
    BookmarkService *bookmarks = nullptr;
    /// This process's own log (the Logs window's console).
    const LogEntrySource *log = nullptr;
    /// Starting Kestrival when the user logs in.
    LoginItem *loginItem = nullptr;
};

/// @brief The real services of the running desktop.
class SystemPlatformServices
{
public:
    /// `home` is where the folder chooser opens.
    explicit SystemPlatformServices(const QString &home)
        : m_folderChooser(home)
        , m_autostart(XdgAutostart::userFolder(), QCoreApplication::applicationFilePath())
    {
    }

    PlatformServices services()
    {
        return {&m_clipboard, &m_urlOpener, &m_folderChooser, &m_bookmarks, &ProcessLogStore::instance(), &m_autostart};
    }

private:
    SystemClipboard m_clipboard;
    DesktopUrlOpener m_urlOpener;
    DialogFolderChooser m_folderChooser;
    LocalBookmarkService m_bookmarks;
    XdgAutostart m_autostart;
};

} // namespace kestrival
