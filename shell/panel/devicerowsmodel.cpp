/*
 * Holds one group of device rows for a view and applies each new list as removals, in-place
 * updates, moves and insertions matched by device id, never a reset. data derives the state text
 * and accessible name from the panel rules for the row's device and attached flag. setRows first
 * drops rows whose id is gone, then walks the new list position by position so that, at the end,
 * the stored rows equal the new ones.
 */
#include "shell/panel/devicerowsmodel.h"

#include "shell/panel/panelrules.h"

#include <algorithm>

namespace kestrival {

int DeviceRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DeviceRowsModel::data(const QModelIndex &index, int role) const
{
    // Guards both an invalid index and a row past the end of the list.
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
    // Offered for any device not booted, whatever the session's state.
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
    // An equal list emits nothing at all.
    if (rows == m_rows)
        return;
    const qsizetype before = m_rows.size();
    auto has = [](const QList<Row> &list, const QString &id) {
        return std::any_of(list.begin(), list.end(), [&](const Row &r) { return r.device.id == id; });
    };

    // Rows are kept by device id: a device that stays keeps its row (and the view's delegate, with
    // its hover and keyboard focus), one that goes is removed, one that comes is inserted, and one
    // that changes place is moved.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        // Walking from the end keeps removals from shifting the indexes still to be checked.
        if (!has(rows, m_rows.at(i).device.id)) {
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // After the removals every remaining id is in the new list; each position i is made to hold
    // rows.at(i), kept if already there, moved up from later, else inserted.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString &id = rows.at(i).device.id;
        if (i < m_rows.size() && m_rows.at(i).device.id == id) {
            if (m_rows.at(i) != rows.at(i)) {
                m_rows[i] = rows.at(i);
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
            continue;
        }
        qsizetype from = -1;
        // The search starts after i, since rows before i already match the new list.
        for (qsizetype j = i + 1; j < m_rows.size(); ++j) {
            if (m_rows.at(j).device.id == id) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            // Old [A, B, C] and new [C, A, B]: at i = 0, C is found at 2 and moved to 0, after
            // which A and B already match at 1 and 2.
            beginMoveRows({}, int(from), int(from), {}, int(i));
            m_rows.move(from, i);
            endMoveRows();
            if (m_rows.at(i) != rows.at(i)) {
                m_rows[i] = rows.at(i);
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        } else {
            beginInsertRows({}, int(i), int(i));
            m_rows.insert(i, rows.at(i));
            endInsertRows();
        }
    }
    Q_ASSERT(m_rows == rows);
    // A pure reorder or update leaves the size alone and emits no countChanged.
    if (before != m_rows.size())
        Q_EMIT countChanged();
}

} // namespace kestrival
