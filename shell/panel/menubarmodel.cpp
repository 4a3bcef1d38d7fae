/*
 * Ties the control panel together. It owns the section models, re-emits AppState's status,
 * auto-reload and selection changes as its own signals, and keeps at most one file watcher, for
 * the selected project while auto-reload is on. The floating panel's controller is made on the
 * first toggle. The hot-key manager is made on the first showing of the panel. Watcher and hot-key
 * callbacks do not call the session directly: they queue the action on the main loop through
 * runOnMainThread. The destructor stops any watcher first.
 */
#include "shell/panel/menubarmodel.h"

#include "engine/hotkeys/hotkeymanager.h"
#include "engine/session/sessioncontrol.h"
#include "engine/state/appstate.h"
#include "engine/watch/filewatcher.h"
#include "shell/panel/panelrules.h"
#include "shell/theme/statuscolors.h"
#include "platform/bookmark.h"
#include "shell/hud/hudcontroller.h"
#include "platform/preferences.h"

#include <QMetaObject>

namespace kestrival {

// The services' bookmarks, folder chooser, URL opener and clipboard are dereferenced here, so each
// must be set. The hot-key backend is only held until updateHotkeys moves it into the manager.
MenuBarModel::MenuBarModel(AppState &state, SessionControl &session, ProjectStore &store, Scheduler &scheduler,
                           Preferences &preferences, SystemAppearance &system, const PlatformServices &services,
                           std::unique_ptr<HotkeyBackend> hotkeyBackend, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_session(session)
    , m_scheduler(scheduler)
    , m_preferences(preferences)
    , m_system(system)
    , m_bookmarks(*services.bookmarks)
    , m_hotkeyBackend(std::move(hotkeyBackend))
    , m_project(state, store, *services.folderChooser)
    , m_devices(state, session)
    , m_runControls(state, session, *services.bookmarks)
    , m_tools(state, *services.urlOpener)
    , m_logPreview(state, *services.clipboard)
{
    connect(&m_state, &AppState::statusChanged, this, &MenuBarModel::statusChanged);
    connect(&m_state, &AppState::autoReloadEnabledChanged, this, &MenuBarModel::autoReloadIsOnChanged);
    connect(&m_state, &AppState::selectedProjectIDChanged, this, &MenuBarModel::onSelectedProjectChanged);
}

MenuBarModel::~MenuBarModel()
{
    stopWatcher();
}

QString MenuBarModel::statusText() const
{
    return m_state.status().label();
}

QColor MenuBarModel::currentStatusColor() const
{
    return statusColor(m_state.status());
}

bool MenuBarModel::autoReloadIsOn() const
{
    return m_state.autoReloadEnabled();
}

void MenuBarModel::setShowSettings(bool show)
{
    if (m_showSettings == show)
        return;
    m_showSettings = show;
    Q_EMIT showSettingsChanged();
}

void MenuBarModel::toggleHUD()
{
    if (!m_hud)
        m_hud = std::make_unique<HUDController>(m_state, m_session, m_preferences, m_system);
    // hudRequested goes out before show, so the window exists when the controller needs it. The
    // flag flips after either branch.
    if (m_hudVisible) {
        m_hud->hide();
    } else {
        Q_EMIT hudRequested();
        m_hud->show();
    }
    m_hudVisible = !m_hudVisible;
    Q_EMIT hudVisibleChanged();
}

void MenuBarModel::openLogWindow(LogWindowTab tab)
{
    m_preferences.setLogWindowTab(rawValue(tab));
    Q_EMIT logWindowRequested();
}

void MenuBarModel::appeared()
{
    m_project.loadProjectFields();
    updateHotkeys();
}

void MenuBarModel::updateHotkeys()
{
    // The backend is moved into the manager, so the manager is built once only. Later showings
    // only call registerKeys again.
    if (!m_hotkeys) {
        m_hotkeys = std::make_unique<HotkeyManager>([this] { runOnMainThread(&SessionControl::hotReload); },
                                                    [this] { runOnMainThread(&SessionControl::hotRestart); },
                                                    std::move(m_hotkeyBackend));
        connect(m_hotkeys.get(), &HotkeyManager::unavailableReasonChanged, this, &MenuBarModel::onHotkeyAvailability);
    }
    m_hotkeys->registerKeys();
}

void MenuBarModel::onHotkeyAvailability()
{
    // Logged once per change, not at every showing of the panel that tries again.
    const std::optional<QString> &reason = m_hotkeys->unavailableReason();
    if (reason)
        m_state.appendLog(*reason);
    const bool available = !reason;
    m_runControls.setHotkeysAvailable(available);
    // The log line and the run controls' hint follow every reported change. This property's signal
    // fires only when availability actually flips.
    if (available == m_hotkeysAvailable)
        return;
    m_hotkeysAvailable = available;
    Q_EMIT hotkeysAvailableChanged();
}

void MenuBarModel::onSelectedProjectChanged()
{
    m_project.loadProjectFields();
    // With auto-reload off no watcher runs, so only the fields reload. Otherwise the old project's
    // watcher is replaced by one for the new selection.
    if (!m_state.autoReloadEnabled())
        return;
    stopWatcher();
    if (m_state.autoReloadEnabled())
        startWatching();
}

void MenuBarModel::startWatching()
{
    const auto project = m_state.selectedProject();
    if (!project)
        return;
    const auto resolved = m_bookmarks.resolve(project->pathBookmark);
    // An unresolved or stale bookmark leaves no watcher, and setAutoReloadIsOn still records
    // auto-reload as on.
    if (!resolved || resolved->stale)
        return;
    m_bookmarks.startAccessing(resolved->path);
    m_watcher = FileWatcher::forProject(resolved->path, [this] { runOnMainThread(&SessionControl::hotReload); },
                                        [this] { runOnMainThread(&SessionControl::hotRestart); }, m_scheduler);
    m_watcher->start();
}

void MenuBarModel::setAutoReloadIsOn(bool on)
{
    // A watcher that is already running would go on reloading after auto-reload is switched off
    // again: there is only ever one.
    stopWatcher();
    if (on)
        startWatching();
    m_state.setAutoReloadEnabled(on);
}

void MenuBarModel::runOnMainThread(void (SessionControl::*action)())
{
    // The queued call posts the lambda to this object's thread. The session action therefore runs
    // after the caller returns, on the main loop, whichever thread the callback came from.
    QMetaObject::invokeMethod(
        this, [this, action] { (m_session.*action)(); }, Qt::QueuedConnection);
}

void MenuBarModel::stopWatcher()
{
    if (!m_watcher)
        return;
    m_watcher->stop();
    m_watcher.reset();
}

} // namespace kestrival
