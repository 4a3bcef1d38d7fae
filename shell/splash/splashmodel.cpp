/*
 * Turns the start-up inputs into the splash's three step lines and its spoken label.
 * SplashContent::compute is a pure function of phase, SDK path, device count and scan failure.
 * SplashModel holds those inputs as QML-writable properties and recomputes the whole content on
 * each read of a line. Every setter goes through assign, which emits the input's own signal and
 * then contentChanged, so bindings on any line refresh when any input changes.
 */
#include "shell/splash/splashmodel.h"

#include <QCoreApplication>

namespace kestrival {

namespace {
const QString flutterSuffix = QStringLiteral("/bin/flutter");
} // namespace

QString SplashContent::flutterPathDetail(const QString &sdkPath)
{
    // Keeps the suffix from doubling: "/opt/flutter" becomes "/opt/flutter/bin/flutter", while
    // "/opt/flutter/bin/flutter" is kept.
    return sdkPath.endsWith(flutterSuffix) ? sdkPath : sdkPath + flutterSuffix;
}

SplashContent SplashContent::compute(BootPhase phase, const std::optional<QString> &sdkPath,
                                     std::optional<qint64> devicesFound, bool scanFailed)
{
    using Mark = SplashStep::Mark;
    SplashContent c;
    // A known path wins over the phase. Without one, the line runs only during LocatingSDK and is
    // pending after it.
    if (sdkPath)
        c.sdk = {Mark::Done, QStringLiteral("SDK found"), false, flutterPathDetail(*sdkPath), false};
    else if (phase != BootPhase::LocatingSDK)
        c.sdk = {Mark::Pending, QStringLiteral("SDK not configured"), false, {}, false};
    else
        c.sdk = {Mark::Running, QStringLiteral("Locating Flutter SDK\u2026"), false, {}, false};

    // The cases run from most to least specific, so their order matters: a failed finished scan
    // must be tested before the plain count. Ready with a path but no count keeps the line
    // running, with a note that the scan goes on in the background.
    if (phase == BootPhase::Ready && sdkPath && devicesFound && scanFailed)
        c.devices = {Mark::Pending, QStringLiteral("Device scan failed"), true, QStringLiteral("see the App Log"), false};
    else if (phase == BootPhase::Ready && sdkPath && devicesFound)
        c.devices = {Mark::Done, QStringLiteral("Devices ready"), false, QString::number(*devicesFound) + QStringLiteral(" found"), false};
    else if (phase == BootPhase::Ready && sdkPath)
        c.devices = {Mark::Running, QStringLiteral("Scanning devices\u2026"), true, QStringLiteral("continues in the background"), false};
    else if (phase == BootPhase::ScanningDevices)
        c.devices = {Mark::Running, QStringLiteral("Scanning devices\u2026"), true, {}, false};
    else
        c.devices = {Mark::Pending, QStringLiteral("Scanning devices\u2026"), false, {}, false};

    // The cursor stays on the workspace line until Ready.
    if (phase == BootPhase::Ready)
        c.workspace = {Mark::Done, QStringLiteral("Workspace ready"), true, {}, false};
    else
        c.workspace = {Mark::Pending, QStringLiteral("Preparing workspace"), false, {}, true};

    // Each of the three phases has a case, so the label is always set.
    switch (phase) {
    case BootPhase::LocatingSDK: c.accessibilityLabel = QStringLiteral("Starting Kestrival. Locating Flutter SDK."); break;
    case BootPhase::ScanningDevices: c.accessibilityLabel = QStringLiteral("Starting Kestrival. Scanning devices."); break;
    case BootPhase::Ready: c.accessibilityLabel = QStringLiteral("Kestrival is ready."); break;
    }
    return c;
}

QString appVersionString(const QVariant &shortVersion)
{
    // Only a QString variant counts. An invalid variant or any other type, such as a number, falls
    // back to "v1.0".
    if (shortVersion.typeId() != QMetaType::QString)
        return QStringLiteral("v1.0");
    return QStringLiteral("v") + shortVersion.toString();
}

SplashModel::SplashModel(QObject *parent)
    : QObject(parent)
{
}

namespace {
/// Stores `value` and announces the property and the content it feeds; nothing when unchanged.
template<typename T>
void assign(SplashModel *model, T &field, const T &value, void (SplashModel::*changed)())
{
    // Writes from QML bindings that carry the same value return here without emitting. Any change
    // emits contentChanged as well, since any input can alter every line.
    if (field == value)
        return;
    field = value;
    Q_EMIT(model->*changed)();
    Q_EMIT model->contentChanged();
}
} // namespace

void SplashModel::setPhase(BootPhase phase) { assign(this, m_phase, phase, &SplashModel::phaseChanged); }
void SplashModel::setHasSdkPath(bool has) { assign(this, m_hasSdkPath, has, &SplashModel::hasSdkPathChanged); }
void SplashModel::setSdkPath(const QString &path) { assign(this, m_sdkPath, path, &SplashModel::sdkPathChanged); }
void SplashModel::setDeviceCount(int count) { assign(this, m_deviceCount, count, &SplashModel::deviceCountChanged); }
void SplashModel::setDeviceScanRunning(bool running)
{
    assign(this, m_deviceScanRunning, running, &SplashModel::deviceScanRunningChanged);
}
void SplashModel::setDeviceScanFailed(bool failed)
{
    assign(this, m_deviceScanFailed, failed, &SplashModel::deviceScanFailedChanged);
}

SplashContent SplashModel::content() const
{
    // While the scan runs, the count is withheld, so compute sees no count rather than a stale 0.
    // hasSdkPath alone decides whether sdkPath counts, so an empty path with hasSdkPath true still
    // reads "SDK found".
    return SplashContent::compute(m_phase, m_hasSdkPath ? std::optional<QString>(m_sdkPath) : std::nullopt,
                                  m_deviceScanRunning ? std::nullopt : std::optional<qint64>(m_deviceCount),
                                  m_deviceScanFailed);
}

QString SplashModel::versionText() const
{
    // The application's version stands in for the bundle's short version string.
    const QString version = QCoreApplication::applicationVersion();
    // An empty version becomes an invalid variant, which appVersionString turns into "v1.0".
    return appVersionString(version.isEmpty() ? QVariant() : QVariant(version));
}

} // namespace kestrival
