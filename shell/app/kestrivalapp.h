#pragma once

#include "engine/core/enginepaths.h"
#include "engine/state/appstate.h"
#include "shell/panel/menubarmodel.h"
#include "platform/hotkeybackend.h"
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/app/bootsequence.h"
#include "platform/gui/platformservices.h"
#include "shell/logs/logwindowmodel.h"
#include "shell/onboarding/onboardingwizard.h"
#include "shell/settings/settingsmodel.h"
#include "shell/theme/mainappearance.h"

#include <QObject>
#include <QtQml/qqml.h>

#include <memory>


namespace kestrival {

class HotkeyBackend;
class ProjectStore;
class Scheduler;
class SessionControl;

/// @brief The objects that live for the whole run of the process, handed to the views as one root
/// object: the one AppState, the user defaults, the appearance, the boot and the control panel's
/// model. Everything it uses is given at construction and outlives it.
class KestrivalApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by main()")
    Q_PROPERTY(kestrival::Preferences *preferences READ preferences CONSTANT)
    Q_PROPERTY(kestrival::MainAppearance *appearance READ appearance CONSTANT)
    Q_PROPERTY(kestrival::BootSequence *boot READ boot CONSTANT)
    Q_PROPERTY(kestrival::MenuBarModel *panel READ panel CONSTANT)
    Q_PROPERTY(kestrival::SettingsModel *settings READ settings CONSTANT)
    /// Kestrival's own folder chooser, shown over the main window while it is open.
    Q_PROPERTY(kestrival::QuickFolderChooser *folderSheet READ folderSheet CONSTANT)

public:
    /// Loads the stored SDK path into `state`. `services` are the desktop's own or tests' fakes;
    /// `hotkeyBackend` none means the display's own.
    KestrivalApp(AppState &state, ProjectStore &projectStore, SessionControl &session, Preferences &preferences,
                 SystemAppearance &system, Scheduler &scheduler, EnginePaths paths, PlatformServices services,
                 std::unique_ptr<HotkeyBackend> hotkeyBackend = {}, QObject *parent = nullptr);
    ~KestrivalApp() override;

    AppState &state() { return m_state; }
    SessionControl &session() const { return m_session; }
    Preferences *preferences() const { return &m_preferences; }
    SystemAppearance &systemAppearance() const { return m_system; }
    Scheduler &scheduler() const { return m_scheduler; }
    const EnginePaths &paths() const { return m_paths; }
    ProjectStore &projectStore() const { return m_projectStore; }
    MainAppearance *appearance() const { return m_appearance.get(); }
    BootSequence *boot() const { return m_boot.get(); }
    MenuBarModel *panel() const { return m_panel.get(); }
    SettingsModel *settings() const { return m_settings.get(); }
    QuickFolderChooser *folderSheet() const { return m_services.folderSheet; }

    /// Opens the Logs window, or brings the one that is open forward.
    Q_INVOKABLE void openLogWindow();
    /// Centres the splash on the screen, once per process.
    Q_INVOKABLE void centerSplashOnce();

    /// Clipboard, URL opening, folder chooser, bookmarks and the process log.
    const PlatformServices &services() const { return m_services; }

    /// The Logs window's model with a new console store, owned by `owner` (the window).
    Q_INVOKABLE kestrival::LogWindowModel *logWindowModel(QObject *owner);
    /// A fresh onboarding wizard for one showing of the sheet, owned by `owner`.
    Q_INVOKABLE kestrival::OnboardingWizard *onboardingWizard(QObject *owner);

Q_SIGNALS:
    void logWindowRequested();

private:
    AppState &m_state;
    ProjectStore &m_projectStore;
    SessionControl &m_session;
    Preferences &m_preferences;
    SystemAppearance &m_system;
    Scheduler &m_scheduler;
    const EnginePaths m_paths;
    const PlatformServices m_services;
    const std::unique_ptr<MainAppearance> m_appearance;
    const std::unique_ptr<BootSequence> m_boot;
    const std::unique_ptr<MenuBarModel> m_panel;
    const std::unique_ptr<SettingsModel> m_settings;
    bool m_didCenterSplash = false;
};

} // namespace kestrival
