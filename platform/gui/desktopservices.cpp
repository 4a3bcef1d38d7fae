#include "platform/gui/desktopservices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>

namespace kestrival {

void SystemClipboard::setText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

DialogFolderChooser::DialogFolderChooser(QString home)
    : m_home(std::move(home))
{
}

std::optional<QUrl> DialogFolderChooser::chooseFolder()
{
    const QUrl url = QFileDialog::getExistingDirectoryUrl(nullptr, QString(), QUrl::fromLocalFile(m_home),
                                                          QFileDialog::ShowDirsOnly);
    if (url.isEmpty() || !url.isLocalFile())
        return std::nullopt;
    return url;
}

} // namespace kestrival
