#pragma once

#include "engine/core/enginepaths.h"
#include "engine/projects/projectstore.h"
#include "engine/state/appstate.h"
#include "platform/gui/platformservices.h"
#include "platform/hotkeybackend.h"
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "shell/app/kestrivalappdelegate.h"

#include <QQmlApplicationEngine>

#include <functional>
#include <memory>
#include <optional>

class QQuickWindow;

namespace kestrival {

class FlutterProcessManager;
class Scheduler;
class SessionControl;

/// @brief What may differ from the installed application when a program runs it whole: a
/// benchmark, the screenshot tool, a test. Everything left empty is the installed application's own.
struct CompositionOptions
{
    EnginePaths paths = EnginePaths::fromEnvironment();
    /// The user defaults' file; empty: the user's own.
    QString preferencesFile;
    /// Virtual time, for instance; none: real time.
    std::unique_ptr<Scheduler> scheduler;
    /// A fixed appearance of the system; none: the desktop's.
    std::unique_ptr<SystemAppearance> systemAppearance;
    /// Stand-ins for the desktop's services, outliving the composition; none: the desktop's.
    std::optional<PlatformServices> services;
    /// A session that outlives the composition; none: the process manager on the real runner.
    SessionControl *session = nullptr;
    /// None: the display's own hot keys.
    std::unique_ptr<HotkeyBackend> hotkeyBackend;
    /// How the application leaves its event loop; none: `QCoreApplication::exit(0)`.
    std::function<void()> quit;
};

/// @brief The whole application, made in one place and in the order its parts depend on each
/// other, and taken down in the reverse order, its windows first.
///
/// Made in two steps. The constructor makes what the views show (user defaults, time, the system's
/// appearance, the desktop services, the one AppState, the project store, the session and the
/// views' engine), so a caller can still set user defaults or add projects; `load()` then makes the
/// application object, shows the main window and makes the application delegate.
class Composition
{
public:
    explicit Composition(CompositionOptions options = {});
    ~Composition();
    Composition(const Composition &) = delete;
    Composition &operator=(const Composition &) = delete;

    /// Makes the application object, loads the main window and hands it to the delegate, which
    /// brings it forward. False when the main window does not load.
    bool load();

    const EnginePaths &paths() const { return m_paths; }
    Preferences &preferences() { return *m_preferences; }
    Scheduler &scheduler() { return *m_scheduler; }
    SystemAppearance &systemAppearance() { return *m_system; }
    const PlatformServices &services() const { return m_services; }
    AppState &state() { return m_state; }
    ProjectStore &projectStore() { return m_projectStore; }
    SessionControl &session() { return *m_session; }
    /// The process manager when the composition made it; null when the options gave the session.
    FlutterProcessManager *processManager() { return m_manager.get(); }
    QQmlApplicationEngine &engine() { return *m_engine; }

    /// After `load()`.
    KestrivalApp &app() { return *m_app; }
    KestrivalAppDelegate &delegate() { return *m_delegate; }
    /// The main window once loaded, else null.
    QQuickWindow *mainWindow() const;

private:
    const EnginePaths m_paths;
    const std::unique_ptr<Preferences> m_preferences;
    const std::unique_ptr<Scheduler> m_scheduler;
    const std::unique_ptr<SystemAppearance> m_system;
    const std::unique_ptr<SystemPlatformServices> m_desktop;
    const PlatformServices m_services;
    AppState m_state;
    ProjectStore m_projectStore;
    const std::unique_ptr<FlutterProcessManager> m_manager;
    SessionControl *const m_session;
    std::unique_ptr<HotkeyBackend> m_hotkeyBackend;
    std::function<void()> m_quit;
    // The engine outlives the application object: the floating panel it makes on first use is
    // loaded by this engine.
    const std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<KestrivalApp> m_app;
    std::unique_ptr<KestrivalAppDelegate> m_delegate;
};

} // namespace kestrival
