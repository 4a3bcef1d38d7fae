/*
 * Lists every appearance mode as a row and marks the one matching the stored preference as chosen.
 * The chosen row is computed at construction and recomputed by update on each
 * appearanceModeChanged. Only the rows that lose and gain the mark are reported changed; rows are
 * never inserted or removed.
 */
#include "shell/theme/appearancechoicesmodel.h"

#include "platform/preferences.h"
#include "shell/theme/glasstheme.h"

namespace kestrival {

namespace {
int rowOf(const QString &stored)
{
    // A text that fromRaw rejects gives -1, so no row is chosen.
    const std::optional<AppearanceMode> mode = appearance::fromRaw(stored);
    return mode ? int(appearance::allModes().indexOf(*mode)) : -1;
}
} // namespace

AppearanceChoicesModel::AppearanceChoicesModel(Preferences &preferences, QObject *parent)
    : QAbstractListModel(parent)
    , m_preferences(preferences)
    , m_chosen(rowOf(preferences.appearanceMode()))
{
    connect(&m_preferences, &Preferences::appearanceModeChanged, this, &AppearanceChoicesModel::update);
}

int AppearanceChoicesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(appearance::allModes().size());
}

QVariant AppearanceChoicesModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that are invalid, out of range or from another model before at() is called.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AppearanceMode mode = appearance::allModes().at(index.row());
    switch (role) {
    case RawRole: return appearance::raw(mode);
    case ModeRole: return int(mode);
    case TitleRole: return appearance::title(mode);
    case SymbolRole: return appearance::symbolName(mode);
    case ChosenRole: return index.row() == m_chosen;
    }
    return {};
}

QHash<int, QByteArray> AppearanceChoicesModel::roleNames() const
{
    return {{RawRole, "raw"}, {ModeRole, "mode"}, {TitleRole, "title"}, {SymbolRole, "symbol"}, {ChosenRole, "chosen"}};
}

void AppearanceChoicesModel::update()
{
    const int chosen = rowOf(m_preferences.appearanceMode());
    if (chosen == m_chosen)
        return;
    const int before = m_chosen;
    m_chosen = chosen;
    // Both the old and the new row are refreshed. A -1 on either side, meaning no chosen row, is
    // skipped.
    for (int row : {before, chosen}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {ChosenRole});
    }
    Q_EMIT chosenRowChanged();
}

} // namespace kestrival
