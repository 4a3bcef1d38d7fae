#include "shell/app/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace kestrival {

namespace {
int midX(const QRect &r) { return r.x() + r.width() / 2; }
int midY(const QRect &r) { return r.y() + r.height() / 2; }

template<typename Frame>
bool place(Frame frameFor)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QWindow *window = WindowPlacement::findMainWindow(QGuiApplication::topLevelWindows());
    if (!screen || !window)
        return false;
    WindowPlacement::setFrameGeometry(window, frameFor(screen->availableGeometry()));
    return true;
}
} // namespace

QRect WindowPlacement::centredFrame(const QRect &area, const QSize &size)
{
    return QRect(midX(area) - size.width() / 2, midY(area) - size.height() / 2, size.width(), size.height());
}

QRect WindowPlacement::splashFrame(const QRect &available)
{
    return centredFrame(available, QSize(splashWidth, splashHeight));
}

QRect WindowPlacement::mainWindowFrame(const QRect &available)
{
    return QRect(midX(available) - panelWidth / 2, available.y(), panelWidth, available.height());
}

QWindow *WindowPlacement::findMainWindow(const QList<QWindow *> &windows)
{
    for (QWindow *window : windows) {
        if (window->title() == QStringLiteral("Kestrival") && window->isVisible())
            return window;
    }
    return nullptr;
}

bool WindowPlacement::centerSplashWindow()
{
    // The window opens at the splash's own 400 by 300; centring only moves it, decorations
    // included, so a size someone gave it meanwhile stands.
    QScreen *screen = QGuiApplication::primaryScreen();
    QWindow *window = findMainWindow(QGuiApplication::topLevelWindows());
    if (!screen || !window)
        return false;
    const QMargins m = window->frameMargins();
    const QRect frame = splashFrame(screen->availableGeometry());
    window->setFramePosition(frame.topLeft() - QPoint((m.left() + m.right()) / 2, (m.top() + m.bottom()) / 2));
    return true;
}

bool WindowPlacement::placeMainWindow()
{
    return place(&WindowPlacement::mainWindowFrame);
}

void WindowPlacement::setFrameGeometry(QWindow *window, const QRect &frame)
{
    // The decorations are the window manager's; the client area is what is left of the frame.
    const QMargins margins = window->frameMargins();
    const QSize client(frame.width() - margins.left() - margins.right(), frame.height() - margins.top() - margins.bottom());
    window->resize(client.expandedTo(window->minimumSize()));
    window->setFramePosition(frame.topLeft());
}

} // namespace kestrival
