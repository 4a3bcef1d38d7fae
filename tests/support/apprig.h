#pragma once

// The whole application over fakes, for view tests: user defaults in a file of the test's own,
// virtual time, the desktop's services replaced, a fake session and hot-key display. The
// application is made on first use, so a test can set defaults and paths before.

#include "engine/core/virtualscheduler.h"
#include "engine/projects/projectstore.h"
#include "engine/state/appstate.h"
#include "platform/bookmark.h"
#include "platform/preferences.h"
#include "platform/processlogstore.h"
#include "platform/gui/quickfolderchooser.h"
#include "platform/gui/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "support/fakesessioncontrol.h"
#include "support/platformfakes.h"
#include "support/viewtestsupport.h"

#include <functional>
#include <memory>
#include <optional>

namespace kestrival::test {

class AppRig
{
public:
    /// `prefsFile` keeps the user defaults; `paths` are the throwaway user's.
    AppRig(const QString &prefsFile, EnginePaths paths, bool systemDark = true, bool reduceMotion = true)
        : prefs(prefsFile)
        , system(systemDark, reduceMotion)
        , paths(std::move(paths))
    {
    }

    ~AppRig() { root.reset(); } // the windows first, while the application they show stands

    KestrivalApp &app()
    {
        if (!m_app) {
            m_store = std::make_unique<ProjectStore>(state, paths.appDataDir, bookmarks);
            PlatformServices services{&clipboard, &urlOpener, chooser, &folderSheet, &bookmarks,
                                      log ? log : &ProcessLogStore::instance(), &loginItem};
            m_app = std::make_unique<KestrivalApp>(state, *m_store, session, prefs, system, scheduler, paths, services,
                                                   std::make_unique<FakeHotkeyBackend>(hotkeys));
        }
        return *m_app;
    }
    KestrivalApp *appPointer() { return &app(); }

    /// Makes one of the module's windows (the main window as at launch, by default) with the
    /// initial properties `properties` gives (the application as "app" when none), in the engine
    /// of the application; false, with the component's errors logged, when it does not load.
    bool load(const QString &file = QStringLiteral("Main.qml"),
              const std::function<QVariantMap(QQmlEngine &)> &properties = {})
    {
        root = createView(*engine, file,
                          properties ? properties(*engine)
                                     : QVariantMap{{QStringLiteral("app"), QVariant::fromValue(appPointer())}});
        window = qobject_cast<QQuickWindow *>(root.get());
        return window != nullptr;
    }
    ProjectStore &store()
    {
        app();
        return *m_store;
    }

    Preferences prefs;
    VirtualScheduler scheduler;
    SystemAppearance system;
    EnginePaths paths;
    AppState state;
    FakeClipboard clipboard;
    FakeUrlOpener urlOpener;
    FakeFolderChooser folderChooser;
    /// Kestrival's own chooser, which the main window shows while it is open.
    QuickFolderChooser folderSheet{paths.home};
    /// The chooser the views ask: the fake by default, `&folderSheet` for the real sheet.
    FolderChooser *chooser = &folderChooser;
    LocalBookmarkService bookmarks;
    XdgAutostart loginItem{paths.home + QStringLiteral("/.config/autostart"), QStringLiteral("/usr/bin/kestrival")};
    /// The console's source; the process's own log store when none is set.
    const LogEntrySource *log = nullptr;
    FakeSessionControl session;
    FakeHotkeyBackend::Display hotkeys;
    /// The views' engine, made with the rig: it outlives the application, whose floating panel it loads.
    const std::unique_ptr<QQmlEngine> engine = makeEngine();
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;

private:
    std::unique_ptr<ProjectStore> m_store;
    std::unique_ptr<KestrivalApp> m_app;
};

} // namespace kestrival::test
