#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace kestrival {

class AppState;
class BookmarkService;
class FolderChooser;
class Preferences;

/// @brief The onboarding sheet's rules: the SDK folders found at the well-known places, the
/// preselected one, a folder of the developer's own choosing, and Continue, which stores the choice
/// and hands it to the state (whose change starts the device scan). Fresh for every showing.
class OnboardingWizard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application for each showing of the sheet")
    Q_PROPERTY(QStringList candidates READ candidates NOTIFY candidatesChanged)
    /// The path Continue will store; empty while there is none.
    Q_PROPERTY(QString selection READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY selectionChanged)
    /// What is wrong with the selected folder as an SDK; empty when nothing is. It may be kept all the same.
    Q_PROPERTY(QString selectionProblem READ selectionProblem NOTIFY selectionChanged)
    /// The caption that says where this build looks for an SDK, in pieces that each stay on one
    /// line (a path is never broken), and as one text.
    Q_PROPERTY(QStringList captionPieces READ captionPieces CONSTANT)
    Q_PROPERTY(QString caption READ caption CONSTANT)

public:
    using CandidateDetector = std::function<QStringList()>;

    /// `detectCandidates` lists those of the well-known SDK roots `searchedRoots` that hold an SDK;
    /// `home` is the home folder those roots are taken from.
    OnboardingWizard(AppState &state, Preferences &preferences, BookmarkService &bookmarks,
                     FolderChooser &chooser, CandidateDetector detectCandidates, QString home,
                     QStringList searchedRoots, QObject *parent = nullptr);

    /// The candidate to mark first: home + "/flutter", else the first one containing "homebrew",
    /// else the first one; none for an empty list.
    static std::optional<QString> preselection(const QStringList &candidates, const QString &home);

    const QStringList &candidates() const { return m_candidates; }
    std::optional<QString> selection() const { return m_selection; }
    QString selectionText() const { return m_selection.value_or(QString()); }
    bool canContinue() const { return m_selection.has_value(); }
    QString selectionProblem() const { return m_selectionProblem; }
    QStringList captionPieces() const;
    QString caption() const { return captionPieces().join(QLatin1Char(' ')); }
    /// A path as the caption shows it: the home folder as "~".
    static QString homeRelative(const QString &path, const QString &home);
    std::optional<QByteArray> pickedBookmark() const { return m_pickedBookmark; }

    /// Fills the list once per showing and preselects a folder.
    Q_INVOKABLE void loadCandidates();
    /// Marks one of the listed folders.
    Q_INVOKABLE void select(const QString &path);
    /// "Choose Different Folder…": a folder from the chooser becomes the selection without joining
    /// the list; cancelling the chooser changes nothing.
    Q_INVOKABLE void chooseDifferentFolder();
    /// "Continue": stores the selection, then asks the sheet to close.
    Q_INVOKABLE void continueClicked();
    /// Stores the selection and sets the state's SDK path to it; nothing without a selection.
    void saveSelection();
    /// Lets the wizard go once its sheet has closed.
    Q_INVOKABLE void discard() { deleteLater(); }

Q_SIGNALS:
    void candidatesChanged();
    void selectionChanged();
    /// The sheet closes; only Continue asks for it.
    void dismissRequested();

private:
    void setSelection(std::optional<QString> selection);

    AppState &m_state;
    Preferences &m_preferences;
    BookmarkService &m_bookmarks;
    FolderChooser &m_chooser;
    CandidateDetector m_detectCandidates;
    QString m_home;
    QStringList m_searchedRoots;
    QStringList m_candidates;
    std::optional<QString> m_selection;
    QString m_selectionProblem;
    std::optional<QByteArray> m_pickedBookmark;
};

} // namespace kestrival
