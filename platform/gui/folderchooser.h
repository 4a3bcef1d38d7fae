#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace kestrival {

/// @brief The desktop's folder chooser.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    /// Runs a modal chooser for one folder, starting in the user's home folder, and returns the
    /// chosen folder's file URL, or none when the user cancels. Blocks the caller until it closes.
    /// `title` says what the folder is for ("Choose the Flutter SDK folder"); `acceptLabel` titles
    /// the accept button, empty keeps the dialog's own.
    virtual std::optional<QUrl> chooseFolder(const QString &title, const QString &acceptLabel = QString()) = 0;
};

} // namespace kestrival
