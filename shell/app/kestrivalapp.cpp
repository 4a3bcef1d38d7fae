#include "shell/app/kestrivalapp.h"

#include "engine/projects/projectstore.h"
#include "engine/projects/sdklocator.h"
#include "shell/app/windowplacement.h"

#include <QMetaObject>
#include <QQmlEngine>

namespace kestrival {

KestrivalApp::KestrivalApp(Preferences &preferences, SystemAppearance &system, Scheduler &scheduler, EnginePaths paths,
                           QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_system(system)
    , m_scheduler(scheduler)
    , m_paths(std::move(paths))
    , m_systemServices(std::make_unique<SystemPlatformServices>(m_paths.home))
    , m_services(m_systemServices->services())
{
    // An empty stored text is a known path too.
    if (const auto path = m_preferences.sdkPath())
        m_state.setSdkPath(*path);
    m_projectStore = std::make_unique<ProjectStore>(m_state, m_paths.appDataDir, *m_services.bookmarks);
    m_appearance = std::make_unique<MainAppearance>(m_preferences, m_system);
    setEngine({});
}

KestrivalApp::~KestrivalApp() = default;

void KestrivalApp::setEngine(Engine engine)
{
    m_engine = std::move(engine);
    m_boot = std::make_unique<BootSequence>(m_state, m_scheduler, [this]() -> QCoro::Task<> {
        if (m_engine.refreshDevices)
            co_await m_engine.refreshDevices();
    });
    connect(m_boot.get(), &BootSequence::placeMainWindowRequested, this, [] { WindowPlacement::placeMainWindow(); });
    m_panel = std::make_unique<MenuBarModel>(m_state, *m_services.bookmarks, m_engine.panel);
}

void KestrivalApp::openLogWindow()
{
    Q_EMIT logWindowRequested();
}

void KestrivalApp::centerSplashOnce()
{
    if (m_didCenterSplash)
        return;
    m_didCenterSplash = true;
    QMetaObject::invokeMethod(
        this, [] { WindowPlacement::centerSplashWindow(); }, Qt::QueuedConnection);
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
        [paths = m_paths] { return detectSDKCandidates(paths); }, m_paths.home, candidateSDKRoots(m_paths), owner);
    QQmlEngine::setObjectOwnership(wizard, QQmlEngine::CppOwnership);
    return wizard;
}

} // namespace kestrival
