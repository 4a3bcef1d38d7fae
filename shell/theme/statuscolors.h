#pragma once

#include "engine/state/attachstatus.h"

#include <QColor>

namespace kestrival {

/// @brief The colour of a status wherever it shows as a dot (the control panel's status pill, the
/// heads-up panel): the desktop's standard named colours, not palette colours.
QColor statusColor(const AttachStatus &status);

} // namespace kestrival
