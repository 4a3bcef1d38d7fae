#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace kestrival {

enum class DeviceKind { iosSimulator, androidEmulator, realDevice, other };

inline size_t qHash(DeviceKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

/// @brief One device that the Flutter tool or the simulator tools report. Identity in lists is `id`.
struct DeviceInfo
{
    QString id;
    QString name;
    DeviceKind kind = DeviceKind::other;
    bool isBooted = false;
    /// Simulator UDID or emulator id used to start a device that is not running.
    std::optional<QString> bootCommandID;
    bool isAvailable = false;

    friend bool operator==(const DeviceInfo &, const DeviceInfo &) = default;
};

inline size_t qHash(const DeviceInfo &d, size_t seed = 0) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, d.id);
    seed = combine(seed, d.name);
    seed = combine(seed, d.kind);
    seed = combine(seed, d.isBooted);
    seed = combine(seed, d.bootCommandID.has_value());
    if (d.bootCommandID)
        seed = combine(seed, *d.bootCommandID);
    seed = combine(seed, d.isAvailable);
    return seed;
}

} // namespace kestrival
