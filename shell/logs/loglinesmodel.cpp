/*
 * Holds the Logs window's lines as a flat list model and turns each full replacement list into
 * minimal row signals: trailing removals, one changed range, then trailing insertions.
 */
#include "shell/logs/loglinesmodel.h"

namespace kestrival {

int LogLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LogLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == LineRole || role == Qt::DisplayRole)
        return m_lines.at(index.row());
    return {};
}

QHash<int, QByteArray> LogLinesModel::roleNames() const
{
    return {{LineRole, "line"}};
}

void LogLinesModel::setLines(const QStringList &lines)
{
    const int oldCount = int(m_lines.size());
    const int newCount = int(lines.size());
    // Surplus rows are removed first, so the comparison below runs on the shortened list; going
    // from 5 lines to 3 removes rows 3 and 4.
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        m_lines.resize(newCount);
        endRemoveRows();
    }
    // Rows present before and after: replaced in place, reported as one changed range.
    const int common = qMin(oldCount, newCount);
    bool changed = false;
    for (int row = 0; row < common; ++row) {
        if (m_lines.at(row) != lines.at(row)) {
            m_lines[row] = lines.at(row);
            changed = true;
        }
    }
    // One signal spans rows 0 to common-1 even when a single row differed; changed is only set
    // when common is at least 1.
    if (changed)
        Q_EMIT dataChanged(index(0), index(common - 1), {LineRole});
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        m_lines.append(lines.mid(oldCount));
        endInsertRows();
    }
    // An equal-length update emits only dataChanged, and an identical list emits nothing at all.
    if (newCount != oldCount)
        Q_EMIT countChanged();
}

} // namespace kestrival
