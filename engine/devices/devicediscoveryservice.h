#pragma once

#include "engine/process/processinterfaces.h"
#include "engine/state/deviceinfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace kestrival {

/// @brief The device list: runs the three listings (`flutter devices --machine`, `xcrun simctl list
/// devices available --json`, `flutter emulators`) at once through a CommandRunner and merges what
/// they show. Its readers of each listing, the device classification and the merge are pure static
/// functions that run nothing and may run on any thread.
class DeviceDiscoveryService
{
public:
    /// The tool's first run (unpacking its cache, the start-up lock) can be slow; a listing or boot
    /// command still silent after this has hung.
    static constexpr std::chrono::seconds commandTimeLimit{60};

    /// What one discovery found.
    struct Discovery
    {
        /// The merged list: the tool's devices, then the simulators and emulators it does not list.
        QList<DeviceInfo> devices;
        /// One App Log line per listing that could not start, failed or ran past its time limit, and
        /// for a tool listing that printed no list; a missing `xcrun` says nothing (there is none on
        /// Linux).
        QStringList failures;
    };

    /// Lists through `runner`; `xcrun` is the simulator tool's path.
    DeviceDiscoveryService(std::shared_ptr<CommandRunner> runner, QString xcrun);

    /// Runs the three listings with `flutter`, the tool's listings in `projectFolder` (where a
    /// pinned SDK may live). The service may be released while this runs.
    [[nodiscard]] QCoro::Task<Discovery> discover(QString flutter, std::optional<QString> projectFolder) const;

    /// The App Log's line for a listing that could not start, failed or ran out of time; none when
    /// it answered, or when it could not start and `silentWhenMissing`.
    static std::optional<QString> commandFailure(const CommandSpec &command, const CaptureResult &result,
                                                 bool silentWhenMissing);

    /// The App Log's line for a device listing that ended without printing its list.
    static QString missingListing(const CommandSpec &command, const CaptureResult &result);
    /// The JSON array of `flutter devices --machine`, read from its first "[" (text around it is
    /// the tool's notices); none when the output holds no such array.
    static std::optional<QJsonArray> flutterDeviceArray(const QString &text);

    /// A simulator UDID (8-4-4-4-12 hexadecimal digits). Matching must cover the whole text:
    /// the pattern is anchored at the very end, so a trailing line break does not pass.
    static const QRegularExpression &uuidPattern();

    static QList<DeviceInfo> parseFlutterDevices(const QString &text);
    static std::optional<DeviceInfo> parseDevice(const QJsonObject &object);
    static DeviceKind classifyDeviceKind(const std::optional<QString> &platform, std::optional<bool> emulator,
                                         const QString &id, const QString &name);
    static QList<DeviceInfo> parseSimulators(const QString &text);
    static QList<DeviceInfo> parseEmulators(const QString &text);

    /// The keys under which a device is known: its id, then its boot id when it has one.
    static QStringList identityKeys(const DeviceInfo &device);
    /// Both lists in order, dropping every device that shares a key with an earlier one.
    static QList<DeviceInfo> mergeDevices(const QList<DeviceInfo> &first, const QList<DeviceInfo> &second);
    /// `devices` followed by each of `emulators` that the list does not hold yet: one is held when a
    /// device has its id as id or boot id, or is a running Android emulator of the same name, case
    /// aside (a running emulator is listed under its serial, not under the id that launches it).
    static QList<DeviceInfo> addEmulators(QList<DeviceInfo> devices, const QList<DeviceInfo> &emulators);

private:
    std::shared_ptr<CommandRunner> m_runner;
    QString m_xcrun;
};

} // namespace kestrival
