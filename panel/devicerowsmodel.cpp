/*
 * Exposes a list of device rows to QML through named roles. Replacing the rows uses the lightest
 * notification that fits the change.
 */
#include "panel/devicerowsmodel.h"

#include "panel/panelrules.h"

#include <algorithm>

namespace kestrival {

int DeviceRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DeviceRowsModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end give an empty value instead of reading out of range.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case DeviceIndexRole: return row.deviceIndex;
    case NameRole: return row.device.name;
    case KindSymbolRole: return panel::kindSymbol(row.device.kind);
    case StateTextRole: return panel::deviceStateText(row.device, row.attached);
    case SelectedRole: return row.selected;
    case AttachedRole: return row.attached;
    // Any device that is not booted offers a boot action, whether or not it is available.
    case CanBootRole: return !row.device.isBooted;
    case AccessibleNameRole:
        return row.device.name + QStringLiteral(", ") + panel::deviceStateText(row.device, row.attached);
    default: return {};
    }
}

QHash<int, QByteArray> DeviceRowsModel::roleNames() const
{
    return {
        {DeviceIndexRole, "deviceIndex"},   {NameRole, "name"},
        {KindSymbolRole, "kindSymbol"},     {StateTextRole, "stateText"},
        {SelectedRole, "selected"},         {AttachedRole, "attached"},
        {CanBootRole, "canBoot"},           {AccessibleNameRole, "accessibleName"},
    };
}

void DeviceRowsModel::setRows(const QList<Row> &rows)
{
    if (rows == m_rows)
        return;
    // The layout counts as unchanged when the length is the same and every position holds the same
    // device id. A name or selection change keeps the ids, so one dataChanged over all rows
    // replaces a full reset.
    const bool sameDevices = rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(),
                      [](const Row &a, const Row &b) { return a.device.id == b.device.id; });
    if (sameDevices) {
        m_rows = rows;
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    const qsizetype before = m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    // countChanged follows only a reset that changed the length; the same-devices branch never
    // changes the length.
    if (before != m_rows.size())
        Q_EMIT countChanged();
}

} // namespace kestrival
