#pragma once

#include "platform/gui/clipboard.h"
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

} // namespace kestrival
