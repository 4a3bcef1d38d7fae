#pragma once

#include <QObject>
#include <QRect>
#include <QSettings>
#include <QVariant>

#include <memory>
#include <optional>

namespace kestrival {

/// @brief The application's user defaults: one object over QSettings that every reader shares, so
/// a write is seen everywhere at once. Each key has its own change signal; `valueChanged` carries
/// the key for readers of keys without a typed accessor. Main thread only.
class Preferences : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sdkPathText READ sdkPathText NOTIFY sdkPathChanged)
    Q_PROPERTY(QString appearanceMode READ appearanceMode WRITE setAppearanceMode NOTIFY appearanceModeChanged)
    Q_PROPERTY(QString logWindowTab READ logWindowTab WRITE setLogWindowTab NOTIFY logWindowTabChanged)

public:
    static inline const QString sdkPathKey = QStringLiteral("sdkPath");
    static inline const QString sdkBookmarkKey = QStringLiteral("sdkBookmark");
    static inline const QString appearanceModeKey = QStringLiteral("appearanceMode");
    static inline const QString logWindowTabKey = QStringLiteral("kestrival.logWindowTab");
    /// The heads-up panel's last frame on screen.
    static inline const QString hudFrameKey = QStringLiteral("KestrivalHUD");

    /// The user's own store ($XDG_CONFIG_HOME/Kestrival/Kestrival.conf).
    explicit Preferences(QObject *parent = nullptr);
    /// A store in the given INI file (tests, tools).
    explicit Preferences(const QString &filePath, QObject *parent = nullptr);
    ~Preferences() override;

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    /// The value as text; none when absent or not a text.
    std::optional<QString> text(const QString &key) const;
    /// Stores and emits the key's signals when the stored value changed.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    /// Writes pending changes to disk (also done on destruction and by Qt's own timer).
    void sync();

    std::optional<QString> sdkPath() const { return text(sdkPathKey); }
    /// Stores the path, or removes the key for none.
    void setSdkPath(const std::optional<QString> &path);
    QString sdkPathText() const { return sdkPath().value_or(QString()); }

    std::optional<QByteArray> sdkBookmark() const;
    void setSdkBookmark(const QByteArray &bookmark);

    /// The raw appearance text; "system" when the key is absent (any other stored text stands as is).
    QString appearanceMode() const;
    void setAppearanceMode(const QString &raw) { setValue(appearanceModeKey, raw); }

    /// The raw Logs window tab text; "appLog" when the key is absent.
    QString logWindowTab() const;
    void setLogWindowTab(const QString &raw) { setValue(logWindowTabKey, raw); }

    /// The heads-up panel's saved frame; none when absent, not a rectangle or empty.
    std::optional<QRect> hudFrame() const;
    void setHudFrame(const QRect &frame) { setValue(hudFrameKey, frame); }

Q_SIGNALS:
    void valueChanged(const QString &key);
    void sdkPathChanged();
    void sdkBookmarkChanged();
    void appearanceModeChanged();
    void logWindowTabChanged();

private:
    void emitFor(const QString &key);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace kestrival
