/*
 * Defines each platform logging category once, under the name the console shows.
 */
#include "platform/logging.h"

namespace kestrival {

Q_LOGGING_CATEGORY(lcChooser, "kestrival.chooser")
Q_LOGGING_CATEGORY(lcHotkeys, "kestrival.hotkeys")
Q_LOGGING_CATEGORY(lcSettings, "kestrival.settings")
Q_LOGGING_CATEGORY(lcSignals, "kestrival.signals")

} // namespace kestrival
