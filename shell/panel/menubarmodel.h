#pragma once

#include "shell/hud/hudcontroller.h"
#include "shell/panel/devicessectionmodel.h"
#include "shell/panel/logpreviewmodel.h"
#include "shell/panel/projectsectionmodel.h"
#include "shell/panel/runcontrolsmodel.h"
#include "shell/panel/toolsmodel.h"
#include "shell/logs/logwindowtab.h"
#include "platform/gui/platformservices.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqml.h>

#include <functional>
#include <memory>


namespace kestrival {

class AppState;
class FileWatcher;
class HotkeyBackend;
class HotkeyManager;
class Preferences;
class ProjectStore;
class Scheduler;
class SessionControl;
class SystemAppearance;

/// @brief The control panel: the status pill, the sections' models, the hot keys made once, and
/// the auto-reload watcher that follows the selected project. Main thread only.
class MenuBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QColor statusColor READ currentStatusColor NOTIFY statusChanged)
    Q_PROPERTY(bool autoReloadIsOn READ autoReloadIsOn WRITE setAutoReloadIsOn NOTIFY autoReloadIsOnChanged)
    Q_PROPERTY(kestrival::ProjectSectionModel *project READ project CONSTANT)
    Q_PROPERTY(kestrival::DevicesSectionModel *devices READ devices CONSTANT)
    Q_PROPERTY(kestrival::RunControlsModel *runControls READ runControls CONSTANT)
    Q_PROPERTY(kestrival::ToolsModel *tools READ tools CONSTANT)
    Q_PROPERTY(kestrival::LogPreviewModel *logPreview READ logPreview CONSTANT)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(bool hudVisible READ hudVisible NOTIFY hudVisibleChanged)
    /// The floating panel's controller, from its first request on.
    Q_PROPERTY(kestrival::HUDController *hud READ hudController NOTIFY hudRequested)

public:
    /// `hotkeyBackend` is handed to the hot-key manager when the panel first appears; none means
    /// the display's own.
    MenuBarModel(AppState &state, SessionControl &session, ProjectStore &store, Scheduler &scheduler,
                 Preferences &preferences, SystemAppearance &system, const PlatformServices &services,
                 std::unique_ptr<HotkeyBackend> hotkeyBackend, QObject *parent = nullptr);
    ~MenuBarModel() override;

    QString statusText() const;
    QColor currentStatusColor() const;

    ProjectSectionModel *project() { return &m_project; }
    DevicesSectionModel *devices() { return &m_devices; }
    RunControlsModel *runControls() { return &m_runControls; }
    ToolsModel *tools() { return &m_tools; }
    LogPreviewModel *logPreview() { return &m_logPreview; }

    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    /// Whether the panel last put the floating panel on screen.
    bool hudVisible() const { return m_hudVisible; }
    /// Makes the floating panel's controller on first use and asks for its window, then shows or
    /// hides it.
    Q_INVOKABLE void toggleHUD();
    HUDController *hudController() const { return m_hud.get(); }
    /// Stores the tab ("console" or "appLog") and asks for the Logs window.
    Q_INVOKABLE void openLogWindow(kestrival::logwindow::LogWindowTab tab);

    bool autoReloadIsOn() const;
    Q_INVOKABLE void setAutoReloadIsOn(bool on);
    /// The watcher of the selected project while auto-reload is on; none otherwise.
    const FileWatcher *watcher() const { return m_watcher.get(); }
    const HotkeyManager *hotkeyManager() const { return m_hotkeys.get(); }
    /// False once registering the global hot keys has failed, until a later attempt succeeds.
    bool hotkeysAvailable() const { return m_hotkeysAvailable; }

    /// Each time the panel is shown: project fields, then the hot keys.
    Q_INVOKABLE void appeared();
    void updateHotkeys();
    void startWatching();

Q_SIGNALS:
    void statusChanged();
    void autoReloadIsOnChanged();
    void showSettingsChanged();
    void hudVisibleChanged();
    /// The Logs window should open, or come forward when it is open.
    void logWindowRequested();
    /// The floating panel's window should be there (made now when it is not) for `hudController`.
    void hudRequested();
    void hotkeysAvailableChanged();

private:
    void onHotkeyAvailability();
    void onSelectedProjectChanged();
    /// Runs the session action on a later turn of the main loop; the caller returns at once.
    void runOnMainThread(void (SessionControl::*action)());
    void stopWatcher();

    AppState &m_state;
    SessionControl &m_session;
    Scheduler &m_scheduler;
    Preferences &m_preferences;
    SystemAppearance &m_system;
    BookmarkService &m_bookmarks;
    std::unique_ptr<HotkeyBackend> m_hotkeyBackend;
    ProjectSectionModel m_project;
    DevicesSectionModel m_devices;
    RunControlsModel m_runControls;
    ToolsModel m_tools;
    LogPreviewModel m_logPreview;
    bool m_showSettings = false;
    std::unique_ptr<HUDController> m_hud;
    bool m_hudVisible = false;
    std::unique_ptr<FileWatcher> m_watcher;
    std::unique_ptr<HotkeyManager> m_hotkeys;
    bool m_hotkeysAvailable = true;
};

} // namespace kestrival
