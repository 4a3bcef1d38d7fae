#include "shell/app/kestrivalapp.h"

#include "engine/projects/sdklocator.h"
#include "shell/logs/logwindowview.h"
#include "shell/onboarding/onboardingwizard.h"

#include <QQmlEngine>

namespace kestrival {

KestrivalApp::KestrivalApp(Preferences &preferences, Scheduler &scheduler, EnginePaths paths, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_scheduler(scheduler)
    , m_paths(std::move(paths))
    , m_systemServices(std::make_unique<SystemPlatformServices>(m_paths.home))
    , m_services(m_systemServices->services())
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


LogWindowView *KestrivalApp::logWindowContent(QObject *owner)
{
    auto store = std::make_unique<ConsoleLogStore>(*m_services.log);
    auto *view = new LogWindowView(m_state, m_preferences, *m_services.clipboard, m_scheduler, std::move(store), owner);
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    return view;
}

OnboardingWizard *KestrivalApp::onboardingWizard(QObject *owner)
{
    auto *wizard = new OnboardingWizard(
        m_state, m_preferences, *m_services.bookmarks, *m_services.folderChooser,
        [paths = m_paths] { return detectSDKCandidates(paths); }, m_paths.home, owner);
    QQmlEngine::setObjectOwnership(wizard, QQmlEngine::CppOwnership);
    return wizard;
}

} // namespace kestrival
