#include "shell/panel/runcontrolsmodel.h"

#include "engine/hotkeys/hotkeybindings.h"
#include "engine/session/sessioncontrol.h"
#include "engine/state/appstate.h"
#include "shell/panel/panelrules.h"
#include "platform/bookmark.h"

#include <algorithm>

namespace kestrival {

namespace {

QString hintText(HotkeyAction action)
{
    const std::string_view hint = hotkeyBinding(action).hint;
    return QString::fromUtf8(hint.data(), qsizetype(hint.size()));
}

} // namespace

RunControlsModel::RunControlsModel(AppState &state, SessionControl &session, BookmarkService &bookmarks, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_session(session)
    , m_bookmarks(bookmarks)
{
    for (auto signal : {&AppState::statusChanged, &AppState::sessionRunningChanged}) {
        QObject::connect(&m_state, signal, this, [this] {
            Q_EMIT statusChanged();
            Q_EMIT attachEnabledChanged();
        });
    }
    QObject::connect(&m_state, &AppState::launchProgressChanged, this,
                     [this, had = hasProgress()]() mutable {
                         Q_EMIT progressChanged();
                         Q_EMIT progressAccessibleNameChanged();
                         if (hasProgress() != had) {
                             had = hasProgress();
                             Q_EMIT progressPresenceChanged();
                         }
                     });
    QObject::connect(&m_state, &AppState::launchProgressLabelChanged, this, [this] {
        Q_EMIT progressLabelChanged();
        Q_EMIT progressAccessibleNameChanged();
    });
    for (auto signal : {&AppState::devicesChanged, &AppState::selectedDeviceIDChanged, &AppState::projectsChanged,
                        &AppState::selectedProjectIDChanged})
        QObject::connect(&m_state, signal, this, &RunControlsModel::attachEnabledChanged);
}

bool RunControlsModel::hasProgress() const
{
    return m_state.launchProgress().has_value();
}

double RunControlsModel::progress() const
{
    return std::clamp(m_state.launchProgress().value_or(0.0), 0.0, 1.0);
}

QString RunControlsModel::percentText() const
{
    const auto value = m_state.launchProgress();
    return value ? QString::number(panel::launchPercent(*value)) + QLatin1Char('%') : QString();
}

QString RunControlsModel::progressLabel() const
{
    return m_state.launchProgressLabel();
}

QString RunControlsModel::progressAccessibleName() const
{
    const auto value = m_state.launchProgress();
    if (!value)
        return QString();
    return m_state.launchProgressLabel() + QLatin1Char(' ') + QString::number(panel::launchPercent(*value))
        + QStringLiteral(" percent");
}

bool RunControlsModel::tilesEnabled() const
{
    return m_state.status() == AttachStatus::connected();
}

bool RunControlsModel::sessionActive() const
{
    // A tool still running can always be stopped from here, whatever the status says meanwhile (an
    // error about the SDK folder, say).
    return m_state.sessionRunning() || panel::isSessionActive(m_state.status());
}

QString RunControlsModel::attachTitle() const
{
    return sessionActive() ? QStringLiteral("Detach") : QStringLiteral("Attach");
}

bool RunControlsModel::attachEnabled() const
{
    return sessionActive()
        || (panel::selectedDevice(m_state.devices(), m_state.selectedDeviceID()) && m_state.selectedProject());
}

QString RunControlsModel::keyHint(HotkeyAction action) const
{
    // The tile must not promise a key that does nothing; the App Log says why.
    return m_hotkeysAvailable ? hintText(action) : QStringLiteral("Hot key not available");
}

QString RunControlsModel::reloadKeyHint() const
{
    return keyHint(HotkeyAction::reload);
}

QString RunControlsModel::restartKeyHint() const
{
    return keyHint(HotkeyAction::restart);
}

void RunControlsModel::setHotkeysAvailable(bool available)
{
    if (available == m_hotkeysAvailable)
        return;
    m_hotkeysAvailable = available;
    Q_EMIT keyHintsChanged();
}

void RunControlsModel::hotReload()
{
    m_session.hotReload();
}

void RunControlsModel::hotRestart()
{
    m_session.hotRestart();
}

void RunControlsModel::toggleAttach()
{
    if (sessionActive())
        m_session.stop();
    else
        connect();
}

void RunControlsModel::connect()
{
    const std::optional<DeviceInfo> device = panel::selectedDevice(m_state.devices(), m_state.selectedDeviceID());
    if (!device)
        return;
    const std::optional<ProjectInfo> project = m_state.selectedProject();
    if (!project)
        return;
    const std::optional<BookmarkResolution> folder = m_bookmarks.resolve(project->pathBookmark);
    if (!folder || folder->stale) {
        // The folder is gone, or was deleted and made anew since it was added: adding it again
        // makes a record of the folder that is there now.
        m_state.appendLog(QStringLiteral("The project folder %1 is not the folder that was added: add it again "
                                         "with \u201CAdd Project\u2026\u201D to attach.")
                              .arg(project->path));
        return;
    }
    m_bookmarks.startAccessing(folder->path);
    // The session runs in the folder the bookmark resolved to, with this record's target and flavor.
    ProjectInfo attached = *project;
    attached.path = folder->path;
    // A device that does not come up has said why in AppState; the attach goes only to one that did.
    QCoro::connect(m_session.bootIfNeeded(*device), this, [this, attached, device = *device](bool booted) {
        if (booted)
            QCoro::connect(m_session.attach(attached, device), this, [] {});
    });
}

} // namespace kestrival
