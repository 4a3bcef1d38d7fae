#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqml.h>

namespace kestrival {

class Preferences;

/// @brief The appearance modes as a list to choose from (the appearance menu, the theme picker):
/// one row per mode, in order, with the mode, its raw text (for names), title and symbol; the row whose raw text equals
/// the stored "appearanceMode" exactly is chosen. Rows stay while the choice changes, so a view's
/// items (and the keyboard focus on one of them) stay too.
class AppearanceChoicesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its view model")
    /// The chosen row; -1 when the stored text is none of the modes.
    Q_PROPERTY(int chosenRow READ chosenRow NOTIFY chosenRowChanged)

public:
    enum Role { RawRole = Qt::UserRole + 1, ModeRole, TitleRole, SymbolRole, ChosenRole };
    Q_ENUM(Role)

    explicit AppearanceChoicesModel(Preferences &preferences, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int chosenRow() const { return m_chosen; }

Q_SIGNALS:
    void chosenRowChanged();

private:
    void update();

    Preferences &m_preferences;
    int m_chosen = -1;
};

} // namespace kestrival
