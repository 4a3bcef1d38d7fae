#pragma once

#include "engine/state/attachstatus.h"
#include "engine/state/deviceinfo.h"
#include "engine/state/projectinfo.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace kestrival {

/// @brief The one observable state of the application. Main thread only; every setter that
/// changes a value emits that property's signal once.
class AppState : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxLogLines = 100;

    explicit AppState(QObject *parent = nullptr);

    AttachStatus status() const { return m_status; }
    void setStatus(const AttachStatus &status);

    const QList<DeviceInfo> &devices() const { return m_devices; }
    void setDevices(const QList<DeviceInfo> &devices);

    std::optional<QString> selectedDeviceID() const { return m_selectedDeviceID; }
    void setSelectedDeviceID(const std::optional<QString> &id);

    const QStringList &logs() const { return m_logs; }
    void setLogs(const QStringList &logs);
    /// Appends one line unchanged, then drops the oldest lines beyond the last 100 (a second change).
    /// Inside a LogBatch both changes are announced with the batch's.
    void appendLog(const QString &line);

    /// @brief While one is alive, appended lines are in logs() at once but announced by a single
    /// logsChanged when the outermost batch ends, so a flood of lines costs the log's observers one
    /// update per batch instead of two per line. Main thread only; must not outlive the state.
    class LogBatch
    {
    public:
        explicit LogBatch(AppState &state);
        ~LogBatch();
        LogBatch(const LogBatch &) = delete;
        LogBatch &operator=(const LogBatch &) = delete;

    private:
        AppState &m_state;
    };

    std::optional<QUrl> devToolsURL() const { return m_devToolsURL; }
    void setDevToolsURL(const std::optional<QUrl> &url);

    std::optional<double> launchProgress() const { return m_launchProgress; }
    void setLaunchProgress(std::optional<double> progress);

    QString launchProgressLabel() const { return m_launchProgressLabel; }
    void setLaunchProgressLabel(const QString &label);

    const QList<ProjectInfo> &projects() const { return m_projects; }
    void setProjects(const QList<ProjectInfo> &projects);

    std::optional<QUuid> selectedProjectID() const { return m_selectedProjectID; }
    void setSelectedProjectID(const std::optional<QUuid> &id);

    std::optional<QString> sdkPath() const { return m_sdkPath; }
    void setSdkPath(const std::optional<QString> &path);

    bool autoReloadEnabled() const { return m_autoReloadEnabled; }
    void setAutoReloadEnabled(bool enabled);

    /// A session's tool is running (from its start until its end is seen or it is stopped), whatever
    /// the status says meanwhile.
    bool sessionRunning() const { return m_sessionRunning; }
    void setSessionRunning(bool running);

    /// The last device scan that ended had a listing that could not start, failed or ran out of time.
    bool deviceScanFailed() const { return m_deviceScanFailed; }
    void setDeviceScanFailed(bool failed);

    /// The project whose id is `selectedProjectID`, else the first project, else none.
    std::optional<ProjectInfo> selectedProject() const;

Q_SIGNALS:
    void statusChanged();
    void devicesChanged();
    void selectedDeviceIDChanged();
    void logsChanged();
    void devToolsURLChanged();
    void launchProgressChanged();
    void launchProgressLabelChanged();
    void projectsChanged();
    void selectedProjectIDChanged();
    void sdkPathChanged();
    void autoReloadEnabledChanged();
    void sessionRunningChanged();
    void deviceScanFailedChanged();

private:
    AttachStatus m_status;
    QList<DeviceInfo> m_devices;
    std::optional<QString> m_selectedDeviceID;
    QStringList m_logs;
    int m_logBatches = 0;
    bool m_logsChangePending = false;
    std::optional<QUrl> m_devToolsURL;
    std::optional<double> m_launchProgress;
    QString m_launchProgressLabel;
    QList<ProjectInfo> m_projects;
    std::optional<QUuid> m_selectedProjectID;
    std::optional<QString> m_sdkPath;
    bool m_autoReloadEnabled = false;
    bool m_sessionRunning = false;
    bool m_deviceScanFailed = false;
};

} // namespace kestrival
