#pragma once

#include "engine/core/enginepaths.h"
#include "engine/state/attachstatus.h"

#include <QString>

#include <optional>

namespace kestrival {

class AppState;

// What the session's three parts (the session, the device refresh, the boots) share: the words
// they show and the launch progress they move. Main thread only.

/// The status of every step that needs the Flutter tool and finds none.
QString sdkNotFoundText();

/// The session has reached the app; a reload or restart does not end that.
bool isLive(const AttachStatus &status);

/// Why a device id (or boot id) cannot go to the tools: as a word of its own, one that starts
/// with "-" would be read as an option. None for a usable id.
std::optional<QString> invalidDeviceID(const QString &id);

/// The folder of the project selected now, if any.
std::optional<QString> selectedProjectFolder(const AppState &state);
/// The `flutter` executable for the project selected now and the configured SDK, if any.
std::optional<QString> selectedFlutterExecutable(const AppState &state, const EnginePaths &paths);

/// Raises the launch progress to at least `value` and always shows `label`.
void raiseLaunchProgress(AppState &state, const QString &label, double value);
void clearLaunchProgress(AppState &state);

} // namespace kestrival
