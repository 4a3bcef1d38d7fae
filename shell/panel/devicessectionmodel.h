#pragma once

#include "shell/panel/devicerowsmodel.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace kestrival {

class AppState;
class SessionControl;

/// @brief The devices card: the count, the collapsed preview (running devices first, three rows)
/// or the expanded list in its two groups, selecting, booting and refreshing. Main thread only.
///
/// Both states show their rows through the same two groups, which hold only what is shown: the
/// preview is the head of the groups (running devices first), so expanding adds rows after the
/// ones already there and collapsing takes them away, and a view makes no row that is not on the
/// screen.
class DevicesSectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the control panel")
    Q_PROPERTY(int count READ count NOTIFY devicesChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(QString expandTitle READ expandTitle NOTIFY expandedChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY devicesChanged)
    Q_PROPERTY(kestrival::DeviceRowsModel *active READ active CONSTANT)
    Q_PROPERTY(kestrival::DeviceRowsModel *bootable READ bootable CONSTANT)

public:
    static constexpr int previewRows = 3;

    DevicesSectionModel(AppState &state, SessionControl &session, QObject *parent = nullptr);

    int count() const;
    bool expanded() const { return m_expanded; }
    /// "Collapse devices" while expanded, else "Expand devices".
    QString expandTitle() const;
    /// "+N more devices" beyond the preview's rows; empty when all of them show.
    QString moreText() const;
    /// The running devices shown: all of them while expanded, else those of the preview.
    DeviceRowsModel *active() { return &m_active; }
    /// The devices not running shown: all of them while expanded, else those of the preview.
    DeviceRowsModel *bootable() { return &m_bootable; }

    Q_INVOKABLE void toggleExpanded();
    /// Selects the device at `deviceIndex` of AppState.devices.
    Q_INVOKABLE void selectDeviceAt(int deviceIndex);
    /// Selects the device at once, then boots it in the background.
    Q_INVOKABLE void bootDeviceAt(int deviceIndex);
    /// Lists the devices again in the background.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void devicesChanged();
    void expandedChanged();

private:
    void rebuildRows();

    AppState &m_state;
    SessionControl &m_session;
    bool m_expanded = false;
    DeviceRowsModel m_active;
    DeviceRowsModel m_bootable;
};

} // namespace kestrival
