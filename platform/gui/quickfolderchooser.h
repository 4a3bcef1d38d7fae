#pragma once

#include "platform/gui/folderchooser.h"

#include <QObject>
#include <QStringList>

namespace kestrival {

/// @brief Kestrival's own folder chooser, for desktops whose portal does not answer: a sheet the
/// main window shows while `open`, over this model of the request and the folder being browsed.
/// A path can be typed (or pasted) and chosen, or the folders browsed. Every way the sheet closes
/// without a choice ends the request with none. Main thread only.
class QuickFolderChooser : public QObject, public FolderChooser
{
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    /// What the folder is for.
    Q_PROPERTY(QString title READ title NOTIFY openChanged)
    /// The accept button's title.
    Q_PROPERTY(QString acceptLabel READ acceptLabel NOTIFY openChanged)
    /// The folder being browsed, and the names of the folders in it (hidden ones left out), sorted.
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QStringList subfolders READ subfolders NOTIFY folderChanged)

public:
    /// `home` is where the chooser opens and what "~" stands for.
    explicit QuickFolderChooser(QString home, QObject *parent = nullptr);
    ~QuickFolderChooser() override;

    QCoro::Task<std::optional<QUrl>> chooseFolder(QString title, QString acceptLabel = QString()) override;

    bool isOpen() const { return m_answer.has_value(); }
    QString title() const { return m_title; }
    QString acceptLabel() const { return m_acceptLabel; }
    QString folder() const { return m_folder; }
    QStringList subfolders() const { return m_subfolders; }

    /// A typed path as a folder path: "~" is the home folder, a relative path lies in the folder
    /// being browsed; "." and ".." parts are resolved. Empty for an empty text.
    Q_INVOKABLE QString resolve(const QString &typed) const;
    /// Browses the folder a typed path names; false, with nothing changed, when it names none.
    Q_INVOKABLE bool browse(const QString &typed);
    /// Ends the request with the folder a typed path names; false, and still open, when it names none.
    Q_INVOKABLE bool choose(const QString &typed);
    /// Ends the request with none; nothing when none is open.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void openChanged();
    void folderChanged();

private:
    void finish(std::optional<QUrl> folder);

    QString m_home;
    QString m_title;
    QString m_acceptLabel;
    QString m_folder;
    QStringList m_subfolders;
    std::optional<AwaitedAnswer<std::optional<QUrl>>> m_answer;
};

} // namespace kestrival
