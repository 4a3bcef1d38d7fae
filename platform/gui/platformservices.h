#pragma once

#include "platform/autostart.h"
#include "platform/bookmark.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/folderchooser.h"
#include "platform/gui/desktopservices.h"
#include "platform/gui/portalfolderchooser.h"
#include "platform/gui/quickfolderchooser.h"
#include "platform/gui/sessionbus.h"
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
    /// Kestrival's own folder chooser, which the main window shows whenever it is open (the
    /// desktop's chooser falls back to it).
    QuickFolderChooser *folderSheet = nullptr;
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
    /// `home` is where the folder chooser opens; `scheduler` times the portal's answer.
    SystemPlatformServices(const QString &home, Scheduler &scheduler)
        : m_folderSheet(home)
        , m_folderChooser(sessionBusIfAny(), scheduler, home, m_folderSheet)
        , m_autostart(XdgAutostart::userFolder(), QCoreApplication::applicationFilePath())
    {
    }

    PlatformServices services()
    {
        return {&m_clipboard,  &m_urlOpener,  &m_folderChooser,           &m_folderSheet,
                &m_bookmarks, &ProcessLogStore::instance(), &m_autostart};
    }

private:
    SystemClipboard m_clipboard;
    DesktopUrlOpener m_urlOpener;
    QuickFolderChooser m_folderSheet;
    PortalFolderChooser m_folderChooser;
    LocalBookmarkService m_bookmarks;
    XdgAutostart m_autostart;
};

} // namespace kestrival
