#pragma once

#include "shell/logs/logwindowtab.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace kestrival {

/// @brief The Logs window's tabs as a list to choose from (its segmented control): one row per
/// tab, in order, with the tab, its title and whether it is the one in effect. Rows stay while
/// the choice changes, so the segments (and the keyboard focus on one of them) stay too.
class LogTabsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its view model")

public:
    enum Role { ValueRole = Qt::UserRole + 1, TitleRole, ChosenRole };
    Q_ENUM(Role)

    explicit LogTabsModel(LogWindowTab current, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    LogWindowTab current() const { return m_current; }
    void setCurrent(LogWindowTab tab);

private:
    LogWindowTab m_current;
};

} // namespace kestrival
