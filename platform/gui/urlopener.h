#pragma once

#include <QUrl>

namespace kestrival {

/// @brief Hands a URL to the desktop's default handler for it (a web page to the browser).
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    /// Whether the desktop accepted the URL; nothing is reported to the user either way.
    virtual bool openUrl(const QUrl &url) = 0;
};

} // namespace kestrival
