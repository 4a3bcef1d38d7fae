/*
 * Drives the onboarding sheet: loadCandidates fills the list once from the detector and preselects
 * one, select or the folder chooser replace the selection, and continueClicked stores it before
 * asking the sheet to close. Every selection change goes through setSelection, which recomputes
 * the problem text and emits selectionChanged only on a real change. A bookmark is kept only for a
 * folder from the chooser; select drops it, so persistSDKLocation makes a fresh one for a listed
 * folder.
 */
#include "shell/onboarding/onboardingwizard.h"

#include "engine/state/appstate.h"
#include "platform/bookmark.h"
#include "platform/gui/folderchooser.h"
#include "shell/onboarding/sdklocation.h"

namespace kestrival {

OnboardingWizard::OnboardingWizard(AppState &state, Preferences &preferences, BookmarkService &bookmarks,
                                   FolderChooser &chooser, CandidateDetector detectCandidates, QString home,
                                   QStringList searchedRoots, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_preferences(preferences)
    , m_bookmarks(bookmarks)
    , m_chooser(chooser)
    , m_detectCandidates(std::move(detectCandidates))
    , m_home(std::move(home))
    , m_searchedRoots(std::move(searchedRoots))
{
}

QString OnboardingWizard::homeRelative(const QString &path, const QString &home)
{
    // With an empty home every absolute path starts with home + "/" and would gain a "~", and with
    // "/" the root itself would become "~", so both return the path unchanged.
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // Matching home + "/" keeps a sibling such as "/home/u2" from being shortened for home
    // "/home/u"; "/home/u/dev/flutter" gives "~/dev/flutter".
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QStringList OnboardingWizard::captionPieces() const
{
    // "…in a, b, c and d.": the lead-in, then one piece per folder with its punctuation.
    QStringList pieces{QStringLiteral("Kestrival looks for bin/flutter in")};
    const qsizetype count = m_searchedRoots.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString folder = homeRelative(m_searchedRoots.at(i), m_home);
        // For roots a, b, c the pieces after the lead-in are "a,", "b", "and", "c."; for two roots
        // they are "a", "and", "b."; for one only "a."; with no roots only the lead-in remains.
        if (i == count - 1) {
            if (count > 1)
                pieces << QStringLiteral("and");
            pieces << folder + QLatin1Char('.');
        } else {
            pieces << (i < count - 2 ? folder + QLatin1Char(',') : folder);
        }
    }
    return pieces;
}

std::optional<QString> OnboardingWizard::preselection(const QStringList &candidates, const QString &home)
{
    // Preference order: the exact home + "/flutter", then the first path containing "homebrew",
    // then the first candidate in the detector's order.
    const QString homeFlutter = home + QStringLiteral("/flutter");
    if (candidates.contains(homeFlutter))
        return homeFlutter;
    for (const QString &candidate : candidates) {
        if (candidate.contains(QLatin1String("homebrew")))
            return candidate;
    }
    if (!candidates.isEmpty())
        return candidates.first();
    return std::nullopt;
}

void OnboardingWizard::loadCandidates()
{
    // A non-empty list means it was already loaded; an empty detection result is asked for again
    // on the next call.
    if (!m_candidates.isEmpty())
        return;
    m_candidates = m_detectCandidates();
    Q_EMIT candidatesChanged();
    setSelection(preselection(m_candidates, m_home));
}

void OnboardingWizard::select(const QString &path)
{
    // A bookmark made for a chosen folder belongs to that folder only: a listed folder gets a
    // fresh one when Continue stores it.
    m_pickedBookmark.reset();
    setSelection(path);
}

void OnboardingWizard::chooseDifferentFolder()
{
    QCoro::connect(m_chooser.chooseFolder(QStringLiteral("Choose the Flutter SDK folder")), this,
                   [this](const std::optional<QUrl> &folder) {
                       // A cancelled chooser or a URL that is not a local file leaves the
                       // selection and any earlier bookmark as they are.
                       if (!folder || !folder->isLocalFile())
                           return;
                       const QString path = folderPath(*folder);
                       m_pickedBookmark = m_bookmarks.create(path);
                       setSelection(path);
                   });
}

void OnboardingWizard::continueClicked()
{
    saveSelection();
    Q_EMIT dismissRequested();
}

void OnboardingWizard::saveSelection()
{
    // Continue with no selection stores nothing, though the sheet is still asked to close.
    if (!m_selection)
        return;
    const QUrl folder = QUrl::fromLocalFile(*m_selection);
    persistSDKLocation(m_preferences, m_bookmarks, folder, m_pickedBookmark);
    // The state gets the path back through folderPath, so it matches the text stored in the
    // preferences, trailing slashes removed.
    m_state.setSdkPath(folderPath(folder));
}

void OnboardingWizard::setSelection(std::optional<QString> selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    // The problem text reads the file system on each change; a folder with a problem stays
    // selectable and canContinue stays true.
    m_selectionProblem = m_selection ? sdkFolderProblem(*m_selection).value_or(QString()) : QString();
    Q_EMIT selectionChanged();
}

} // namespace kestrival
