/*
 * Setters that store a value and emit its change signal only when the value differs. Log handling
 * trims the list to maxLogLines, and while any LogBatch is alive it defers the logsChanged
 * announcement to the end of the outermost batch. selectedProject falls back to the first project
 * when the selected id is unset or matches none.
 */
#include "engine/state/appstate.h"

namespace kestrival {

namespace {
template<typename T, typename Signal>
void assign(AppState *self, T &field, const T &value, Signal signal)
{
    // Equal values emit nothing. Equality goes by the type's operator==, so for AttachStatus only
    // a new error message counts as a change within the error kind.
    if (field == value)
        return;
    field = value;
    Q_EMIT(self->*signal)();
}
} // namespace

AppState::AppState(QObject *parent) : QObject(parent) {}

void AppState::setStatus(const AttachStatus &status) { assign(this, m_status, status, &AppState::statusChanged); }
void AppState::setDevices(const QList<DeviceInfo> &devices) { assign(this, m_devices, devices, &AppState::devicesChanged); }
void AppState::setSelectedDeviceID(const std::optional<QString> &id)
{
    assign(this, m_selectedDeviceID, id, &AppState::selectedDeviceIDChanged);
}
void AppState::setLogs(const QStringList &logs)
{
    if (m_logs == logs)
        return;
    m_logs = logs;
    m_logsChangePending = false; // this announcement covers the lines a running batch appended
    Q_EMIT logsChanged();
}
void AppState::setDevToolsURL(const std::optional<QUrl> &url) { assign(this, m_devToolsURL, url, &AppState::devToolsURLChanged); }
void AppState::setLaunchProgress(std::optional<double> progress)
{
    assign(this, m_launchProgress, progress, &AppState::launchProgressChanged);
}
void AppState::setLaunchProgressLabel(const QString &label)
{
    assign(this, m_launchProgressLabel, label, &AppState::launchProgressLabelChanged);
}
void AppState::setProjects(const QList<ProjectInfo> &projects) { assign(this, m_projects, projects, &AppState::projectsChanged); }
void AppState::setSelectedProjectID(const std::optional<QUuid> &id)
{
    assign(this, m_selectedProjectID, id, &AppState::selectedProjectIDChanged);
}
void AppState::setSdkPath(const std::optional<QString> &path) { assign(this, m_sdkPath, path, &AppState::sdkPathChanged); }
void AppState::setAutoReloadEnabled(bool enabled)
{
    assign(this, m_autoReloadEnabled, enabled, &AppState::autoReloadEnabledChanged);
}
void AppState::setSessionRunning(bool running)
{
    assign(this, m_sessionRunning, running, &AppState::sessionRunningChanged);
}
void AppState::setDeviceScanFailed(bool failed)
{
    assign(this, m_deviceScanFailed, failed, &AppState::deviceScanFailedChanged);
}

void AppState::appendLog(const QString &line)
{
    m_logs.append(line);
    if (m_logBatches > 0) {
        // Inside a batch the trim happens at once and silently. For example, the 101st line drops
        // the first line, and only the pending flag records the change.
        if (m_logs.size() > maxLogLines)
            m_logs.remove(0, m_logs.size() - maxLogLines);
        m_logsChangePending = true;
        return;
    }
    // Outside a batch the append is announced before trimming, so observers can briefly see 101
    // lines. The trim then emits a second signal.
    Q_EMIT logsChanged();
    if (m_logs.size() > maxLogLines) {
        m_logs.remove(0, m_logs.size() - maxLogLines);
        Q_EMIT logsChanged();
    }
}

AppState::LogBatch::LogBatch(AppState &state)
    : m_state(state)
{
    ++m_state.m_logBatches;
}

AppState::LogBatch::~LogBatch()
{
    // Only the end of the outermost batch, when the count returns to zero, announces anything, and
    // only if some append happened inside it. Nested batch ends just decrement the count.
    if (--m_state.m_logBatches > 0 || !m_state.m_logsChangePending)
        return;
    m_state.m_logsChangePending = false;
    Q_EMIT m_state.logsChanged();
}

std::optional<ProjectInfo> AppState::selectedProject() const
{
    if (m_projects.isEmpty())
        return std::nullopt;
    if (m_selectedProjectID) {
        for (const ProjectInfo &p : m_projects) {
            if (p.id == *m_selectedProjectID)
                return p;
        }
    }
    return m_projects.first();
}

} // namespace kestrival
