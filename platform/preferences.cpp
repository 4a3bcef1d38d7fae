#include "platform/preferences.h"

namespace kestrival {

Preferences::Preferences(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrival"),
                                             QStringLiteral("Kestrival")))
{
}

Preferences::Preferences(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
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
