#pragma once

#include "engine/state/attachstatus.h"
#include "panel/panelservices.h"
#include "shell/theme/statuscolors.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqml.h>

#include <memory>
#include <optional>

namespace kestrival {

class AppState;
class BookmarkService;
struct DeviceInfo;

/// @brief The control panel's own rules: status pill, project fields, the hot keys made once, and
/// the auto-reload watcher that follows the selected project. Main thread only.
class MenuBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QColor statusColor READ currentStatusColor NOTIFY statusChanged)
    Q_PROPERTY(bool isSessionActive READ isSessionActive NOTIFY statusChanged)
    Q_PROPERTY(QString flavorText READ flavorText WRITE setFlavorText NOTIFY flavorTextChanged)
    Q_PROPERTY(QString targetText READ targetText WRITE setTargetText NOTIFY targetTextChanged)
    Q_PROPERTY(bool autoReloadIsOn READ autoReloadIsOn WRITE setAutoReload NOTIFY autoReloadChanged)
    Q_PROPERTY(bool hasLaunchProgress READ hasLaunchProgress NOTIFY launchProgressChanged)
    Q_PROPERTY(QString reloadKeyHint READ reloadKeyHint CONSTANT)
    Q_PROPERTY(QString restartKeyHint READ restartKeyHint CONSTANT)

public:
    MenuBarModel(AppState &state, BookmarkService &bookmarks, PanelServices services, QObject *parent = nullptr);
    ~MenuBarModel() override;

    QString statusText() const;
    QColor currentStatusColor() const;
    bool isSessionActive() const;
    /// The first device whose id is the selected one; none without a selection or a match.
    std::optional<DeviceInfo> selectedDevice() const;

    QString flavorText() const { return m_flavorText; }
    void setFlavorText(const QString &text);
    QString targetText() const { return m_targetText; }
    void setTargetText(const QString &text);

    bool autoReloadIsOn() const;
    Q_INVOKABLE void setAutoReload(bool on);
    bool hasWatcher() const { return bool(m_watcher); }
    bool hasHotkeys() const { return bool(m_hotkeys); }

    bool hasLaunchProgress() const;
    QString reloadKeyHint() const;
    QString restartKeyHint() const;

    /// Each time the panel is shown: project fields, then the hot keys.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void loadProjectFields();
    void updateHotkeys();
    void selectedProjectChanged();
    void startWatching();

Q_SIGNALS:
    void statusChanged();
    void flavorTextChanged();
    void targetTextChanged();
    void autoReloadChanged();
    void launchProgressChanged();

private:
    /// Runs the action on a later turn of the main loop; the caller returns at once.
    void runOnMainThread(const PanelServices::Action &action);
    void stopWatcher();

    AppState &m_state;
    BookmarkService &m_bookmarks;
    PanelServices m_services;
    QString m_flavorText;
    QString m_targetText;
    std::unique_ptr<PanelWatcher> m_watcher;
    std::unique_ptr<PanelHotkeys> m_hotkeys;
};

} // namespace kestrival
