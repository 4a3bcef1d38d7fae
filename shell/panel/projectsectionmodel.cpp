/*
 * Backs the project card, reading the title, subtitle and paths from AppState on each call and
 * writing through ProjectStore to select, add and update projects. The flavor and target texts are
 * local edit buffers. loadProjectFields copies them from the selected project, the setters touch
 * only the buffers, and saveProjectFields is the only path back to the store. AppState's signals
 * are re-emitted as this object's signals so bindings read again.
 */
#include "shell/panel/projectsectionmodel.h"

#include "engine/projects/projectstore.h"
#include "engine/state/appstate.h"
#include "shell/panel/panelrules.h"
#include "platform/gui/folderchooser.h"

namespace kestrival {

ProjectSectionModel::ProjectSectionModel(AppState &state, ProjectStore &store, FolderChooser &chooser, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_store(store)
    , m_chooser(chooser)
{
    // The selected project is the first one when no id is selected, so a change of the list can
    // change it too.
    connect(&m_state, &AppState::selectedProjectIDChanged, this, &ProjectSectionModel::selectedProjectChanged);
    connect(&m_state, &AppState::projectsChanged, this, &ProjectSectionModel::selectedProjectChanged);
    connect(&m_state, &AppState::projectsChanged, this, &ProjectSectionModel::projectsChanged);
}

QString ProjectSectionModel::projectTitle() const
{
    return panel::projectTitle(m_state.selectedProject());
}

QString ProjectSectionModel::projectSubtitle() const
{
    return panel::projectSubtitle(m_state.selectedProject());
}

bool ProjectSectionModel::hasProject() const
{
    return m_state.selectedProject().has_value();
}

QStringList ProjectSectionModel::projectPaths() const
{
    QStringList paths;
    for (const ProjectInfo &project : m_state.projects())
        paths << project.path;
    return paths;
}

void ProjectSectionModel::setFlavorText(const QString &text)
{
    // Emits only on a real change, so writing back the same text is silent.
    if (m_flavorText == text)
        return;
    m_flavorText = text;
    Q_EMIT flavorTextChanged();
}

void ProjectSectionModel::setTargetText(const QString &text)
{
    if (m_targetText == text)
        return;
    m_targetText = text;
    Q_EMIT targetTextChanged();
}

void ProjectSectionModel::loadProjectFields()
{
    const auto project = m_state.selectedProject();
    // No project, or an unset flavor or target, clears the field to empty text.
    setFlavorText(project ? project->flavor.value_or(QString()) : QString());
    setTargetText(project ? project->target.value_or(QString()) : QString());
}

void ProjectSectionModel::saveProjectFields()
{
    // Without a selection the typed texts stay in the fields but are not saved.
    if (!m_state.selectedProject())
        return;
    // Empty text becomes nullopt, so a cleared field is sent to the store as none rather than as
    // an empty string.
    const auto orNone = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    m_store.updateSelected(orNone(m_flavorText), orNone(m_targetText));
}

void ProjectSectionModel::selectProjectAt(int index)
{
    const QList<ProjectInfo> &projects = m_state.projects();
    // A negative or too-large index is ignored and the selection stays as it was.
    if (index < 0 || index >= projects.size())
        return;
    m_store.select(projects.at(index).id);
}

void ProjectSectionModel::addProject()
{
    QCoro::connect(m_chooser.chooseFolder(QStringLiteral("Add a Flutter project"), QStringLiteral("Add")), this,
                   [this](const std::optional<QUrl> &folder) {
                       // A cancelled dialog or a non-local URL adds nothing. The fields reload
                       // only when the store's add returns true.
                       if (!folder || !folder->isLocalFile())
                           return;
                       if (m_store.add(folder->toLocalFile()))
                           loadProjectFields();
                   });
}

} // namespace kestrival
