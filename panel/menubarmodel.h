#pragma once

#include "panel/devicessectionmodel.h"
#include "panel/projectsectionmodel.h"
#include "panel/runcontrolsmodel.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqml.h>

#include <functional>
#include <memory>

namespace kestrival {

class AppState;
class BookmarkService;
class FileWatcher;
class FolderChooser;
class HotkeyBackend;
class HotkeyManager;
class ProjectStore;
class Scheduler;
class SessionControl;

/// @brief The control panel: the status pill, the sections' models, the hot keys made once, and
/// the auto-reload watcher that follows the selected project. Main thread only.
class MenuBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QColor statusColor READ currentStatusColor NOTIFY statusChanged)
    Q_PROPERTY(bool autoReloadIsOn READ autoReloadIsOn WRITE setAutoReload NOTIFY autoReloadChanged)
    Q_PROPERTY(kestrival::ProjectSectionModel *project READ project CONSTANT)
    Q_PROPERTY(kestrival::DevicesSectionModel *devices READ devices CONSTANT)
    Q_PROPERTY(kestrival::RunControlsModel *runControls READ runControls CONSTANT)

public:
    /// `hotkeyBackend` is handed to the hot-key manager when the panel first appears; none means
    /// the display's own.
    MenuBarModel(AppState &state, SessionControl &session, ProjectStore &store, Scheduler &scheduler,
                 FolderChooser &chooser, BookmarkService &bookmarks, std::unique_ptr<HotkeyBackend> hotkeyBackend,
                 QObject *parent = nullptr);
    ~MenuBarModel() override;

    QString statusText() const;
    QColor currentStatusColor() const;

    ProjectSectionModel *project() { return &m_project; }
    DevicesSectionModel *devices() { return &m_devices; }
    RunControlsModel *runControls() { return &m_runControls; }

    bool autoReloadIsOn() const;
    Q_INVOKABLE void setAutoReload(bool on);
    /// The watcher of the selected project while auto-reload is on; none otherwise.
    const FileWatcher *watcher() const { return m_watcher.get(); }
    const HotkeyManager *hotkeyManager() const { return m_hotkeys.get(); }

    /// Each time the panel is shown: project fields, then the hot keys.
    Q_INVOKABLE void appeared();
    void updateHotkeys();
    void startWatching();

Q_SIGNALS:
    void statusChanged();
    void autoReloadChanged();

private:
    void onSelectedProjectChanged();
    /// Runs the session action on a later turn of the main loop; the caller returns at once.
    void runOnMainThread(void (SessionControl::*action)());
    void stopWatcher();

    AppState &m_state;
    SessionControl &m_session;
    Scheduler &m_scheduler;
    BookmarkService &m_bookmarks;
    std::unique_ptr<HotkeyBackend> m_hotkeyBackend;
    ProjectSectionModel m_project;
    DevicesSectionModel m_devices;
    RunControlsModel m_runControls;
    std::unique_ptr<FileWatcher> m_watcher;
    std::unique_ptr<HotkeyManager> m_hotkeys;
};

} // namespace kestrival
