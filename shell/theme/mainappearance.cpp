/*
 * Tracks whether the main window is dark by combining the stored appearance text with the system
 * scheme. The result is cached in m_isDark, and isDarkChanged is emitted only when it flips.
 * Preference and system signals are re-emitted as this object's own notifications. setAppearance
 * only writes to preferences, whose change signal then drives the update.
 */
#include "shell/theme/mainappearance.h"

#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/theme/glasstheme.h"

namespace kestrival {

MainAppearance::MainAppearance(Preferences &preferences, SystemAppearance &system, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_system(system)
    , m_menuItems(preferences)
    , m_isDark(appearance::mainWindowIsDark(preferences.appearanceMode(), system.isDark()))
{
    // Connected before updateIsDark, so for one change appearanceRawChanged is emitted before any
    // isDarkChanged, since Qt calls slots in connection order.
    connect(&m_preferences, &Preferences::appearanceModeChanged, this, &MainAppearance::appearanceRawChanged);
    connect(&m_preferences, &Preferences::appearanceModeChanged, this, &MainAppearance::updateIsDark);
    connect(&m_system, &SystemAppearance::isDarkChanged, this, &MainAppearance::systemIsDarkChanged);
    connect(&m_system, &SystemAppearance::isDarkChanged, this, &MainAppearance::updateIsDark);
    connect(&m_system, &SystemAppearance::reduceMotionChanged, this, &MainAppearance::reduceMotionChanged);
}

QString MainAppearance::appearanceRaw() const
{
    return m_preferences.appearanceMode();
}

bool MainAppearance::isDark() const
{
    return m_isDark;
}

void MainAppearance::updateIsDark()
{
    const bool dark = appearance::mainWindowIsDark(appearanceRaw(), m_system.isDark());
    // Avoids a spurious notification, for example when switching from "system" to "dark" on a
    // system that is already dark.
    if (dark == m_isDark)
        return;
    m_isDark = dark;
    Q_EMIT isDarkChanged();
}

bool MainAppearance::systemIsDark() const
{
    return m_system.isDark();
}

bool MainAppearance::reduceMotion() const
{
    return m_system.reduceMotion();
}

QString MainAppearance::menuSymbol() const
{
    // Unknown stored text falls back to the system mode's symbol.
    const auto mode = appearance::fromRaw(appearanceRaw());
    return appearance::symbolName(mode.value_or(AppearanceMode::system));
}

void MainAppearance::setAppearance(AppearanceMode mode)
{
    m_preferences.setAppearanceMode(appearance::raw(mode));
}

} // namespace kestrival
