#pragma once

#include "shell/app/kestrivalapp.h"

namespace kestrival {

class FlutterProcessManager;
class Scheduler;

/// @brief The control panel's watcher and hot keys over the engine's FileWatcher and
/// HotkeyManager, and the session actions and device refresh of a process manager (none while
/// the application has none).
KestrivalApp::Engine engineWiring(Scheduler &scheduler, FlutterProcessManager *manager);

} // namespace kestrival
