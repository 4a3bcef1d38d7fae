#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kestrival {

/// @brief The rows of one log list, one per line, identified by position (0 the oldest).
/// A new list is applied as changes of the rows in place plus insertions or removals at the end,
/// never as a reset, so a view keeps its scroll position when the number of lines stays the same.
class LogLinesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the log views' models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { LineRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_lines.size()); }
    const QStringList &lines() const { return m_lines; }
    void setLines(const QStringList &lines);

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_lines;
};

} // namespace kestrival
