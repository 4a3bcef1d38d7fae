/*
 * Turns AppState's devices, selection and status into two row groups, booted and not booted,
 * rebuilt on each change of those three and on each toggle of expanded. Each row carries the
 * device's index in AppState.devices, which selectDeviceAt and bootDeviceAt take back and check
 * against the current list. Booting and refreshing run through SessionControl without waiting;
 * their results reach the view through AppState.
 */
#include "shell/panel/devicessectionmodel.h"

#include "engine/session/sessioncontrol.h"
#include "engine/state/appstate.h"
#include "shell/panel/panelrules.h"

namespace kestrival {

DevicesSectionModel::DevicesSectionModel(AppState &state, SessionControl &session, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_session(session)
{
    connect(&m_state, &AppState::devicesChanged, this, [this] {
        // Rebuilt before devicesChanged so a handler of that signal finds the groups already
        // matching the new list.
        rebuildRows();
        Q_EMIT devicesChanged();
    });
    connect(&m_state, &AppState::selectedDeviceIDChanged, this, &DevicesSectionModel::rebuildRows);
    connect(&m_state, &AppState::statusChanged, this, &DevicesSectionModel::rebuildRows);
    rebuildRows();
}

int DevicesSectionModel::count() const
{
    return int(m_state.devices().size());
}

QString DevicesSectionModel::expandTitle() const
{
    return m_expanded ? QStringLiteral("Collapse devices") : QStringLiteral("Expand devices");
}

QString DevicesSectionModel::moreText() const
{
    // With 5 devices and 3 preview rows this reads "+2 more devices"; it counts from all devices,
    // expanded or not.
    const int more = count() - previewRows;
    return more > 0 ? QStringLiteral("+%1 more devices").arg(more) : QString();
}

void DevicesSectionModel::toggleExpanded()
{
    m_expanded = !m_expanded;
    rebuildRows();
    Q_EMIT expandedChanged();
}

void DevicesSectionModel::selectDeviceAt(int deviceIndex)
{
    const QList<DeviceInfo> &devices = m_state.devices();
    // An index outside the current list, as from a row built before the list changed, does
    // nothing.
    if (deviceIndex < 0 || deviceIndex >= devices.size())
        return;
    m_state.setSelectedDeviceID(devices.at(deviceIndex).id);
}

void DevicesSectionModel::bootDeviceAt(int deviceIndex)
{
    const QList<DeviceInfo> &devices = m_state.devices();
    if (deviceIndex < 0 || deviceIndex >= devices.size())
        return;
    const DeviceInfo device = devices.at(deviceIndex);
    // The device is selected before the boot starts, so the selection shows at once.
    m_state.setSelectedDeviceID(device.id);
    // What the boot does shows in AppState; its answer is for a caller that attaches after it.
    QCoro::connect(m_session.bootIfNeeded(device), this, [](bool) {});
}

void DevicesSectionModel::refresh()
{
    // The list it finds shows in AppState; nothing here waits for it.
    QCoro::connect(m_session.refreshDevices(), this, [] {});
}

void DevicesSectionModel::rebuildRows()
{
    const QList<DeviceInfo> &devices = m_state.devices();
    const std::optional<QString> selectedID = m_state.selectedDeviceID();
    const bool sessionActive = panel::isSessionActive(m_state.status());

    QList<DeviceRowsModel::Row> booted;
    QList<DeviceRowsModel::Row> notBooted;
    for (int i = 0; i < devices.size(); ++i) {
        const DeviceInfo &device = devices.at(i);
        const bool selected = selectedID && *selectedID == device.id;
        // A row is attached only when its device is booted, selected and a session is active.
        DeviceRowsModel::Row row{device, i, selected, device.isBooted && selected && sessionActive};
        (device.isBooted ? booted : notBooted).append(row);
    }
    // The preview is the first rows of the two groups in their order: running devices first.
    if (!m_expanded) {
        // Collapsed with 2 booted and 4 others gives 2 booted rows and 1 other; with 5 booted, 3
        // booted rows and no others.
        booted = booted.mid(0, previewRows);
        notBooted = notBooted.mid(0, previewRows - booted.size());
    }
    m_active.setRows(booted);
    m_bootable.setRows(notBooted);
}

} // namespace kestrival
