/*
 * Asks the freedesktop portal's FileChooser for one folder over D-Bus and hands the answer to one
 * awaiting coroutine. chooseFolder stores an AwaitedAnswer, then ask subscribes to the predicted
 * request path, sends OpenFile and starts a timer. onReplied stops the timer and corrects the
 * path, onResponse turns the portal's result into a folder, and onSilent gives up on the portal.
 * Every path ends in finish, which clears the timer, the Response subscription and the pending
 * reply before it resumes the caller. A NoPortal outcome sends the caller on to the fallback
 * chooser.
 */
#include "platform/gui/portalfolderchooser.h"
#include "platform/gui/sessionbus.h"

#include "platform/logging.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>

namespace kestrival {

namespace {
const QString fileChooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Lets the portal's dialog sit over our window, as a sheet would; only X11 windows can be named.
QString parentWindow()
{
    // On any other platform the handle stays empty, which the portal reads as no parent window.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    const QWindow *window = QGuiApplication::focusWindow();
    // The handle is "x11:" plus the window id in hex, e.g. id 4194311 gives "x11:400007"; with no
    // focused window it is empty.
    return window ? QStringLiteral("x11:") + QString::number(window->winId(), 16) : QString();
}
} // namespace

PortalFolderChooser::PortalFolderChooser(QDBusConnection bus, Scheduler &scheduler, QString home,
                                         FolderChooser &fallback, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_fallback(fallback)
    , m_home(std::move(home))
    , m_answerWait(scheduler)
{
}

PortalFolderChooser::~PortalFolderChooser()
{
    // A caller still waiting resumes with Gone and no folder; unlike NoPortal, Gone does not send
    // it on to the fallback.
    finish({Outcome::Gone, std::nullopt});
}

QString PortalFolderChooser::requestPath(const QString &uniqueName, const QString &token)
{
    // Example: unique name ":1.42" and token "kestrival3" give
    // "/org/freedesktop/portal/desktop/request/1_42/kestrival3"; the leading colon is dropped and
    // dots become underscores.
    QString sender = uniqueName.startsWith(QLatin1Char(':')) ? uniqueName.mid(1) : uniqueName;
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

std::optional<QUrl> PortalFolderChooser::localFolder(const QVariant &uris)
{
    // Only the first URI counts; an empty or missing list means nothing was chosen.
    const QStringList list = qdbus_cast<QStringList>(uris);
    if (list.isEmpty())
        return std::nullopt;
    const QUrl url(list.constFirst());
    if (!url.isLocalFile()) {
        qCWarning(lcChooser) << "the folder chooser named no local folder:" << url.toDisplayString();
        return std::nullopt;
    }
    const QFileInfo folder(url.toLocalFile());
    // Relative paths, and paths that are not existing directories, are refused, so the caller only
    // gets a folder that is there now.
    if (!folder.isAbsolute() || !folder.isDir()) {
        qCWarning(lcChooser) << "the folder chooser named no folder that exists:" << folder.filePath();
        return std::nullopt;
    }
    // cleanPath resolves "." and ".." parts and drops a trailing slash, e.g. "/home/a/src/../sdk/"
    // becomes "/home/a/sdk".
    return QUrl::fromLocalFile(QDir::cleanPath(folder.filePath()));
}

QCoro::Task<std::optional<QUrl>> PortalFolderChooser::chooseFolder(QString title, QString acceptLabel)
{
    // A request is already open: this one ends at once with none rather than opening a second
    // chooser.
    if (m_answer)
        co_return std::nullopt;
    // With no bus, or once the portal has been silent, the fallback is used directly.
    if (m_portalSilent || !m_bus.isConnected())
        co_return co_await m_fallback.chooseFolder(title, acceptLabel);

    AwaitedAnswer<Answer> answer;
    // The stored copy shares its state with the local one, so finish resolves the awaited answer
    // through m_answer.
    m_answer = answer;
    ask(title, acceptLabel);
    // Suspends until finish gives the answer, which it does from a D-Bus reply or signal, the
    // timer, or the destructor.
    const Answer given = co_await answer;
    // From here on this chooser may be gone: only what the answer says is used, and the fallback
    // only while it still stands.
    if (given.outcome == Outcome::NoPortal)
        co_return co_await m_fallback.chooseFolder(title, acceptLabel);
    // Answered and Gone both end here; Gone always carries no folder.
    co_return given.folder;
}

void PortalFolderChooser::ask(const QString &title, const QString &acceptLabel)
{
    // The answer may come before the reply that names the request, so the request's path, which
    // the portal makes from our name and the token, is listened to before asking.
    const QString token = QStringLiteral("kestrival%1").arg(++m_requests);
    listen(requestPath(m_bus.baseService(), token));

    QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("directory"), true},
        {QStringLiteral("modal"), true},
        {QStringLiteral("current_folder"), QByteArray(QFile::encodeName(m_home) + '\0')},
    };
    if (!acceptLabel.isEmpty())
        options.insert(QStringLiteral("accept_label"), acceptLabel);
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, fileChooserInterface,
                                                       QStringLiteral("OpenFile"));
    // OpenFile takes the parent window, the title and the options, in that order.
    call << parentWindow() << title << options;
    // The watcher is a child of this chooser and stays in m_reply until onReplied, onSilent or
    // finish takes it out.
    m_reply = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(m_reply, &QDBusPendingCallWatcher::finished, this, &PortalFolderChooser::onReplied);
    // The timer covers only the portal taking the request; onReplied cancels it, so choosing the
    // folder itself has no time limit.
    m_answerWait.start(answerLimit, [this] { onSilent(); });
}

void PortalFolderChooser::onReplied()
{
    const QDBusPendingReply<QDBusObjectPath> reply = *m_reply;
    // An error reply ends with NoPortal, but m_portalSilent stays false, so the next request asks
    // the portal again.
    if (reply.isError()) {
        qCInfo(lcChooser) << "no folder chooser portal, using Kestrival's own:" << reply.error().message();
        finish({Outcome::NoPortal, std::nullopt});
        return;
    }
    m_answerWait.cancel();
    m_reply->deleteLater();
    m_reply = nullptr;
    // Portals older than the predicted path name their request themselves.
    if (const QString path = reply.value().path(); path != m_listening)
        listen(path);
}

void PortalFolderChooser::onSilent()
{
    qCWarning(lcChooser) << "the folder chooser portal did not answer; Kestrival's own chooser is used from now on";
    // Set before finish, so every later request goes straight to the fallback.
    m_portalSilent = true;
    // A portal that wakes up late must not show a second chooser beside ours.
    QDBusPendingCallWatcher *late = std::exchange(m_reply, nullptr);
    disconnect(late, nullptr, this, nullptr);
    // The watcher has left m_reply, so finish will not delete it. This lambda's context is the
    // watcher and it copies the bus, so it still runs after this chooser is gone; it deletes the
    // watcher and, when the portal did make a request, closes it without waiting.
    connect(late, &QDBusPendingCallWatcher::finished, late, [bus = m_bus, late] {
        late->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *late;
        if (reply.isError())
            return;
        bus.call(QDBusMessage::createMethodCall(portalService, reply.value().path(), requestInterface,
                                                QStringLiteral("Close")),
                 QDBus::NoBlock);
    });
    finish({Outcome::NoPortal, std::nullopt});
}

void PortalFolderChooser::listen(const QString &path)
{
    // At most one Response subscription exists; the old path's is dropped before the new one is
    // added, and an empty path only drops it.
    if (!m_listening.isEmpty())
        m_bus.disconnect(portalService, m_listening, requestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    m_listening = path;
    if (!path.isEmpty())
        m_bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap)));
}

void PortalFolderChooser::onResponse(uint response, const QVariantMap &results)
{
    // A Response that comes when no request is open is ignored.
    if (!m_answer)
        return;
    std::optional<QUrl> folder;
    // 0 means a folder was chosen; 1 is the user cancelling, which ends with none and is not
    // logged; any other code is logged and also ends with none.
    if (response == 0)
        folder = localFolder(results.value(QStringLiteral("uris")));
    else if (response != 1) // the portal's dialog closed another way than Cancel: nothing chosen either
        qCInfo(lcChooser) << "the folder chooser closed without a folder, response" << response;
    finish({Outcome::Answered, folder});
}

void PortalFolderChooser::finish(Answer answer)
{
    // Every outcome runs the same teardown; the pending reply's slot is disconnected, so a reply
    // that comes later cannot reach onReplied.
    m_answerWait.cancel();
    listen(QString());
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // Teardown also runs when no request is open, as from the destructor.
    if (!m_answer)
        return;
    // Last: the waiting caller resumes inside `give`.
    AwaitedAnswer<Answer> given = *std::exchange(m_answer, std::nullopt);
    given.give(std::move(answer));
}

} // namespace kestrival
