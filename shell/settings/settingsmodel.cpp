/*
 * Backs the settings sheet. It reads the SDK path from AppState and the appearance text from
 * Preferences, forwards their change signals as its own notifications, and writes changes back
 * through the same objects so other views see them. The login toggle and its error text are cached
 * here and refreshed from LoginItem on presented() and after each setLaunchAtLogin. The hot-key
 * rows are rebuilt on every read from the binding table. The SDK caption is built once, from the
 * paths given at construction.
 */
#include "shell/settings/settingsmodel.h"

#include "engine/core/enginepaths.h"
#include "engine/hotkeys/hotkeybindings.h"
#include "engine/projects/sdklocator.h"
#include "engine/state/appstate.h"
#include "platform/gui/folderchooser.h"
#include "platform/loginitem.h"
#include "platform/preferences.h"
#include "shell/onboarding/sdklocation.h"
#include "shell/theme/glasstheme.h"

#include <QVariantMap>

namespace kestrival {

SettingsModel::SettingsModel(AppState &state, Preferences &preferences, BookmarkService &bookmarks,
                             FolderChooser &chooser, LoginItem &loginItem, const EnginePaths &paths, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_preferences(preferences)
    , m_bookmarks(bookmarks)
    , m_chooser(chooser)
    , m_loginItem(loginItem)
    , m_sdkLocationsCaption(sdkLocationsCaption(candidateSDKRoots(paths), paths.home))
    , m_themeSegments(preferences)
{
    // Forwarding keeps sdkPathText and sdkPathProblem current when any other part changes the
    // path, since both share this notify signal.
    connect(&m_state, &AppState::sdkPathChanged, this, &SettingsModel::sdkPathChanged);
    connect(&m_preferences, &Preferences::appearanceModeChanged, this, &SettingsModel::appearanceRawChanged);
}

QString SettingsModel::sdkLocationsCaption(const QStringList &roots, const QString &home)
{
    QStringList shown;
    for (const QString &root : roots) {
        // The home prefix is replaced only at a folder boundary and only when home is longer than
        // one character: with home "/Users/a", "/Users/a/flutter" becomes "~/flutter" but
        // "/Users/ab/flutter" is kept as is.
        const bool underHome = home.size() > 1 && root.startsWith(home + QLatin1Char('/'));
        shown.append(underHome ? QStringLiteral("~") + root.mid(home.size()) : root);
    }
    QString list = shown.join(QStringLiteral(", "));
    // With two or more entries, "and" goes before the last: ["a","b","c"] gives "a, b and c". One
    // entry stays alone.
    if (shown.size() > 1)
        list = shown.mid(0, shown.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + shown.last();
    return QStringLiteral("Without a folder set here, Kestrival looks for bin/flutter in %1, in this order.").arg(list);
}

QString SettingsModel::sdkPathText() const
{
    const std::optional<QString> path = m_state.sdkPath();
    // An empty path counts as unset, the same test sdkPathProblem uses.
    return path && !path->isEmpty() ? *path : QStringLiteral("Not set");
}

QString SettingsModel::appearanceRaw() const
{
    return m_preferences.appearanceMode();
}

QString SettingsModel::sdkPathProblem() const
{
    const std::optional<QString> path = m_state.sdkPath();
    if (!path || path->isEmpty())
        return {};
    // Only a set, non-empty path is checked. A folder with no problem yields an empty text.
    return sdkFolderProblem(*path).value_or(QString());
}

void SettingsModel::setAppearance(AppearanceMode mode)
{
    // Only the preference is written here. appearanceRaw and the theme segments follow through
    // their appearanceModeChanged connections.
    m_preferences.setAppearanceMode(appearance::raw(mode));
}

QList<ShortcutRow> SettingsModel::shortcuts() const
{
    QList<ShortcutRow> rows;
    for (const HotkeyBinding &binding : hotkeyBindings) {
        QString keys = QString::fromUtf8(binding.shortcut.data(), qsizetype(binding.shortcut.size()));
        // One flag covers all bindings, so either every row carries the suffix or none does.
        if (!m_hotkeysAvailable)
            keys += QStringLiteral(" (not available)");
        rows.append({keys, QString::fromUtf8(binding.title.data(), qsizetype(binding.title.size()))});
    }
    return rows;
}

void SettingsModel::setHotkeysAvailable(bool available)
{
    // An unchanged value emits nothing, so QML does not rebuild the list for nothing.
    if (available == m_hotkeysAvailable)
        return;
    m_hotkeysAvailable = available;
    Q_EMIT shortcutsChanged();
}

void SettingsModel::presented()
{
    // Clearing first keeps a failure from an earlier showing off the fresh status.
    setLoginError(std::nullopt);
    refreshLaunchAtLogin();
}

void SettingsModel::changeSDKFolder()
{
    // The folder arrives later; this model is given as the callback's context.
    QCoro::connect(m_chooser.chooseFolder(QStringLiteral("Choose the Flutter SDK folder")), this,
                   [this](const std::optional<QUrl> &folder) {
                       // A cancelled chooser (no URL) or a non-local URL leaves preferences and
                       // state untouched.
                       if (!folder || !folder->isLocalFile())
                           return;
                       // The location is stored before the state changes, so anything reacting to
                       // the new SDK path finds it already persisted.
                       persistSDKLocation(m_preferences, m_bookmarks, *folder);
                       m_state.setSdkPath(folderPath(*folder));
                   });
}

void SettingsModel::setLaunchAtLogin(bool on)
{
    // The toggle then shows what the login item reports rather than what was asked. A failed
    // change snaps it back, and its reason stays in loginError.
    setLoginError(m_loginItem.setEnabled(on));
    refreshLaunchAtLogin();
}

void SettingsModel::refreshLaunchAtLogin()
{
    setLaunchAtLoginShown(m_loginItem.isEnabled());
}

void SettingsModel::setLaunchAtLoginShown(bool on)
{
    // Emitted also without a change: the toggle was flipped by hand and must snap back to this.
    m_launchAtLogin = on;
    Q_EMIT launchAtLoginChanged();
}

void SettingsModel::setLoginError(std::optional<QString> error)
{
    // Equal optionals, either both empty or holding the same text, emit nothing.
    if (m_loginError == error)
        return;
    m_loginError = std::move(error);
    Q_EMIT loginErrorChanged();
}

} // namespace kestrival
