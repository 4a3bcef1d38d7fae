/*
 * Bridges AppState to the QML control panel. It forwards state signals as its own property signals
 * and keeps the editable flavor and target texts loaded from the selected project. It makes the
 * hot keys once through PanelServices and owns at most one file watcher for auto-reload, rebuilt
 * when the selected project changes. Reload and restart requests from hot keys and the watcher are
 * queued onto the main loop.
 */
#include "panel/menubarmodel.h"

#include "engine/hotkeys/hotkeybindings.h"
#include "engine/state/appstate.h"
#include "platform/bookmark.h"

#include <QDir>
#include <QMetaObject>

namespace kestrival {

MenuBarModel::MenuBarModel(AppState &state, BookmarkService &bookmarks, PanelServices services, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_bookmarks(bookmarks)
    , m_services(std::move(services))
{
    connect(&m_state, &AppState::statusChanged, this, &MenuBarModel::statusChanged);
    connect(&m_state, &AppState::autoReloadEnabledChanged, this, &MenuBarModel::autoReloadChanged);
    connect(&m_state, &AppState::selectedProjectIDChanged, this, &MenuBarModel::selectedProjectChanged);
    // The lambda keeps its own mutable copy of whether progress existed at connect time. A change
    // from 0.2 to 0.5 emits nothing, while a change from none to 0.2 emits once.
    connect(&m_state, &AppState::launchProgressChanged, this, [this, had = hasLaunchProgress()]() mutable {
        // Only the coming and going of the progress matters to the footer, not its value.
        if (hasLaunchProgress() != had) {
            had = hasLaunchProgress();
            Q_EMIT launchProgressChanged();
        }
    });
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

bool MenuBarModel::isSessionActive() const
{
    // Attaching already counts as active here, unlike isLive in the session helpers; booting,
    // waiting, idle and error do not.
    switch (m_state.status().kind()) {
    case AttachStatus::Kind::attaching:
    case AttachStatus::Kind::connected:
    case AttachStatus::Kind::reloading:
    case AttachStatus::Kind::restarting: return true;
    default: return false;
    }
}

std::optional<DeviceInfo> MenuBarModel::selectedDevice() const
{
    const auto id = m_state.selectedDeviceID();
    if (!id)
        return std::nullopt;
    for (const DeviceInfo &device : m_state.devices())
        if (device.id == *id)
            return device;
    return std::nullopt;
}

void MenuBarModel::setFlavorText(const QString &text)
{
    if (m_flavorText == text)
        return;
    m_flavorText = text;
    Q_EMIT flavorTextChanged();
}

void MenuBarModel::setTargetText(const QString &text)
{
    if (m_targetText == text)
        return;
    m_targetText = text;
    Q_EMIT targetTextChanged();
}

bool MenuBarModel::autoReloadIsOn() const
{
    return m_state.autoReloadEnabled();
}

bool MenuBarModel::hasLaunchProgress() const
{
    return m_state.launchProgress().has_value();
}

QString MenuBarModel::reloadKeyHint() const
{
    const auto hint = hotkeyBinding(HotkeyAction::reload).hint;
    // The hint is decoded from UTF-8 with its explicit length, so no terminator is needed.
    return QString::fromUtf8(hint.data(), qsizetype(hint.size()));
}

QString MenuBarModel::restartKeyHint() const
{
    const auto hint = hotkeyBinding(HotkeyAction::restart).hint;
    return QString::fromUtf8(hint.data(), qsizetype(hint.size()));
}

void MenuBarModel::appeared()
{
    loadProjectFields();
    updateHotkeys();
}

void MenuBarModel::loadProjectFields()
{
    const auto project = m_state.selectedProject();
    setFlavorText(project ? project->flavor.value_or(QString()) : QString());
    setTargetText(project ? project->target.value_or(QString()) : QString());
}

void MenuBarModel::updateHotkeys()
{
    // Made at most once, and only when a factory is given. Each later call just registers the
    // existing keys again.
    if (!m_hotkeys && m_services.makeHotkeys) {
        m_hotkeys = m_services.makeHotkeys([this] { runOnMainThread(m_services.hotReload); },
                                           [this] { runOnMainThread(m_services.hotRestart); });
    }
    if (m_hotkeys)
        m_hotkeys->registerKeys();
}

void MenuBarModel::selectedProjectChanged()
{
    loadProjectFields();
    // With auto-reload off there is no watcher to follow the project.
    if (!m_state.autoReloadEnabled())
        return;
    stopWatcher();
    if (m_state.autoReloadEnabled())
        startWatching();
}

void MenuBarModel::startWatching()
{
    const auto project = m_state.selectedProject();
    if (!project || !m_services.makeWatcher)
        return;
    const auto resolved = m_bookmarks.resolve(project->pathBookmark);
    // A bookmark that cannot be resolved or has gone stale leaves no watcher. setAutoReload still
    // turns the state on, so hasWatcher can be false while auto-reload is on.
    if (!resolved || resolved->stale)
        return;
    m_bookmarks.startAccessing(resolved->path);
    const QDir folder(resolved->path);
    m_watcher = m_services.makeWatcher(folder.filePath(QStringLiteral("lib")), folder.filePath(QStringLiteral("pubspec.yaml")),
                                       [this] { runOnMainThread(m_services.hotReload); },
                                       [this] { runOnMainThread(m_services.hotRestart); });
}

void MenuBarModel::setAutoReload(bool on)
{
    if (on) {
        // A watcher that is already running would go on reloading after auto-reload is
        // switched off again: there is only ever one.
        stopWatcher();
        startWatching();
        // The state is set after the watcher attempt, so observers of autoReloadEnabledChanged
        // already find the watcher in place when it could be made.
        m_state.setAutoReloadEnabled(true);
    } else {
        stopWatcher();
        m_state.setAutoReloadEnabled(false);
    }
}

void MenuBarModel::runOnMainThread(const PanelServices::Action &action)
{
    if (!action)
        return;
    // Queued with this object as context, so the action runs on a later turn of its thread's loop.
    // It does not run at all if the model is destroyed first.
    QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
}

void MenuBarModel::stopWatcher()
{
    if (!m_watcher)
        return;
    // Stopped explicitly before release so that no scheduled reload or restart fires from it.
    m_watcher->stop();
    m_watcher.reset();
}

} // namespace kestrival
