/*
 * Ties every way out of the application to one shutdown path. The quit guard's hold, a close of
 * the main window, or a caught SIGTERM, SIGINT or SIGHUP each call terminate. terminate stops the
 * session once and then calls the quit function. The guard's warning signals show and hide the
 * QuitWarning, and aboutToQuit stops the session for quits that never pass through terminate.
 */
#include "shell/app/kestrivalappdelegate.h"

#include "engine/session/sessioncontrol.h"
#include "platform/logging.h"
#include "shell/app/quitguard.h"
#include "shell/app/windowplacement.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <csignal>

namespace kestrival {

KestrivalAppDelegate::KestrivalAppDelegate(SessionControl &session, Scheduler &scheduler, QQmlEngine &views,
                                           Quit quit, QuitKey key, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_quit(std::move(quit))
    , m_guard(scheduler, key)
    , m_warning(views)
    , m_signals({SIGTERM, SIGINT, SIGHUP})
{
    connect(&m_guard, &QuitGuard::warningRequested, &m_warning, &QuitWarning::show);
    connect(&m_guard, &QuitGuard::warningDismissed, &m_warning, &QuitWarning::hide);
    connect(&m_guard, &QuitGuard::quitRequested, this, &KestrivalAppDelegate::terminate);
    connect(&m_signals, &UnixSignalWatcher::received, this, [this](int number) {
        qCInfo(lcQuitGuard) << "quitting on signal" << number;
        terminate();
    });
    // Quitting some other way (the last window closed, the desktop session ending) skips
    // terminate(); the session must not outlive the application all the same.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &KestrivalAppDelegate::stopSessionOnTerminate);
}

KestrivalAppDelegate::~KestrivalAppDelegate()
{
    // m_mainWindow is a QPointer, so a window already destroyed is skipped here.
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
}

void KestrivalAppDelegate::applicationDidFinishLaunching()
{
    m_mainWindow = WindowPlacement::findMainWindow(QGuiApplication::topLevelWindows());
    if (m_mainWindow) {
        m_mainWindow->installEventFilter(this);
        m_mainWindow->raise();
        m_mainWindow->requestActivate();
    }
    m_guard.install();
}

void KestrivalAppDelegate::terminate()
{
    // This flag guards only the quit function; the session stop keeps its own flag, since
    // aboutToQuit can reach it without terminate.
    if (m_terminating)
        return;
    m_terminating = true;
    stopSessionOnTerminate();
    if (m_quit)
        m_quit();
}

void KestrivalAppDelegate::stopSessionOnTerminate()
{
    if (m_sessionStopped)
        return;
    m_sessionStopped = true;
    m_warning.hide();
    // Returns once the session's processes are gone, however they treat SIGTERM.
    m_session.shutdown();
    // Removing the guard also cancels its pending hold check, so no further quit request follows.
    m_guard.remove();
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
}

bool KestrivalAppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Close)
        terminate();
    // The close event is never consumed; it still goes on to the window after terminate.
    return QObject::eventFilter(watched, event);
}

} // namespace kestrival
