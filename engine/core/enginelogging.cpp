/*
 * Defines each category declared in the header once; these strings are the names that Qt filter
 * rules, such as kestrival.*=false, match.
 */
#include "engine/core/enginelogging.h"

namespace kestrival {

Q_LOGGING_CATEGORY(lcDevices, "kestrival.devices")
Q_LOGGING_CATEGORY(lcProcess, "kestrival.process")
Q_LOGGING_CATEGORY(lcTerminal, "kestrival.process.terminal")
Q_LOGGING_CATEGORY(lcProjects, "kestrival.projects")
Q_LOGGING_CATEGORY(lcScheduler, "kestrival.scheduler")
Q_LOGGING_CATEGORY(lcWatch, "kestrival.watch")

} // namespace kestrival
