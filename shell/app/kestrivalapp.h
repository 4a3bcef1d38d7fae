#pragma once

#include "engine/core/enginepaths.h"
#include "engine/state/appstate.h"
#include "panel/menubarmodel.h"
#include "platform/preferences.h"
#include "platform/systemappearance.h"
#include "shell/app/bootsequence.h"
#include "shell/app/platformservices.h"
#include "shell/logs/logwindowview.h"
#include "shell/onboarding/onboardingwizard.h"
#include "shell/theme/mainappearance.h"

#include <QObject>
#include <QtQml/qqml.h>

#include <memory>

namespace kestrival {

class ProjectStore;
class Scheduler;

/// @brief The objects that live for the whole run of the process, handed to the views as one root
/// object: the one AppState, the project store, the user defaults, the appearance, the boot and
/// the control panel's model.
class KestrivalApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by main()")
    Q_PROPERTY(kestrival::Preferences *preferences READ preferences CONSTANT)
    Q_PROPERTY(kestrival::MainAppearance *appearance READ appearance CONSTANT)
    Q_PROPERTY(kestrival::BootSequence *boot READ boot CONSTANT)
    Q_PROPERTY(kestrival::MenuBarModel *panel READ panel CONSTANT)

public:
    /// The engine's side, given by main() (the real engine) or by tests (fakes).
    struct Engine
    {
        BootSequence::Refresh refreshDevices;
        PanelServices panel;
    };

    KestrivalApp(Preferences &preferences, SystemAppearance &system, Scheduler &scheduler, EnginePaths paths,
                 QObject *parent = nullptr);
    ~KestrivalApp() override;

    /// Connects the engine; called before the views are loaded (it remakes the boot and the panel).
    void setEngine(Engine engine);

    AppState &state() { return m_state; }
    Preferences *preferences() const { return &m_preferences; }
    SystemAppearance &systemAppearance() const { return m_system; }
    Scheduler &scheduler() const { return m_scheduler; }
    const EnginePaths &paths() const { return m_paths; }
    ProjectStore &projectStore() const { return *m_projectStore; }
    MainAppearance *appearance() const { return m_appearance.get(); }
    BootSequence *boot() const { return m_boot.get(); }
    MenuBarModel *panel() const { return m_panel.get(); }

    /// Opens the Logs window, or brings the one that is open forward.
    Q_INVOKABLE void openLogWindow();
    /// Centres the splash on the screen, once per process.
    Q_INVOKABLE void centerSplashOnce();

    /// Clipboard, URL opening, folder chooser, bookmarks and the process log: the desktop's own
    /// until a test sets fakes (before any view is made).
    const PlatformServices &services() const { return m_services; }
    void setServices(const PlatformServices &services) { m_services = services; }

    /// The Logs window's content with a new console store, owned by `owner` (the window).
    Q_INVOKABLE kestrival::LogWindowView *logWindowContent(QObject *owner);
    /// A fresh onboarding wizard for one showing of the sheet, owned by `owner`.
    Q_INVOKABLE kestrival::OnboardingWizard *onboardingWizard(QObject *owner);

Q_SIGNALS:
    void logWindowRequested();

private:
    Preferences &m_preferences;
    SystemAppearance &m_system;
    Scheduler &m_scheduler;
    EnginePaths m_paths;
    AppState m_state;
    std::unique_ptr<SystemPlatformServices> m_systemServices;
    PlatformServices m_services;
    std::unique_ptr<ProjectStore> m_projectStore;
    std::unique_ptr<MainAppearance> m_appearance;
    Engine m_engine;
    std::unique_ptr<BootSequence> m_boot;
    std::unique_ptr<MenuBarModel> m_panel;
    bool m_didCenterSplash = false;
};

} // namespace kestrival
