/*
 * Tracks the dark colour scheme and reduced motion from environment overrides or the freedesktop
 * settings portal. The constructor fixes whatever the environment gives. For each key left unfixed
 * it subscribes to SettingChanged and sends an asynchronous Read. Read replies and change signals
 * both go through onSettingChanged, which skips fixed values and updates through the setters, so
 * signals fire only on real changes.
 */
#include "platform/gui/systemappearance.h"

#include "platform/gui/sessionbus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace kestrival {

namespace {
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// Replies nest the value in one or two variants depending on the portal version.
QVariant unwrap(QVariant v)
{
    // Strips every QDBusVariant layer, so variant(variant(1)) and variant(1) both give 1.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}
} // namespace

SystemAppearance::SystemAppearance(QObject *parent)
    : QObject(parent)
{
    if (const auto scheme = qgetenv("KESTRIVAL_COLOR_SCHEME"); !scheme.isEmpty()) {
        // Any non-empty value other than "dark", after trimming and lower-casing, fixes the scheme
        // to light, e.g. " Dark " is dark and "blue" is light.
        m_isDark = scheme.trimmed().toLower() == "dark";
        m_schemeFixed = true;
    }
    // An unparsable value, e.g. "maybe", leaves motion unfixed and up to the portal.
    if (const auto flag = parseFlag(qgetenv("KESTRIVAL_REDUCE_MOTION"))) {
        m_reduceMotion = *flag;
        m_motionFixed = true;
    }
    // When both are fixed, no bus is touched at all.
    if (m_schemeFixed && m_motionFixed)
        return;
    QDBusConnection bus = sessionBusIfAny();
    if (!bus.isConnected())
        return;
    // One subscription serves both keys; onSettingChanged filters by namespace and key.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QVariant)));
    if (!m_schemeFixed)
        readPortal(appearanceNamespace, colorSchemeKey);
    if (!m_motionFixed)
        readPortal(interfaceNamespace, animationsKey);
}

SystemAppearance::SystemAppearance(bool isDark, bool reduceMotion, QObject *parent)
    : QObject(parent)
    , m_isDark(isDark)
    , m_reduceMotion(reduceMotion)
    , m_schemeFixed(true)
    , m_motionFixed(true)
{
}

void SystemAppearance::setIsDark(bool dark)
{
    // Unchanged values emit nothing, so repeated portal answers do not churn the bindings.
    if (m_isDark == dark)
        return;
    m_isDark = dark;
    Q_EMIT isDarkChanged();
}

void SystemAppearance::setReduceMotion(bool reduce)
{
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    Q_EMIT reduceMotionChanged();
}

bool SystemAppearance::isDarkScheme(const QVariant &portalValue)
{
    bool ok = false;
    // A value that does not convert to an unsigned number reads as light.
    const uint value = unwrap(portalValue).toUInt(&ok);
    return ok && value == 1;
}

std::optional<bool> SystemAppearance::parseFlag(const QByteArray &text)
{
    const QByteArray t = text.trimmed().toLower();
    // Matching is case-insensitive after trimming: " On " is true, while "2" or an empty text
    // gives none.
    if (t == "1" || t == "true" || t == "yes" || t == "on")
        return true;
    if (t == "0" || t == "false" || t == "no" || t == "off")
        return false;
    return std::nullopt;
}

void SystemAppearance::onSettingChanged(const QString &nameSpace, const QString &key, const QVariant &value)
{
    if (nameSpace == appearanceNamespace && key == colorSchemeKey && !m_schemeFixed)
        setIsDark(isDarkScheme(value));
    else if (nameSpace == interfaceNamespace && key == animationsKey && !m_motionFixed)
        setReduceMotion(!unwrap(value).toBool());
}

void SystemAppearance::readPortal(const QString &nameSpace, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << nameSpace << key;
    // The reply is awaited without blocking, with a 2000 ms timeout; an error or a timeout leaves
    // the current value.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    // The namespace and key are captured by value, so the reply goes through onSettingChanged just
    // like a change signal.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key] {
        watcher->deleteLater();
        QDBusPendingReply<QVariant> reply = *watcher;
        if (reply.isError())
            return;
        onSettingChanged(nameSpace, key, reply.value());
    });
}

} // namespace kestrival
