#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqml.h>

#include <optional>

namespace kestrival {

/// The boot phases as the views name them.
namespace BootPhaseValues {
Q_NAMESPACE
QML_NAMED_ELEMENT(BootPhase)
enum Value { LocatingSDK, ScanningDevices, Ready };
Q_ENUM_NS(Value)
} // namespace BootPhaseValues

/// @brief Where the start-up stands; only moves forward.
enum class BootPhase { locatingSDK, scanningDevices, ready };

/// @brief One step line of the splash.
struct SplashStep
{
    enum class Mark { done, running, pending };
    Mark mark;
    QString label;
    /// The label in the active colour rather than the dim one.
    bool active;
    QString detail;
    bool cursor;

    friend bool operator==(const SplashStep &, const SplashStep &) = default;
    QVariantMap toVariant() const;
};

/// @brief What the splash shows for its inputs.
struct SplashContent
{
    SplashStep sdk;
    SplashStep devices;
    SplashStep workspace;
    QString accessibilityLabel;

    /// `devicesFound` is none while the first scan is still running: a scan that outlasts the
    /// start-up's cap has no count yet, and the splash states none.
    static SplashContent compute(BootPhase phase, const std::optional<QString> &sdkPath, std::optional<qint64> devicesFound);
    /// The SDK line's detail: the path with "/bin/flutter" unless it already ends so.
    static QString flutterPathDetail(const QString &sdkPath);
};

/// "v" and the application's short version text; "v1.0" when there is none or it is not a text.
QString appVersionString(const QVariant &shortVersion);

/// @brief The splash's rules for its view: inputs bound by the main window, the three lines out.
class SplashModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int phase READ phase WRITE setPhase NOTIFY inputsChanged)
    Q_PROPERTY(bool hasSdkPath READ hasSdkPath WRITE setHasSdkPath NOTIFY inputsChanged)
    Q_PROPERTY(QString sdkPath READ sdkPath WRITE setSdkPath NOTIFY inputsChanged)
    Q_PROPERTY(qint64 deviceCount READ deviceCount WRITE setDeviceCount NOTIFY inputsChanged)
    /// The first device scan has not finished yet, so `deviceCount` is not its result.
    Q_PROPERTY(bool deviceScanRunning READ deviceScanRunning WRITE setDeviceScanRunning NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap sdkLine READ sdkLine NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap devicesLine READ devicesLine NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap workspaceLine READ workspaceLine NOTIFY inputsChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    explicit SplashModel(QObject *parent = nullptr);

    int phase() const { return int(m_phase); }
    void setPhase(int phase);
    bool hasSdkPath() const { return m_hasSdkPath; }
    void setHasSdkPath(bool has);
    QString sdkPath() const { return m_sdkPath; }
    void setSdkPath(const QString &path);
    qint64 deviceCount() const { return m_deviceCount; }
    void setDeviceCount(qint64 count);
    bool deviceScanRunning() const { return m_deviceScanRunning; }
    void setDeviceScanRunning(bool running);

    SplashContent content() const;
    QVariantMap sdkLine() const { return content().sdk.toVariant(); }
    QVariantMap devicesLine() const { return content().devices.toVariant(); }
    QVariantMap workspaceLine() const { return content().workspace.toVariant(); }
    QString accessibilityLabel() const { return content().accessibilityLabel; }
    QString versionText() const;

Q_SIGNALS:
    void inputsChanged();

private:
    BootPhase m_phase = BootPhase::locatingSDK;
    bool m_hasSdkPath = false;
    QString m_sdkPath;
    qint64 m_deviceCount = 0;
    bool m_deviceScanRunning = false;
};

} // namespace kestrival
