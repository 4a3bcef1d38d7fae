/*
 * Serves the fixed list of log tabs to a view, one row per entry of allLogWindowTabs in that
 * order, and marks the row of the tab in effect. Changing the tab in effect never resets, inserts
 * or removes rows; it only reports the chosen flag of the old and the new row as changed.
 */
#include "shell/logs/logtabsmodel.h"

namespace kestrival {

LogTabsModel::LogTabsModel(LogWindowTab current, QObject *parent) : QAbstractListModel(parent), m_current(current) {}

int LogTabsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(allLogWindowTabs().size());
}

QVariant LogTabsModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid index and any index that has a parent, since the list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LogWindowTab tab = allLogWindowTabs().at(index.row());
    switch (role) {
    case ValueRole: return int(tab); // as QML compares enumerators: numbers
    case TitleRole: return title(tab);
    case ChosenRole: return tab == m_current;
    }
    return {};
}

QHash<int, QByteArray> LogTabsModel::roleNames() const
{
    return {{ValueRole, "value"}, {TitleRole, "title"}, {ChosenRole, "chosen"}};
}

void LogTabsModel::setCurrent(LogWindowTab tab)
{
    if (tab == m_current)
        return;
    // Both rows are looked up before m_current is replaced: the old row is reported so its chosen
    // flag turns false, the new one so it turns true.
    const qsizetype before = allLogWindowTabs().indexOf(m_current);
    const qsizetype after = allLogWindowTabs().indexOf(tab);
    m_current = tab;
    for (const qsizetype row : {before, after})
        Q_EMIT dataChanged(index(int(row)), index(int(row)), {ChosenRole});
}

} // namespace kestrival
