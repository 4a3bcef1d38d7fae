#pragma once

#include <QObject>
#include <QVariantList>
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
    Q_PROPERTY(QString appearanceRaw READ appearanceRaw NOTIFY changed)
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(bool systemIsDark READ systemIsDark NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(QString menuSymbol READ menuSymbol NOTIFY changed)
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY changed)

public:
    MainAppearance(Preferences &preferences, SystemAppearance &system, QObject *parent = nullptr);

    QString appearanceRaw() const;
    bool isDark() const;
    bool systemIsDark() const;
    bool reduceMotion() const;
    /// The menu label's symbol, by exact comparison of the stored text.
    QString menuSymbol() const;
    /// One entry per mode, in order: raw, title, symbol, checked (stored text equals raw exactly).
    QVariantList menuItems() const;

    /// Stores the mode's raw text (what the menu items do).
    Q_INVOKABLE void setAppearance(const QString &raw);

Q_SIGNALS:
    void changed();
    void reduceMotionChanged();

private:
    Preferences &m_preferences;
    SystemAppearance &m_system;
};

} // namespace kestrival
