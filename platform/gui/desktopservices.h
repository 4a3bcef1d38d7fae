#pragma once

#include "platform/gui/clipboard.h"
#include "platform/gui/folderchooser.h"
#include "platform/gui/urlopener.h"

#include <QString>

namespace kestrival {

/// @brief The system clipboard of the running QGuiApplication.
class SystemClipboard : public Clipboard
{
public:
    void setText(const QString &text) override;
};

/// @brief Opens URLs with the desktop's handlers (xdg-open and the portal behind Qt).
class DesktopUrlOpener : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override;
};

/// @brief The folder dialog of the widget toolkit; needs a QApplication.
class DialogFolderChooser : public FolderChooser
{
public:
    /// `home` is where the dialog opens.
    explicit DialogFolderChooser(QString home);
    std::optional<QUrl> chooseFolder(const QString &title, const QString &acceptLabel = QString()) override;

private:
    QString m_home;
};

} // namespace kestrival
