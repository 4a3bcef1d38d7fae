#include "shell/splash/splashmodel.h"

#include <QCoreApplication>

namespace kestrival {

namespace {
const QString flutterSuffix = QStringLiteral("/bin/flutter");

QString markName(SplashStep::Mark mark)
{
    switch (mark) {
    case SplashStep::Mark::done: return QStringLiteral("done");
    case SplashStep::Mark::running: return QStringLiteral("running");
    case SplashStep::Mark::pending: return QStringLiteral("pending");
    }
    return {};
}
} // namespace

QVariantMap SplashStep::toVariant() const
{
    return {
        {QStringLiteral("mark"), markName(mark)},
        {QStringLiteral("label"), label},
        {QStringLiteral("active"), active},
        {QStringLiteral("detail"), detail},
        {QStringLiteral("cursor"), cursor},
    };
}

QString SplashContent::flutterPathDetail(const QString &sdkPath)
{
    return sdkPath.endsWith(flutterSuffix) ? sdkPath : sdkPath + flutterSuffix;
}

SplashContent SplashContent::compute(BootPhase phase, const std::optional<QString> &sdkPath,
                                     std::optional<qint64> devicesFound)
{
    using Mark = SplashStep::Mark;
    SplashContent c;
    if (sdkPath)
        c.sdk = {Mark::done, QStringLiteral("SDK found"), false, flutterPathDetail(*sdkPath), false};
    else if (phase != BootPhase::locatingSDK)
        c.sdk = {Mark::pending, QStringLiteral("SDK not configured"), false, {}, false};
    else
        c.sdk = {Mark::running, QStringLiteral("Locating Flutter SDK\u2026"), false, {}, false};

    if (phase == BootPhase::ready && sdkPath && devicesFound)
        c.devices = {Mark::done, QStringLiteral("Devices ready"), false, QString::number(*devicesFound) + QStringLiteral(" found"), false};
    else if (phase == BootPhase::ready && sdkPath)
        c.devices = {Mark::running, QStringLiteral("Scanning devices\u2026"), true, QStringLiteral("continues in the background"), false};
    else if (phase == BootPhase::scanningDevices)
        c.devices = {Mark::running, QStringLiteral("Scanning devices\u2026"), true, {}, false};
    else
        c.devices = {Mark::pending, QStringLiteral("Scanning devices\u2026"), false, {}, false};

    if (phase == BootPhase::ready)
        c.workspace = {Mark::done, QStringLiteral("Workspace ready"), true, {}, false};
    else
        c.workspace = {Mark::pending, QStringLiteral("Preparing workspace"), false, {}, true};

    switch (phase) {
    case BootPhase::locatingSDK: c.accessibilityLabel = QStringLiteral("Starting Kestrival. Locating Flutter SDK."); break;
    case BootPhase::scanningDevices: c.accessibilityLabel = QStringLiteral("Starting Kestrival. Scanning devices."); break;
    case BootPhase::ready: c.accessibilityLabel = QStringLiteral("Kestrival is ready."); break;
    }
    return c;
}

QString appVersionString(const QVariant &shortVersion)
{
    if (shortVersion.typeId() != QMetaType::QString)
        return QStringLiteral("v1.0");
    return QStringLiteral("v") + shortVersion.toString();
}

SplashModel::SplashModel(QObject *parent)
    : QObject(parent)
{
}

void SplashModel::setPhase(int phase)
{
    const auto p = BootPhase(std::clamp(phase, 0, 2));
    if (p == m_phase)
        return;
    m_phase = p;
    Q_EMIT inputsChanged();
}

void SplashModel::setHasSdkPath(bool has)
{
    if (has == m_hasSdkPath)
        return;
    m_hasSdkPath = has;
    Q_EMIT inputsChanged();
}

void SplashModel::setSdkPath(const QString &path)
{
    if (path == m_sdkPath)
        return;
    m_sdkPath = path;
    Q_EMIT inputsChanged();
}

void SplashModel::setDeviceCount(qint64 count)
{
    if (count == m_deviceCount)
        return;
    m_deviceCount = count;
    Q_EMIT inputsChanged();
}

void SplashModel::setDeviceScanRunning(bool running)
{
    if (running == m_deviceScanRunning)
        return;
    m_deviceScanRunning = running;
    Q_EMIT inputsChanged();
}

SplashContent SplashModel::content() const
{
    return SplashContent::compute(m_phase, m_hasSdkPath ? std::optional<QString>(m_sdkPath) : std::nullopt,
                                  m_deviceScanRunning ? std::nullopt : std::optional<qint64>(m_deviceCount));
}

QString SplashModel::versionText() const
{
    // The application's version stands in for the bundle's short version string.
    const QString version = QCoreApplication::applicationVersion();
    return appVersionString(version.isEmpty() ? QVariant() : QVariant(version));
}

} // namespace kestrival
