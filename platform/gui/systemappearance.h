#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

namespace kestrival {

/// @brief The desktop's colour scheme and reduce-motion setting, read from the freedesktop settings
/// portal and followed while the application runs. KESTRIVAL_COLOR_SCHEME ("dark" or "light") and
/// KESTRIVAL_REDUCE_MOTION ("1" or "0") override the portal (tests, screenshots, desktops without
/// a portal). Without either the scheme is light and motion is on.
class SystemAppearance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    /// Reads the environment overrides and, unless both are given, asks the portal (asynchronously).
    explicit SystemAppearance(QObject *parent = nullptr);
    /// Fixed values, for tests; nothing is read.
    SystemAppearance(bool isDark, bool reduceMotion, QObject *parent = nullptr);

    bool isDark() const { return m_isDark; }
    bool reduceMotion() const { return m_reduceMotion; }
    void setIsDark(bool dark);
    void setReduceMotion(bool reduce);

    /// The portal's "color-scheme" value: 1 prefers dark; 0 (no preference) and 2 are light.
    static bool isDarkScheme(const QVariant &portalValue);
    static std::optional<bool> parseFlag(const QByteArray &text);

Q_SIGNALS:
    void isDarkChanged();
    void reduceMotionChanged();

private Q_SLOTS:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QVariant &value);

private:
    void readPortal(const QString &nameSpace, const QString &key);

    bool m_isDark = false;
    bool m_reduceMotion = false;
    bool m_schemeFixed = false;
    bool m_motionFixed = false;
};

} // namespace kestrival
