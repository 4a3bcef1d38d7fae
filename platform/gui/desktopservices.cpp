/*
 * Backs the clipboard and URL opener with Qt's application clipboard and QDesktopServices.
 */
#include "platform/gui/desktopservices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace kestrival {

void SystemClipboard::setText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Clearing first drops any other formats, so only the plain text remains.
    clipboard->clear();
    clipboard->setText(text);
}

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace kestrival
