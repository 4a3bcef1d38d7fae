/*
 * Helpers that the session steps share over AppState. They provide fixed texts, a live-status
 * test, a device-id check, the lookup of the selected project and its Flutter executable, and a
 * launch progress that only moves up until it is cleared.
 */
#include "engine/session/sessionsteps.h"

#include "engine/projects/sdklocator.h"
#include "engine/state/appstate.h"

#include <algorithm>

namespace kestrival {

QString sdkNotFoundText()
{
    return QStringLiteral("Flutter SDK not found");
}

bool isLive(const AttachStatus &status)
{
    return status == AttachStatus::connected() || status == AttachStatus::reloading()
        || status == AttachStatus::restarting();
}

std::optional<QString> invalidDeviceID(const QString &id)
{
    // An empty id fails, and so does one that starts with "-". For example, "-d" gets the message
    // and "abc" passes.
    if (!id.isEmpty() && !id.startsWith(QLatin1Char('-')))
        return std::nullopt;
    return QStringLiteral("Device id \"%1\" is not valid").arg(id);
}

std::optional<QString> selectedProjectFolder(const AppState &state)
{
    const std::optional<ProjectInfo> project = state.selectedProject();
    if (!project)
        return std::nullopt;
    return project->path;
}

std::optional<QString> selectedFlutterExecutable(const AppState &state, const EnginePaths &paths)
{
    return resolveFlutterExecutable(selectedProjectFolder(state), state.sdkPath(), paths);
}

void raiseLaunchProgress(AppState &state, const QString &label, double value)
{
    // With no progress set yet, the maximum starts from 0.0. So 0.4 followed by 0.2 leaves 0.4,
    // while the label still changes to the newer one.
    state.setLaunchProgress(std::max(state.launchProgress().value_or(0.0), value));
    state.setLaunchProgressLabel(label);
}

void clearLaunchProgress(AppState &state)
{
    state.setLaunchProgress(std::nullopt);
    state.setLaunchProgressLabel(QString());
}

} // namespace kestrival
