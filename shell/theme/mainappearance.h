#pragma once

#include "shell/theme/appearancechoicesmodel.h"
#include "shell/theme/glasstheme.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace kestrival {

class Preferences;
class SystemAppearance;

/// @brief The main window's appearance: the stored choice ("appearanceMode") over the system's
/// scheme, and the appearance menu's rules. Only the main window follows the choice; other
/// windows read `systemIsDark`.
class MainAppearance : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString appearanceRaw READ appearanceRaw NOTIFY appearanceRawChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)
    Q_PROPERTY(bool systemIsDark READ systemIsDark NOTIFY systemIsDarkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(QString menuSymbol READ menuSymbol NOTIFY appearanceRawChanged)
    Q_PROPERTY(kestrival::AppearanceChoicesModel *menuItems READ menuItems CONSTANT)

public:
    MainAppearance(Preferences &preferences, SystemAppearance &system, QObject *parent = nullptr);

    QString appearanceRaw() const;
    bool isDark() const;
    bool systemIsDark() const;
    bool reduceMotion() const;
    /// The menu label's symbol, by exact comparison of the stored text.
    QString menuSymbol() const;
    /// The appearance menu's items: one per mode, the stored one chosen.
    AppearanceChoicesModel *menuItems() { return &m_menuItems; }

    /// Stores the mode's raw text (what the menu items do).
    Q_INVOKABLE void setAppearance(kestrival::appearance::AppearanceMode mode);

Q_SIGNALS:
    void appearanceRawChanged();
    void isDarkChanged();
    void systemIsDarkChanged();
    void reduceMotionChanged();

private:
    void updateIsDark();

    Preferences &m_preferences;
    SystemAppearance &m_system;
    AppearanceChoicesModel m_menuItems;
    bool m_isDark;
};

} // namespace kestrival
