#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqml.h>

#include <optional>

namespace kestrival {

namespace BootPhases {
Q_NAMESPACE
QML_NAMED_ELEMENT(BootPhase)
/// @brief Where the start-up stands; only moves forward.
enum class BootPhase { LocatingSDK, ScanningDevices, Ready };
Q_ENUM_NS(BootPhase)
} // namespace BootPhases
using BootPhase = BootPhases::BootPhase;

namespace SplashMarks {
Q_NAMESPACE
QML_NAMED_ELEMENT(SplashMark)
/// @brief The mark in front of a step line.
enum class SplashMark { Done, Running, Pending };
Q_ENUM_NS(SplashMark)
} // namespace SplashMarks
using SplashMark = SplashMarks::SplashMark;

/// @brief One step line of the splash.
struct SplashStep
{
    Q_GADGET
    QML_VALUE_TYPE(splashStep)
    // Read as a number: compiled QML bindings of Qt 6.4 fail on an enum read from a value type.
    // QML compares it with `SplashMark` values, whose names are checked when the QML is compiled.
    Q_PROPERTY(int mark READ markValue)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool active MEMBER active)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(bool cursor MEMBER cursor)

public:
    using Mark = SplashMark;
    Mark mark = Mark::Pending;
    QString label;
    /// The label in the active colour rather than the dim one.
    bool active = false;
    QString detail;
    bool cursor = false;

    int markValue() const { return int(mark); }
    friend bool operator==(const SplashStep &, const SplashStep &) = default;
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
    /// `scanFailed`: the finished scan had a listing that failed, so its count says nothing.
    static SplashContent compute(BootPhase phase, const std::optional<QString> &sdkPath, std::optional<qint64> devicesFound,
                                 bool scanFailed = false);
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
    Q_PROPERTY(kestrival::BootPhases::BootPhase phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(bool hasSdkPath READ hasSdkPath WRITE setHasSdkPath NOTIFY hasSdkPathChanged)
    Q_PROPERTY(QString sdkPath READ sdkPath WRITE setSdkPath NOTIFY sdkPathChanged)
    Q_PROPERTY(int deviceCount READ deviceCount WRITE setDeviceCount NOTIFY deviceCountChanged)
    /// The first device scan has not finished yet, so `deviceCount` is not its result.
    Q_PROPERTY(bool deviceScanRunning READ deviceScanRunning WRITE setDeviceScanRunning NOTIFY deviceScanRunningChanged)
    Q_PROPERTY(bool deviceScanFailed READ deviceScanFailed WRITE setDeviceScanFailed NOTIFY deviceScanFailedChanged)
    // The lines and the label are derived from all the inputs at once.
    Q_PROPERTY(kestrival::SplashStep sdkLine READ sdkLine NOTIFY contentChanged)
    Q_PROPERTY(kestrival::SplashStep devicesLine READ devicesLine NOTIFY contentChanged)
    Q_PROPERTY(kestrival::SplashStep workspaceLine READ workspaceLine NOTIFY contentChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY contentChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    explicit SplashModel(QObject *parent = nullptr);

    BootPhase phase() const { return m_phase; }
    void setPhase(BootPhase phase);
    bool hasSdkPath() const { return m_hasSdkPath; }
    void setHasSdkPath(bool has);
    QString sdkPath() const { return m_sdkPath; }
    void setSdkPath(const QString &path);
    int deviceCount() const { return m_deviceCount; }
    void setDeviceCount(int count);
    bool deviceScanRunning() const { return m_deviceScanRunning; }
    void setDeviceScanRunning(bool running);
    bool deviceScanFailed() const { return m_deviceScanFailed; }
    void setDeviceScanFailed(bool failed);

    SplashContent content() const;
    SplashStep sdkLine() const { return content().sdk; }
    SplashStep devicesLine() const { return content().devices; }
    SplashStep workspaceLine() const { return content().workspace; }
    QString accessibilityLabel() const { return content().accessibilityLabel; }
    QString versionText() const;

Q_SIGNALS:
    void phaseChanged();
    void hasSdkPathChanged();
    void sdkPathChanged();
    void deviceCountChanged();
    void deviceScanRunningChanged();
    void deviceScanFailedChanged();
    void contentChanged();

private:
    BootPhase m_phase = BootPhase::LocatingSDK;
    bool m_hasSdkPath = false;
    QString m_sdkPath;
    int m_deviceCount = 0;
    bool m_deviceScanRunning = false;
    bool m_deviceScanFailed = false;
};

} // namespace kestrival
