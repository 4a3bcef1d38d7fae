#pragma once

#include <QLoggingCategory>

/// @file
/// Kestrival's logging categories, one per area, each defined once (logging.cpp). They live in the
/// lowest layer because areas span layers: the hot-key backend here and the engine's hot-key
/// manager log as one area. The Logs window's console shows the names as they stand.

namespace kestrival {

Q_DECLARE_LOGGING_CATEGORY(lcDevices)   ///< "kestrival.devices"
Q_DECLARE_LOGGING_CATEGORY(lcHotkeys)   ///< "kestrival.hotkeys"
Q_DECLARE_LOGGING_CATEGORY(lcProcess)   ///< "kestrival.process"
Q_DECLARE_LOGGING_CATEGORY(lcTerminal)  ///< "kestrival.process.terminal"
Q_DECLARE_LOGGING_CATEGORY(lcProjects)  ///< "kestrival.projects"
Q_DECLARE_LOGGING_CATEGORY(lcQuitGuard) ///< "kestrival.quit"
Q_DECLARE_LOGGING_CATEGORY(lcScheduler) ///< "kestrival.scheduler"
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  ///< "kestrival.settings"
Q_DECLARE_LOGGING_CATEGORY(lcSignals)   ///< "kestrival.signals"
Q_DECLARE_LOGGING_CATEGORY(lcWatch)     ///< "kestrival.watch"

} // namespace kestrival
