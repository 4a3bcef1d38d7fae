#pragma once

// A control panel over a fake session, a real project store in a throwaway folder, virtual time
// and a fake hot-key display.

#include "engine/core/virtualscheduler.h"
#include "engine/projects/projectstore.h"
#include "engine/state/appstate.h"
#include "shell/panel/menubarmodel.h"
#include "platform/bookmark.h"
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "support/fakesessioncontrol.h"
#include "support/platformfakes.h"

#include <QDir>
#include <QTemporaryDir>

namespace kestrival::test {

struct PanelFixture
{
    PanelFixture()
        : store(state, dir.filePath(QStringLiteral("data")), bookmarks)
        , prefs(dir.filePath(QStringLiteral("prefs.ini")))
        , model(state, session, store, scheduler, prefs, system, {&clipboard, &urlOpener, &chooser, nullptr, &bookmarks, nullptr},
                std::make_unique<FakeHotkeyBackend>(display))
    {
    }

    /// Makes a project folder (with a lib folder) under the throwaway folder and returns its path.
    QString makeFolder(const QString &name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path + QStringLiteral("/lib"));
        return path;
    }
    /// Adds a new project folder through the store, which selects it.
    QString addProject(const QString &name)
    {
        const QString path = makeFolder(name);
        store.add(path);
        return path;
    }

    QTemporaryDir dir;
    AppState state;
    LocalBookmarkService bookmarks;
    VirtualScheduler scheduler;
    FakeSessionControl session;
    FakeFolderChooser chooser;
    FakeClipboard clipboard;
    FakeUrlOpener urlOpener;
    FakeHotkeyBackend::Display display;
    ProjectStore store;
    Preferences prefs;
    SystemAppearance system{true, true};
    MenuBarModel model;
};

inline DeviceInfo device(const QString &id, bool booted, DeviceKind kind = DeviceKind::iosSimulator)
{
    return DeviceInfo{id, id + QStringLiteral(" name"), kind, booted, booted ? std::nullopt : std::optional(id), true};
}

} // namespace kestrival::test
