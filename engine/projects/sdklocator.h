#pragma once

#include "engine/core/enginepaths.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrival {

/// @brief The `flutter` executable to run: the project's pinned SDK (".fvm/flutter_sdk", resolved),
/// else the configured SDK path (a folder, or the executable itself), else the first well-known root
/// that holds one. Reads the file system afresh on every call; safe from any thread.
[[nodiscard]] std::optional<QString> resolveFlutterExecutable(const std::optional<QString> &projectPath,
                                                const std::optional<QString> &sdkPath,
                                                const EnginePaths &paths);

/// @brief The five well-known SDK roots, most preferred first.
QStringList candidateSDKRoots(const EnginePaths &paths);

/// @brief Those of candidateSDKRoots() whose "bin/flutter" exists, in the same order.
QStringList detectSDKCandidates(const EnginePaths &paths);

} // namespace kestrival
