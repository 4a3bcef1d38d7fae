#pragma once

#include <QLoggingCategory>

/// @file
/// The logging categories of the engine's areas, each defined once (enginelogging.cpp). The Logs
/// window's console shows the names as they stand. An area the platform logs in too (the hot keys)
/// keeps its category in the platform (platform/logging.h).

namespace kestrival {

Q_DECLARE_LOGGING_CATEGORY(lcDevices)   ///< "kestrival.devices"
Q_DECLARE_LOGGING_CATEGORY(lcProcess)   ///< "kestrival.process"
Q_DECLARE_LOGGING_CATEGORY(lcTerminal)  ///< "kestrival.process.terminal"
Q_DECLARE_LOGGING_CATEGORY(lcProjects)  ///< "kestrival.projects"
Q_DECLARE_LOGGING_CATEGORY(lcScheduler) ///< "kestrival.scheduler"
Q_DECLARE_LOGGING_CATEGORY(lcWatch)     ///< "kestrival.watch"

} // namespace kestrival
