/*
 * Defines the two fixed palettes and the appearance-mode helpers that the views read through Glass
 * and GlassPalette. dark() and light() each build one function-local static GlassTheme on their
 * first call and return references to it. GlassPalette keeps such a reference, so these statics,
 * which live until program exit, outlive every palette object. The appearance helpers turn stored
 * raw text into a mode, and mainWindowIsDark lets an unknown or "system" text follow the system
 * scheme.
 */
#include "shell/theme/glasstheme.h"

namespace kestrival {

namespace {
// Builds an opaque colour from 0–255 channels, then sets alpha as a fraction; for example,
// rgb(100, 116, 139, 0.28) keeps the slate channels at 28% alpha.
QColor rgb(int r, int g, int b, double a = 1.0)
{
    QColor c(r, g, b);
    c.setAlphaF(float(a));
    return c;
}
// Shortcuts for translucent white and black overlays at a given alpha fraction.
QColor white(double a) { return rgb(255, 255, 255, a); }
QColor black(double a) { return rgb(0, 0, 0, a); }
} // namespace

const GlassTheme &GlassTheme::dark()
{
    // Designated initializers must follow GlassTheme's member order; the static is built once,
    // thread-safely, so the references GlassPalette holds stay valid.
    static const GlassTheme theme{
        .isDark = true,
        .material = GlassMaterial::hudWindow,
        .textPrimary = rgb(232, 238, 247),
        .textSecondary = rgb(159, 176, 201),
        .cardFill = white(0.07),
        .cardBorder = white(0.16),
        .divider = white(0.10),
        .hoverTint = white(0.08),
        .amber = rgb(255, 183, 3),
        .attachText = rgb(26, 18, 7),
        .logBackground = black(0.38),
        .logText = rgb(167, 243, 208),
        .green = rgb(61, 220, 132),
        .red = rgb(255, 97, 89),
        .blobOpacity = 0.5,
    };
    return theme;
}

const GlassTheme &GlassTheme::light()
{
    static const GlassTheme theme{
        .isDark = false,
        .material = GlassMaterial::underWindowBackground,
        .textPrimary = rgb(20, 29, 61),
        .textSecondary = rgb(85, 100, 127),
        .cardFill = white(0.55),
        .cardBorder = rgb(100, 116, 139, 0.28),
        .divider = rgb(100, 116, 139, 0.18),
        .hoverTint = black(0.05),
        .amber = rgb(255, 171, 0),
        .attachText = rgb(27, 42, 74),
        .logBackground = rgb(24, 26, 34, 0.94),
        .logText = rgb(167, 243, 208),
        .green = rgb(21, 115, 58),
        .red = rgb(220, 60, 50),
        .blobOpacity = 0.28,
    };
    return theme;
}

QColor GlassTheme::materialColor() const
{
    // Opaque stand-ins for the two blurred materials: a deep translucent-looking slate for the
    // heads-up material, a soft window-background grey for the light one.
    switch (material) {
    case GlassMaterial::hudWindow: return rgb(22, 27, 38);
    case GlassMaterial::underWindowBackground: return rgb(236, 239, 244);
    }
    // Reached only when material holds a value outside the two enumerators; it falls back to the
    // light grey.
    return rgb(236, 239, 244);
}

namespace appearance {

const QList<AppearanceMode> &allModes()
{
    // This order is the order in which fromRaw tries matches and in which lists of modes show
    // them.
    static const QList<AppearanceMode> modes{AppearanceMode::system, AppearanceMode::dark, AppearanceMode::light};
    return modes;
}

std::optional<AppearanceMode> fromRaw(const QString &text)
{
    // A linear search comparing each mode's raw text: "dark" yields dark, but "Dark" or an
    // unrecognised text yields none, because QString comparison is case-sensitive.
    for (AppearanceMode mode : allModes())
        if (raw(mode) == text)
            return mode;
    return std::nullopt;
}

QString raw(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system: return QStringLiteral("system");
    case AppearanceMode::dark: return QStringLiteral("dark");
    case AppearanceMode::light: return QStringLiteral("light");
    }
    // An enum value outside the three modes gets an empty string.
    return {};
}

QString title(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system: return QStringLiteral("System");
    case AppearanceMode::dark: return QStringLiteral("Dark");
    case AppearanceMode::light: return QStringLiteral("Light");
    }
    return {};
}

QString symbolName(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system: return QStringLiteral("circle.lefthalf.filled");
    case AppearanceMode::dark: return QStringLiteral("moon.fill");
    case AppearanceMode::light: return QStringLiteral("sun.max.fill");
    }
    return {};
}

std::optional<bool> prefersDark(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system: return std::nullopt;
    case AppearanceMode::dark: return true;
    case AppearanceMode::light: return false;
    }
    return std::nullopt;
}

bool mainWindowIsDark(const QString &storedRaw, bool systemIsDark)
{
    // For example, stored "light" on a dark system gives prefersDark false, so the result is
    // light; stored "system" or unknown text has no preference, so value_or returns systemIsDark.
    const auto mode = fromRaw(storedRaw);
    const auto preferred = mode ? prefersDark(*mode) : std::nullopt;
    return preferred.value_or(systemIsDark);
}

} // namespace appearance

// Both palettes are children of this singleton, so Qt deletes them with it.
Glass::Glass(QObject *parent)
    : QObject(parent)
    , m_dark(new GlassPalette(GlassTheme::dark(), this))
    , m_light(new GlassPalette(GlassTheme::light(), this))
{
}

} // namespace kestrival
