#include "platform/preferences.h"

#include "platform/logging.h"
#include "platform/outsidefile.h"

#include <QStandardPaths>

namespace kestrival {

namespace {

// A few keys fit in a few hundred bytes; far beyond this, reading the file would hold up the start.
constexpr qint64 maxSettingsBytes = 1024 * 1024;

// Looked at before QSettings opens it: QSettings would wait for ever on a FIFO and read a huge file
// whole. What is unfit is moved aside, so that the user's file is kept and a fresh one takes its place.
// False when it is still in the way.
bool setAsideUnfitFile(const QString &path)
{
    const OutsideFile::Result file = OutsideFile::check(path, maxSettingsBytes, false);
    if (file.outcome == OutsideFile::Outcome::missing || file.outcome == OutsideFile::Outcome::fit)
        return true;
    const OutsideFile::Kept kept = OutsideFile::setAside(path);
    if (kept.error.isEmpty() && kept.keptAs.isEmpty())
        return true; // gone meanwhile
    if (kept.error.isEmpty()) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("The settings file %1 could not be read (%2); it was moved to %3. Kestrival starts with "
                              "the default settings.")
                   .arg(path, file.reason, kept.keptAs);
        return true;
    }
    qCWarning(lcSettings).noquote()
        << QStringLiteral("The settings file %1 could not be read (%2) nor moved to %3 (%4). Kestrival starts with "
                          "the default settings and does not save them.")
               .arg(path, file.reason, OutsideFile::backupPath(path), kept.error);
    return false;
}

// Without a file behind it, QSettings keeps the values in memory only.
std::unique_ptr<QSettings> settingsInMemory()
{
    return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
}

std::unique_ptr<QSettings> settingsAt(const QString &path)
{
    if (!setAsideUnfitFile(path))
        return settingsInMemory();
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

std::unique_ptr<QSettings> userSettings()
{
    // The file QSettings keeps a user's settings of this organisation and application in, named
    // outright: opened by organisation and application, QSettings also reads the organisation's
    // shared files ($XDG_CONFIG_HOME/Kestrival.conf, /etc/xdg/...) at once, unchecked, whatever
    // setFallbacksEnabled() says later, and a FIFO there would hold up the start for good. On this
    // platform both ways read and write the same INI text.
    return settingsAt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                      + QStringLiteral("/Kestrival/Kestrival.conf"));
}

} // namespace

Preferences::Preferences(QObject *parent)
    : QObject(parent)
    , m_settings(userSettings())
{
}

Preferences::Preferences(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(settingsAt(filePath))
{
}

Preferences::~Preferences() = default;

bool Preferences::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QVariant Preferences::value(const QString &key) const
{
    return m_settings->value(key);
}

std::optional<QString> Preferences::text(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void Preferences::setValue(const QString &key, const QVariant &value)
{
    const QVariant old = m_settings->value(key);
    if (old.isValid() && old == value && old.typeId() == value.typeId())
        return;
    m_settings->setValue(key, value);
    emitFor(key);
}

void Preferences::remove(const QString &key)
{
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    emitFor(key);
}

void Preferences::sync()
{
    m_settings->sync();
}

void Preferences::setSdkPath(const std::optional<QString> &path)
{
    if (path)
        setValue(sdkPathKey, *path);
    else
        remove(sdkPathKey);
}

std::optional<QByteArray> Preferences::sdkBookmark() const
{
    const QVariant v = m_settings->value(sdkBookmarkKey);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

void Preferences::setSdkBookmark(const QByteArray &bookmark)
{
    setValue(sdkBookmarkKey, bookmark);
}

QString Preferences::appearanceMode() const
{
    return text(appearanceModeKey).value_or(QStringLiteral("system"));
}

QString Preferences::logWindowTab() const
{
    return text(logWindowTabKey).value_or(QStringLiteral("appLog"));
}

std::optional<QRect> Preferences::hudFrame() const
{
    const QVariant v = m_settings->value(hudFrameKey);
    if (v.typeId() != QMetaType::QRect || v.toRect().isEmpty())
        return std::nullopt;
    return v.toRect();
}

void Preferences::emitFor(const QString &key)
{
    if (key == sdkPathKey)
        Q_EMIT sdkPathChanged();
    else if (key == sdkBookmarkKey)
        Q_EMIT sdkBookmarkChanged();
    else if (key == appearanceModeKey)
        Q_EMIT appearanceModeChanged();
    else if (key == logWindowTabKey)
        Q_EMIT logWindowTabChanged();
    Q_EMIT valueChanged(key);
}

} // namespace kestrival
