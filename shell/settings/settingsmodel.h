#pragma once

#include "shell/theme/appearancechoicesmodel.h"
#include "shell/theme/glasstheme.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kestrival {

/// @brief One row of the settings sheet's list of global hot keys.
struct ShortcutRow
{
    Q_GADGET
    QML_VALUE_TYPE(shortcutRow)
    /// The key combination as bound; says so when it could not be registered.
    Q_PROPERTY(QString keys MEMBER keys CONSTANT)
    /// What the keys do.
    Q_PROPERTY(QString title MEMBER title CONSTANT)

public:
    QString keys;
    QString title;

    bool operator==(const ShortcutRow &) const = default;
};

class AppState;
class BookmarkService;
class FolderChooser;
class LoginItem;
class Preferences;
struct EnginePaths;

/// @brief The settings sheet's rules: the SDK folder and its "Change…" button, the theme picker
/// over the stored "appearanceMode" text, launching at login and the list of global hot keys.
/// The SDK path and the appearance are shared with the rest of the application, so the sheet
/// shows their current values and its changes reach everyone at once. Main thread only.
class SettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    /// The SDK folder, or "Not set".
    Q_PROPERTY(QString sdkPathText READ sdkPathText NOTIFY sdkPathChanged)
    /// What is wrong with the SDK folder set; empty when it holds the Flutter tool or none is set.
    Q_PROPERTY(QString sdkPathProblem READ sdkPathProblem NOTIFY sdkPathChanged)
    /// Where the SDK is looked for when no folder is set.
    Q_PROPERTY(QString sdkLocationsCaption READ sdkLocationsCaption CONSTANT)
    /// The stored appearance text, whatever it holds.
    Q_PROPERTY(QString appearanceRaw READ appearanceRaw NOTIFY appearanceRawChanged)
    /// One segment per mode, the stored one chosen.
    Q_PROPERTY(kestrival::AppearanceChoicesModel *themeSegments READ themeSegments CONSTANT)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    /// Why the last change of the login item failed; empty when it did not.
    Q_PROPERTY(QString loginError READ loginError NOTIFY loginErrorChanged)
    /// The global hot keys as bound.
    Q_PROPERTY(QList<kestrival::ShortcutRow> shortcuts READ shortcuts NOTIFY shortcutsChanged)

public:
    /// `paths` gives the SDK folders the locator looks in when none is set.
    SettingsModel(AppState &state, Preferences &preferences, BookmarkService &bookmarks, FolderChooser &chooser,
                  LoginItem &loginItem, const EnginePaths &paths, QObject *parent = nullptr);

    /// The caption that names the folders looked in, with the home folder written "~".
    static QString sdkLocationsCaption(const QStringList &roots, const QString &home);

    QString sdkPathText() const;
    QString sdkPathProblem() const;
    QString sdkLocationsCaption() const { return m_sdkLocationsCaption; }
    QString appearanceRaw() const;
    /// Stores the mode's raw text (what the theme picker's segments do).
    Q_INVOKABLE void setAppearance(kestrival::appearance::AppearanceMode mode);
    AppearanceChoicesModel *themeSegments() { return &m_themeSegments; }
    bool launchAtLogin() const { return m_launchAtLogin; }
    QString loginError() const { return m_loginError.value_or(QString()); }
    QList<ShortcutRow> shortcuts() const;
    void setHotkeysAvailable(bool available);

    /// A new showing of the sheet: no error text, the toggle at the login item's current status.
    Q_INVOKABLE void presented();
    /// "Change…": a folder from the chooser becomes the SDK path (stored, with a bookmark when one
    /// can be made); cancelling the chooser changes nothing.
    Q_INVOKABLE void changeSDKFolder();
    /// The toggle's action: registers or unregisters, keeps the failure's reason, then shows the
    /// status the login item reports.
    Q_INVOKABLE void setLaunchAtLogin(bool on);
    Q_INVOKABLE void refreshLaunchAtLogin();

Q_SIGNALS:
    void sdkPathChanged();
    void appearanceRawChanged();
    void launchAtLoginChanged();
    void loginErrorChanged();
    void shortcutsChanged();

private:
    void setLaunchAtLoginShown(bool on);
    void setLoginError(std::optional<QString> error);

    AppState &m_state;
    Preferences &m_preferences;
    BookmarkService &m_bookmarks;
    FolderChooser &m_chooser;
    LoginItem &m_loginItem;
    QString m_sdkLocationsCaption;
    AppearanceChoicesModel m_themeSegments;
    bool m_launchAtLogin = false;
    std::optional<QString> m_loginError;
    bool m_hotkeysAvailable = true;
};

} // namespace kestrival
