#pragma once

#include "platform/unixsignalwatcher.h"
#include "shell/app/quitguard.h"
#include "shell/app/quitwarning.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QQmlEngine;
class QWindow;

namespace kestrival {

class Scheduler;
class SessionControl;

/// @brief What the application does around its windows: at launch it brings the main window to the
/// front and installs the quit guard; on the way out it ends the Flutter session for good.
///
/// Every way out ends the same way (`terminate`): a held Ctrl+Q, closing the main window, and
/// SIGTERM, SIGINT or SIGHUP (taken through the event loop) stop the running session, waiting until
/// its processes are gone, remove the key monitors and then quit. A quit that comes another way still stops the session.
class KestrivalAppDelegate : public QObject
{
    Q_OBJECT

public:
    /// Leaves the application's event loop; `QCoreApplication::exit(0)` in the application.
    using Quit = std::function<void()>;

    /// `session` is ended on the way out and outlives the delegate; `views` makes the quit warning;
    /// `key` is the quit key as key events carry it. Catches the three signals from now on.
    KestrivalAppDelegate(SessionControl &session, Scheduler &scheduler, QQmlEngine &views, Quit quit,
                         QuitKey key = QuitKey::fromBinding(), QObject *parent = nullptr);
    ~KestrivalAppDelegate() override;

    /// Once the main window is shown: raises and activates it, watches it being closed, and
    /// installs the quit guard.
    void applicationDidFinishLaunching();
    /// The one way out; anything after the first call does nothing.
    void terminate();

    bool isTerminating() const { return m_terminating; }
    QuitGuard &quitGuard() { return m_guard; }
    QuitWarning &quitWarning() { return m_warning; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stopSessionOnTerminate();

    SessionControl &m_session;
    Quit m_quit;
    QuitGuard m_guard;
    QuitWarning m_warning;
    UnixSignalWatcher m_signals;
    QPointer<QWindow> m_mainWindow;
    bool m_terminating = false;
    bool m_sessionStopped = false;
};

} // namespace kestrival
