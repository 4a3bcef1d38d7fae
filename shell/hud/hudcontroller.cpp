#include "shell/hud/hudcontroller.h"

#include "platform/preferences.h"
#include "shell/hud/floatinghudmodel.h"
#include "shell/hud/kestrivalhudpanel.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace kestrival {

HUDController::HUDController(AppState &state, SessionControl &session, Preferences &preferences,
                             SystemAppearance &system, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_model(std::make_unique<FloatingHUDModel>(state, session, system))
{
}

HUDController::~HUDController()
{
    // The window stays with its view; it hears no more of a controller that is gone.
    setPanel(nullptr);
}

void HUDController::setPanel(KestrivalHUDPanel *panel)
{
    if (panel == m_panel)
        return;
    if (m_panel)
        disconnect(m_panel, nullptr, this, nullptr);
    m_panel = panel;
    if (!m_panel)
        return;
    place();
    // The frame is kept as it moves, as the user drags it.
    connect(m_panel, &QWindow::xChanged, this, &HUDController::rememberFrame);
    connect(m_panel, &QWindow::yChanged, this, &HUDController::rememberFrame);
}

void HUDController::show()
{
    if (!m_panel)
        return;
    place();
    // A window comes on screen above its peers; one that is there already is lifted.
    if (m_panel->isVisible())
        m_panel->raise();
    else
        m_panel->show();
    if (!m_isVisible) {
        m_isVisible = true;
        Q_EMIT visibleChanged();
    }
}

void HUDController::hide()
{
    if (!m_panel)
        return;
    rememberFrame();
    m_panel->hide();
    if (m_isVisible) {
        m_isVisible = false;
        Q_EMIT visibleChanged();
    }
}

QRect HUDController::frameFor(const std::optional<QRect> &saved, const QList<QRect> &screens, const QRect &centreIn,
                              const QSize &size)
{
    if (saved && !saved->isEmpty()) {
        // The saved frame comes from the settings file, which may hold any number: its corner is
        // bounded, far beyond any screen, before anything is added to it.
        constexpr int reach = 1 << 20;
        const QPoint corner(std::clamp(saved->left(), -reach, reach), std::clamp(saved->top(), -reach, reach));
        const QRect frame(corner, size);
        const QRect *best = nullptr;
        qint64 bestArea = 0;
        for (const QRect &screen : screens) {
            const QRect overlap = screen.intersected(frame);
            const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
            if (area > bestArea) {
                bestArea = area;
                best = &screen;
            }
        }
        if (best) {
            // Partly off its screen: pulled in, so that none of it is out of reach.
            QRect inside = frame;
            inside.moveLeft(qBound(best->left(), frame.left(), best->right() - size.width() + 1));
            inside.moveTop(qBound(best->top(), frame.top(), best->bottom() - size.height() + 1));
            return inside;
        }
    }
    // Exact midpoints: an odd leftover rounds down.
    return QRect(centreIn.x() + (centreIn.width() - size.width()) / 2,
                 centreIn.y() + (centreIn.height() - size.height()) / 2, size.width(), size.height());
}

void HUDController::place()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QRect centreIn = primary ? primary->availableGeometry() : QRect();
    m_panel->setPosition(frameFor(m_preferences.hudFrame(), screens, centreIn, m_panel->size()).topLeft());
}

void HUDController::rememberFrame()
{
    if (m_panel->isVisible())
        m_preferences.setHudFrame(m_panel->geometry());
}

} // namespace kestrival
