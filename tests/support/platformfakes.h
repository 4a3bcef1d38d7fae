#pragma once

// In-memory stand-ins for the desktop services, for tests of the views that use them.

#include "platform/gui/clipboard.h"
#include "platform/gui/folderchooser.h"
#include "platform/gui/urlopener.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace kestrival {

class FakeClipboard : public Clipboard
{
public:
    void setText(const QString &text) override { writes.append(text); }
    /// What the clipboard holds now, none before the first write.
    std::optional<QString> text() const { return writes.isEmpty() ? std::nullopt : std::optional(writes.last()); }

    QStringList writes;
};

class FakeUrlOpener : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return accept;
    }

    bool accept = true;
    QList<QUrl> opened;
};

/// Answers each chooseFolder() at once with the next queued answer (none = the user cancelled).
class FakeFolderChooser : public FolderChooser
{
public:
    QCoro::Task<std::optional<QUrl>> chooseFolder(QString title, QString acceptLabel = QString()) override
    {
        ++calls;
        titles.append(title);
        acceptLabels.append(acceptLabel);
        co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }

    QList<std::optional<QUrl>> answers;
    QStringList titles;
    QStringList acceptLabels;
    int calls = 0;
};

} // namespace kestrival
