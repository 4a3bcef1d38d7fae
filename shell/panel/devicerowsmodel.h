#pragma once

#include "engine/state/deviceinfo.h"

#include <QAbstractListModel>
#include <QtQml/qqml.h>

namespace kestrival {

/// @brief One group of device rows. Rows are kept by device id across refreshes: a device that
/// stays keeps its row (and with it the view's hover and keyboard focus), whatever comes or goes.
class DeviceRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the devices section")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    struct Row
    {
        DeviceInfo device;
        /// Where the device stands in AppState.devices, which the row's actions name it by.
        int deviceIndex = -1;
        bool selected = false;
        bool attached = false;

        friend bool operator==(const Row &, const Row &) = default;
    };

    enum Role {
        DeviceIndexRole = Qt::UserRole + 1,
        NameRole,
        KindSymbolRole,
        StateTextRole,
        SelectedRole,
        AttachedRole,
        CanBootRole,
        AccessibleNameRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(const QList<Row> &rows);
    const QList<Row> &rows() const { return m_rows; }

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

} // namespace kestrival
