#pragma once

#include <QLoggingCategory>

/// @file
/// The logging categories of the platform's areas, each defined once (logging.cpp). An area that
/// spans layers keeps its category here, in the lowest one: the hot-key backend here and the
/// engine's hot-key manager log as one area. The engine's own areas are in
/// engine/core/enginelogging.h, the quit guard's in the shell. The Logs window's console shows the
/// names as they stand.

namespace kestrival {

Q_DECLARE_LOGGING_CATEGORY(lcChooser)  ///< "kestrival.chooser"
Q_DECLARE_LOGGING_CATEGORY(lcHotkeys)  ///< "kestrival.hotkeys"
Q_DECLARE_LOGGING_CATEGORY(lcSettings) ///< "kestrival.settings"
Q_DECLARE_LOGGING_CATEGORY(lcSignals)  ///< "kestrival.signals"

} // namespace kestrival
