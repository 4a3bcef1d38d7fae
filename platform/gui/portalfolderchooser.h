#pragma once

#include "engine/core/scheduledcall.h"
#include "platform/gui/folderchooser.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <chrono>

class QDBusPendingCallWatcher;

namespace kestrival {

/// @brief The desktop's own folder chooser, asked for through the freedesktop portal's
/// FileChooser over D-Bus; where no portal answers (no bus, no portal, an error, or no answer
/// within `answerLimit`), the `fallback` chooser opens instead. A portal that once let the limit
/// pass is not asked again in this run. What the portal names is used only when it is a local
/// folder that exists. Main thread only.
class PortalFolderChooser : public QObject, public FolderChooser
{
    Q_OBJECT

public:
    /// How long the portal may take to take the request (not to have the folder chosen).
    static constexpr std::chrono::seconds answerLimit{5};

    /// `bus` is the session bus (a disconnected one when there is none); `home` is where the
    /// chooser opens.
    PortalFolderChooser(QDBusConnection bus, Scheduler &scheduler, QString home, FolderChooser &fallback,
                        QObject *parent = nullptr);
    ~PortalFolderChooser() override;

    QCoro::Task<std::optional<QUrl>> chooseFolder(QString title, QString acceptLabel = QString()) override;

    /// The object path the portal gives a request made with `token` by the connection `uniqueName`.
    static QString requestPath(const QString &uniqueName, const QString &token);
    /// The folder a portal's answer names, when it is a local folder that exists.
    static std::optional<QUrl> localFolder(const QVariant &uris);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results);

private:
    enum class Outcome { Answered, NoPortal, Gone };
    struct Answer
    {
        Outcome outcome;
        std::optional<QUrl> folder;
    };

    void ask(const QString &title, const QString &acceptLabel);
    void onReplied();
    void onSilent();
    void listen(const QString &path);
    void finish(Answer answer);

    QDBusConnection m_bus;
    FolderChooser &m_fallback;
    QString m_home;
    ScheduledCall m_answerWait;
    bool m_portalSilent = false;
    quint64 m_requests = 0;
    std::optional<AwaitedAnswer<Answer>> m_answer;
    QString m_listening;
    QDBusPendingCallWatcher *m_reply = nullptr;
};

} // namespace kestrival
