#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqml.h>

namespace kestrival {

class AppState;
class FolderChooser;
class ProjectStore;

/// @brief The project card: the selected project's title and subtitle, the project menu, and the
/// flavor and target fields, which are written back only when submitted. Main thread only.
class ProjectSectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the control panel")
    Q_PROPERTY(QString projectTitle READ projectTitle NOTIFY selectedProjectChanged)
    Q_PROPERTY(QString projectSubtitle READ projectSubtitle NOTIFY selectedProjectChanged)
    Q_PROPERTY(bool hasProject READ hasProject NOTIFY selectedProjectChanged)
    Q_PROPERTY(QStringList projectPaths READ projectPaths NOTIFY projectsChanged)
    Q_PROPERTY(QString flavorText READ flavorText WRITE setFlavorText NOTIFY flavorTextChanged)
    Q_PROPERTY(QString targetText READ targetText WRITE setTargetText NOTIFY targetTextChanged)

public:
    ProjectSectionModel(AppState &state, ProjectStore &store, FolderChooser &chooser, QObject *parent = nullptr);

    QString projectTitle() const;
    QString projectSubtitle() const;
    bool hasProject() const;
    /// The menu's entries: every project's full path, most recently used first.
    QStringList projectPaths() const;

    QString flavorText() const { return m_flavorText; }
    void setFlavorText(const QString &text);
    QString targetText() const { return m_targetText; }
    void setTargetText(const QString &text);

    /// Refills both fields from the selected project; edits not yet submitted are replaced.
    Q_INVOKABLE void loadProjectFields();
    /// Writes both fields, exactly as typed, to the selected project (an empty text as none).
    Q_INVOKABLE void saveProjectFields();
    /// Picks the project at `index` of the menu.
    Q_INVOKABLE void selectProjectAt(int index);
    /// Asks for a folder and adds it as a project.
    Q_INVOKABLE void addProject();

Q_SIGNALS:
    void selectedProjectChanged();
    void projectsChanged();
    void flavorTextChanged();
    void targetTextChanged();

private:
    AppState &m_state;
    ProjectStore &m_store;
    FolderChooser &m_chooser;
    QString m_flavorText;
    QString m_targetText;
};

} // namespace kestrival
