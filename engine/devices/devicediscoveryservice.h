#pragma once

#include "engine/state/deviceinfo.h"

#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrival {

/// @brief Readers of the three device listings (`flutter devices --machine`, `xcrun simctl list devices
/// available --json`, `flutter emulators`), the device classification and the merge. Pure functions:
/// they run nothing, keep no state besides two compiled patterns, and may run on any thread.
class DeviceDiscoveryService
{
public:
    DeviceDiscoveryService() = delete;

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
};

} // namespace kestrival
