#include "shell/app/windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <functional>

namespace kestrival {

namespace {
int midX(const QRect &r) { return r.x() + r.width() / 2; }
int midY(const QRect &r) { return r.y() + r.height() / 2; }
QSize marginsSize(const QMargins &m) { return QSize(m.left() + m.right(), m.top() + m.bottom()); }

/// Applies a placement with the decorations known now, and once more when they change: a window
/// manager puts its frame around a window only after the window is mapped, and a placement made
/// before that counted none. Settles once it has placed with real decorations; a later placement
/// takes its place.
class FramePlacer : public QObject
{
public:
    using Apply = std::function<void(QWindow *, const QMargins &)>;

    static void start(QWindow *window, Apply apply)
    {
        // The newest placement is the one that holds.
        for (QObject *child : window->children()) {
            if (auto *old = dynamic_cast<FramePlacer *>(child)) {
                window->removeEventFilter(old);
                old->deleteLater();
            }
        }
        auto *placer = new FramePlacer(window, std::move(apply));
        window->installEventFilter(placer);
        placer->place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            if (watched == m_window && m_window->frameMargins() != m_applied)
                place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    FramePlacer(QWindow *window, Apply apply)
        : QObject(window)
        , m_window(window)
        , m_apply(std::move(apply))
    {
    }

    void place()
    {
        m_applied = m_window->frameMargins();
        m_apply(m_window, m_applied);
        if (!m_applied.isNull()) {
            m_window->removeEventFilter(this);
            deleteLater();
        }
    }

    QPointer<QWindow> m_window;
    Apply m_apply;
    QMargins m_applied;
};

/// The main window and the screen to place it on, or none.
QWindow *mainWindowToPlace(QRect *available)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QWindow *window = WindowPlacement::findMainWindow(QGuiApplication::topLevelWindows());
    if (!screen || !window)
        return nullptr;
    *available = screen->availableGeometry();
    return window;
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
    QRect available;
    QWindow *window = mainWindowToPlace(&available);
    if (!window)
        return false;
    // The window keeps the splash's own size (or one given to it meanwhile); only the frame around
    // it, as the window manager draws it, is centred.
    FramePlacer::start(window, [available](QWindow *w, const QMargins &margins) {
        const QRect frame = centredFrame(available, w->size() + marginsSize(margins));
        w->setFramePosition(frame.topLeft());
    });
    return true;
}

bool WindowPlacement::placeMainWindow()
{
    QRect available;
    QWindow *window = mainWindowToPlace(&available);
    if (!window)
        return false;
    FramePlacer::start(window, [available](QWindow *w, const QMargins &margins) {
        w->setMinimumSize((QSize(panelWidth, panelMinimumHeight) - marginsSize(margins)).expandedTo(QSize(1, 1)));
        setFrameGeometry(w, mainWindowFrame(available), margins);
    });
    return true;
}

void WindowPlacement::setFrameGeometry(QWindow *window, const QRect &frame, const QMargins &margins)
{
    // The decorations are the window manager's; the client area is what is left of the frame.
    window->resize((frame.size() - marginsSize(margins)).expandedTo(window->minimumSize()));
    window->setFramePosition(frame.topLeft());
}

} // namespace kestrival
