#pragma once

#include "engine/state/attachstatus.h"
#include "engine/state/deviceinfo.h"
#include "engine/state/projectinfo.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace kestrival {

/// @brief The control panel's derived values: pure functions of the state, shared by its sections.
namespace panel {

/// A session is under way: attaching, connected, reloading or restarting.
bool isSessionActive(const AttachStatus &status);
/// The first device, in list order, whose id is `selectedID`; none without a selection or a match.
std::optional<DeviceInfo> selectedDevice(const QList<DeviceInfo> &devices, const std::optional<QString> &selectedID);

/// The launch progress as a whole percentage, halves rounded away from zero (0.125 gives 13).
int launchPercent(double progress);

/// The state word of a device row; `attached` when a session runs on this selected, booted device.
QString deviceStateText(const DeviceInfo &device, bool attached);
/// The symbol that stands for a kind of device.
QString kindSymbol(DeviceKind kind);

/// The folder's name: the last component of its path, trailing slashes ignored; the whole path
/// when that is empty ("/"). "No project selected" without a project.
QString projectTitle(const std::optional<ProjectInfo> &project);
/// "flavor: <flavor> · <target>", the parts that are set; the folder's path when neither is.
QString projectSubtitle(const std::optional<ProjectInfo> &project);

} // namespace panel
} // namespace kestrival
