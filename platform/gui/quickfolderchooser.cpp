/*
 * Models an in-app folder sheet. chooseFolder stores an AwaitedAnswer, sets the title and button
 * label, browses the home folder and signals that the sheet is open. The sheet then calls browse,
 * choose or cancel, and choose or cancel resolves the answer through finish. resolve turns typed
 * text into a clean path for both browse and choose, relative to home or to the folder being
 * browsed.
 */
#include "platform/gui/quickfolderchooser.h"

#include <QDir>
#include <QFileInfo>

namespace kestrival {

QuickFolderChooser::QuickFolderChooser(QString home, QObject *parent)
    : QObject(parent)
    , m_home(std::move(home))
{
}

QuickFolderChooser::~QuickFolderChooser()
{
    // The sheet is gone with the views by now; a caller still waiting hears that nothing was chosen.
    if (m_answer)
        std::exchange(m_answer, std::nullopt)->give(std::nullopt);
}

QCoro::Task<std::optional<QUrl>> QuickFolderChooser::chooseFolder(QString title, QString acceptLabel)
{
    if (m_answer)
        co_return std::nullopt;
    AwaitedAnswer<std::optional<QUrl>> answer;
    m_answer = answer;
    m_title = title;
    // An empty label becomes "Choose", so the button never shows blank.
    m_acceptLabel = acceptLabel.isEmpty() ? QStringLiteral("Choose") : acceptLabel;
    // When home is not a folder, browsing starts at the filesystem root.
    if (!browse(m_home))
        browse(QDir::rootPath());
    Q_EMIT openChanged();
    co_return co_await answer;
}

QString QuickFolderChooser::resolve(const QString &typed) const
{
    if (typed.isEmpty())
        return {};
    QString path = typed;
    // Example with home "/home/a" and folder "/srv": "~/x" gives "/home/a/x", "lib/.." gives
    // "/srv", and "~user" counts as relative, giving "/srv/~user".
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = m_home + path.mid(1);
    else if (QDir::isRelativePath(path))
        path = (m_folder.isEmpty() ? m_home : m_folder) + QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}

bool QuickFolderChooser::browse(const QString &typed)
{
    const QString path = resolve(typed);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    m_folder = path;
    // Without QDir::Hidden, hidden folders are left out; names sort case-insensitively.
    m_subfolders = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    Q_EMIT folderChanged();
    return true;
}

bool QuickFolderChooser::choose(const QString &typed)
{
    const QString path = resolve(typed);
    // With no open request, choose refuses, so a sheet left showing cannot answer.
    if (!m_answer || path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    finish(QUrl::fromLocalFile(path));
    return true;
}

void QuickFolderChooser::cancel()
{
    finish(std::nullopt);
}

void QuickFolderChooser::finish(std::optional<QUrl> folder)
{
    if (!m_answer)
        return;
    AwaitedAnswer<std::optional<QUrl>> answer = *std::exchange(m_answer, std::nullopt);
    // openChanged goes out before give, when isOpen already reads false.
    Q_EMIT openChanged();
    // Last: the waiting caller resumes inside `give`.
    answer.give(std::move(folder));
}

} // namespace kestrival
