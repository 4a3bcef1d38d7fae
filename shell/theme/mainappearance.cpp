#include "shell/theme/mainappearance.h"

#include "platform/preferences.h"
#include "platform/systemappearance.h"
#include "shell/theme/glasstheme.h"

namespace kestrival {

MainAppearance::MainAppearance(Preferences &preferences, SystemAppearance &system, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_system(system)
{
    connect(&m_preferences, &Preferences::appearanceModeChanged, this, &MainAppearance::changed);
    connect(&m_system, &SystemAppearance::isDarkChanged, this, &MainAppearance::changed);
    connect(&m_system, &SystemAppearance::reduceMotionChanged, this, &MainAppearance::reduceMotionChanged);
}

QString MainAppearance::appearanceRaw() const
{
    return m_preferences.appearanceMode();
}

bool MainAppearance::isDark() const
{
    return appearance::mainWindowIsDark(appearanceRaw(), m_system.isDark());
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
    const auto mode = appearance::fromRaw(appearanceRaw());
    return appearance::symbolName(mode.value_or(AppearanceMode::system));
}

QVariantList MainAppearance::menuItems() const
{
    const QString stored = appearanceRaw();
    QVariantList items;
    for (AppearanceMode mode : appearance::allModes()) {
        items.append(QVariantMap{
            {QStringLiteral("raw"), appearance::raw(mode)},
            {QStringLiteral("title"), appearance::title(mode)},
            {QStringLiteral("symbol"), appearance::symbolName(mode)},
            {QStringLiteral("checked"), stored == appearance::raw(mode)},
        });
    }
    return items;
}

void MainAppearance::setAppearance(const QString &raw)
{
    m_preferences.setAppearanceMode(raw);
}

} // namespace kestrival
