#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

#include <optional>

namespace kestrival {

/// @brief Material of the blurred window background; drawn here as an opaque stand-in colour.
enum class GlassMaterial { hudWindow = 13, underWindowBackground = 21 };

/// @brief The colour palette of one appearance of the control panel and the settings sheet.
struct GlassTheme
{
    bool isDark;
    GlassMaterial material;
    QColor textPrimary;
    QColor textSecondary;
    QColor cardFill;
    QColor cardBorder;
    QColor divider;
    QColor hoverTint;
    QColor amber;
    QColor attachText;
    QColor logBackground;
    QColor logText;
    QColor green;
    QColor red;
    double blobOpacity;

    static const GlassTheme &dark();
    static const GlassTheme &light();
    static const GlassTheme &forScheme(bool dark) { return dark ? GlassTheme::dark() : GlassTheme::light(); }

    /// The stand-in colour of a material (no blur behind the window is available everywhere).
    QColor materialColor() const;
    /// Card shadow opacity: stronger on the dark palette.
    double cardShadowOpacity() const { return isDark ? 0.22 : 0.10; }
    double secondBlobOpacity() const { return blobOpacity * 0.8; }
};

/// @brief Card geometry, the same in both palettes.
struct GlassCardGeometry
{
    static constexpr double padding = 12;
    static constexpr double cornerRadius = 14;
    static constexpr double borderWidth = 1;
    static constexpr double shadowRadius = 8;
    static constexpr double shadowOffsetY = 2;
};

/// @brief The pressed and disabled look of GlassButtonStyle; switching is not animated.
struct GlassButtonLook
{
    static double opacity(bool enabled, bool pressed) { return !enabled ? 0.6 : pressed ? 0.82 : 1.0; }
    static double scale(bool enabled, bool pressed, bool reduceMotion)
    {
        return pressed && enabled && !reduceMotion ? 0.98 : 1.0;
    }
};

namespace appearance {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppearanceMode)

/// @brief The developer's appearance choice, stored as its raw text under "appearanceMode".
enum class AppearanceMode { system, dark, light };
Q_ENUM_NS(AppearanceMode)

/// Every mode, in the order every list of modes shows them.
const QList<AppearanceMode> &allModes();
/// Exact, case-sensitive match of a raw text; none for anything else.
std::optional<AppearanceMode> fromRaw(const QString &raw);
QString raw(AppearanceMode mode);
QString title(AppearanceMode mode);
QString symbolName(AppearanceMode mode);
/// The main window's preferred scheme: true dark, false light, none to follow the system.
std::optional<bool> prefersDark(AppearanceMode mode);
/// The scheme the main window ends up with for a stored text and the system's scheme.
bool mainWindowIsDark(const QString &storedRaw, bool systemIsDark);
} // namespace appearance

using appearance::AppearanceMode;

/// @brief A palette as the views read it.
class GlassPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("use Glass.dark or Glass.light")
    Q_PROPERTY(bool isDark READ isDark CONSTANT)
    Q_PROPERTY(QColor material READ material CONSTANT)
    Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor cardFill READ cardFill CONSTANT)
    Q_PROPERTY(QColor cardBorder READ cardBorder CONSTANT)
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    Q_PROPERTY(QColor hoverTint READ hoverTint CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor attachText READ attachText CONSTANT)
    Q_PROPERTY(QColor logBackground READ logBackground CONSTANT)
    Q_PROPERTY(QColor logText READ logText CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(double blobOpacity READ blobOpacity CONSTANT)
    Q_PROPERTY(double cardShadowOpacity READ cardShadowOpacity CONSTANT)

public:
    GlassPalette(const GlassTheme &theme, QObject *parent) : QObject(parent), m_theme(theme) {}
    const GlassTheme &theme() const { return m_theme; }

    bool isDark() const { return m_theme.isDark; }
    QColor material() const { return m_theme.materialColor(); }
    QColor textPrimary() const { return m_theme.textPrimary; }
    QColor textSecondary() const { return m_theme.textSecondary; }
    QColor cardFill() const { return m_theme.cardFill; }
    QColor cardBorder() const { return m_theme.cardBorder; }
    QColor divider() const { return m_theme.divider; }
    QColor hoverTint() const { return m_theme.hoverTint; }
    QColor amber() const { return m_theme.amber; }
    QColor attachText() const { return m_theme.attachText; }
    QColor logBackground() const { return m_theme.logBackground; }
    QColor logText() const { return m_theme.logText; }
    QColor green() const { return m_theme.green; }
    QColor red() const { return m_theme.red; }
    double blobOpacity() const { return m_theme.blobOpacity; }
    double cardShadowOpacity() const { return m_theme.cardShadowOpacity(); }

private:
    const GlassTheme &m_theme;
};

/// @brief The two palettes and the button look, for the views.
class Glass : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(kestrival::GlassPalette *dark READ dark CONSTANT)
    Q_PROPERTY(kestrival::GlassPalette *light READ light CONSTANT)

public:
    explicit Glass(QObject *parent = nullptr);
    GlassPalette *dark() const { return m_dark; }
    GlassPalette *light() const { return m_light; }

    Q_INVOKABLE kestrival::GlassPalette *palette(bool isDark) const { return isDark ? m_dark : m_light; }
    Q_INVOKABLE double buttonOpacity(bool enabled, bool pressed) const { return GlassButtonLook::opacity(enabled, pressed); }
    Q_INVOKABLE double buttonScale(bool enabled, bool pressed, bool reduceMotion) const
    {
        return GlassButtonLook::scale(enabled, pressed, reduceMotion);
    }

private:
    GlassPalette *m_dark;
    GlassPalette *m_light;
};

} // namespace kestrival
