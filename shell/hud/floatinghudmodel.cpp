/*
 * Passes the app state's status and the system's dark mode on to the heads-up view, and forwards
 * its two button presses to the session.
 */
#include "shell/hud/floatinghudmodel.h"

#include "engine/session/sessioncontrol.h"
#include "engine/state/appstate.h"
#include "platform/gui/systemappearance.h"
#include "shell/theme/statuscolors.h"

namespace kestrival {

FloatingHUDModel::FloatingHUDModel(AppState &state, SessionControl &session, SystemAppearance &system, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_session(session)
    , m_system(system)
{
    // The three status properties share this one signal, so a single status change makes the view
    // reread colour, text and canTrigger together.
    connect(&m_state, &AppState::statusChanged, this, &FloatingHUDModel::statusChanged);
    connect(&m_system, &SystemAppearance::isDarkChanged, this, &FloatingHUDModel::darkChanged);
}

QColor FloatingHUDModel::statusColor() const
{
    return kestrival::statusColor(m_state.status());
}

QString FloatingHUDModel::statusText() const
{
    return m_state.status().label();
}

bool FloatingHUDModel::canTrigger() const
{
    // Any other kind disables the buttons in the view; hotReload and hotRestart below forward to
    // the session without consulting it.
    return m_state.status().kind() == AttachStatus::Kind::connected;
}

bool FloatingHUDModel::dark() const
{
    return m_system.isDark();
}

void FloatingHUDModel::hotReload()
{
    m_session.hotReload();
}

void FloatingHUDModel::hotRestart()
{
    m_session.hotRestart();
}

} // namespace kestrival
