#include "shell/app/kestrivalapp.h"

namespace kestrival {

KestrivalApp::KestrivalApp(Preferences &preferences, Scheduler &scheduler, EnginePaths paths, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_scheduler(scheduler)
    , m_paths(std::move(paths))
{
    // An empty stored text is a known path too.
    if (const auto path = m_preferences.sdkPath())
        m_state.setSdkPath(*path);
}

KestrivalApp::~KestrivalApp() = default;

void KestrivalApp::openLogWindow()
{
    Q_EMIT logWindowRequested();
}

} // namespace kestrival
