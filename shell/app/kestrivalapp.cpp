/*
 * Builds and holds the process-wide objects handed to the views. The stored SDK path is loaded
 * into the shared state first, then the appearance, boot sequence, panel model and settings model
 * are made over the same references. The panel's log-window request is relayed as this object's
 * own signal, and the settings' hotkey availability follows the panel's. The main window is placed
 * when the boot asks. Fresh Logs window models and onboarding wizards are made on demand, each
 * owned by the object passed in.
 */
#include "shell/app/kestrivalapp.h"

#include "engine/hotkeys/hotkeymanager.h"
#include "engine/session/sessioncontrol.h"
#include "engine/projects/projectstore.h"
#include "engine/projects/sdklocator.h"
#include "shell/app/windowplacement.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlEngine>
#include <QWindow>

namespace kestrival {

namespace {

/// The stored SDK path, loaded before anything reads the state; an empty stored text is a known path too.
AppState &withStoredSdkPath(AppState &state, const Preferences &preferences)
{
    if (const auto path = preferences.sdkPath())
        state.setSdkPath(*path);
    return state;
}

} // namespace

KestrivalApp::KestrivalApp(AppState &state, ProjectStore &projectStore, SessionControl &session,
                           Preferences &preferences, SystemAppearance &system, Scheduler &scheduler, EnginePaths paths,
                           PlatformServices services, std::unique_ptr<HotkeyBackend> hotkeyBackend,
                           QObject *parent)
    : QObject(parent)
    , m_state(withStoredSdkPath(state, preferences))
    , m_projectStore(projectStore)
    , m_session(session)
    , m_preferences(preferences)
    , m_system(system)
    , m_scheduler(scheduler)
    , m_paths(std::move(paths))
    , m_services(services)
    , m_appearance(std::make_unique<MainAppearance>(m_preferences, m_system))
    , m_boot(std::make_unique<BootSequence>(m_state, m_scheduler,
                                            [&session]() -> QCoro::Task<> { co_await session.refreshDevices(); }))
    , m_panel(std::make_unique<MenuBarModel>(m_state, m_session, m_projectStore, m_scheduler, m_preferences, m_system,
                                             m_services, std::move(hotkeyBackend)))
    , m_settings(std::make_unique<SettingsModel>(m_state, m_preferences, *m_services.bookmarks,
                                                 *m_services.folderChooser, *m_services.loginItem, m_paths))
{
    connect(m_panel.get(), &MenuBarModel::logWindowRequested, this, &KestrivalApp::logWindowRequested);
    connect(m_panel.get(), &MenuBarModel::hotkeysAvailableChanged, m_settings.get(),
            [this] { m_settings->setHotkeysAvailable(m_panel->hotkeysAvailable()); });
    // The window takes the panel's minimum when it is placed, in one step with its new frame: a
    // minimum given earlier would first grow the splash's window in place, mostly empty.
    connect(m_boot.get(), &BootSequence::placeMainWindowRequested, this, [] {
        // When placeMainWindow reports true nothing more is done; otherwise the found main window
        // at least gets the panel's minimum size.
        if (WindowPlacement::placeMainWindow())
            return;
        if (QWindow *window = WindowPlacement::findMainWindow(QGuiApplication::topLevelWindows()))
            window->setMinimumSize(QSize(WindowPlacement::panelWidth, WindowPlacement::panelMinimumHeight));
    });
}

KestrivalApp::~KestrivalApp() = default;

void KestrivalApp::openLogWindow()
{
    Q_EMIT logWindowRequested();
}

void KestrivalApp::centerSplashOnce()
{
    if (m_didCenterSplash)
        return;
    // The flag is set before the queued call, so a second call made before the event loop runs it
    // still does nothing.
    m_didCenterSplash = true;
    QMetaObject::invokeMethod(
        this, [] { WindowPlacement::centerSplashWindow(); }, Qt::QueuedConnection);
}

LogWindowModel *KestrivalApp::logWindowModel(QObject *owner)
{
    auto store = std::make_unique<ConsoleLogStore>(*m_services.log);
    auto *model = new LogWindowModel(m_state, m_preferences, *m_services.clipboard, m_scheduler, std::move(store), owner);
    // CppOwnership keeps the QML engine from deleting the model, leaving its lifetime to the owner
    // parent.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

OnboardingWizard *KestrivalApp::onboardingWizard(QObject *owner)
{
    auto *wizard = new OnboardingWizard(
        m_state, m_preferences, *m_services.bookmarks, *m_services.folderChooser,
        [paths = m_paths] { return detectSDKCandidates(paths); }, m_paths.home, candidateSDKRoots(m_paths), owner);
    QQmlEngine::setObjectOwnership(wizard, QQmlEngine::CppOwnership);
    return wizard;
}

} // namespace kestrival
