/*
 * Builds the whole application from CompositionOptions, filling each part the options leave empty
 * with the desktop's own, and then loads the main window. The initializer list runs in member
 * declaration order. So m_desktop exists before m_services is taken from it, and m_manager exists
 * before m_session falls back to it. load() follows construction: it hands the hotkey backend to
 * the application object, sets that object as the views' app property, loads the main QML file,
 * and only then makes the delegate.
 */
#include "shell/app/composition.h"

#include "engine/core/realscheduler.h"
#include "engine/session/flutterprocessmanager.h"
#include "shell/app/startup.h"

#include <QCoreApplication>
#include <QQuickWindow>

namespace kestrival {

namespace {

// Keeps a supplied object and calls make only when none was given.
template<typename T, typename Default>
std::unique_ptr<T> orElse(std::unique_ptr<T> given, Default make)
{
    return given ? std::move(given) : make();
}

std::unique_ptr<QQmlApplicationEngine> makeEngine()
{
    // prepareViews runs before the engine is constructed, and the import path is added before any
    // QML loads.
    prepareViews();
    auto engine = std::make_unique<QQmlApplicationEngine>();
    addModuleImportPath(*engine);
    return engine;
}

} // namespace

Composition::Composition(CompositionOptions options)
    : m_paths(std::move(options.paths))
    , m_preferences(options.preferencesFile.isEmpty() ? std::make_unique<Preferences>()
                                                      : std::make_unique<Preferences>(options.preferencesFile))
    , m_scheduler(orElse(std::move(options.scheduler), [] { return std::make_unique<RealScheduler>(); }))
    , m_system(orElse(std::move(options.systemAppearance), [] { return std::make_unique<SystemAppearance>(); }))
    , m_desktop(options.services ? nullptr : std::make_unique<SystemPlatformServices>(m_paths.home, *m_scheduler))
    , m_services(options.services ? *options.services : m_desktop->services())
    , m_projectStore(m_state, m_paths.appDataDir, *m_services.bookmarks)
    , m_manager(options.session ? nullptr : FlutterProcessManager::create(m_state, *m_scheduler, m_paths))
    , m_session(options.session ? options.session : m_manager.get())
    , m_hotkeyBackend(std::move(options.hotkeyBackend))
    , m_quit(options.quit ? std::move(options.quit) : [] { QCoreApplication::exit(0); })
    , m_engine(makeEngine())
{
}

Composition::~Composition()
{
    // The windows close first, while everything they show still stands.
    qDeleteAll(m_engine->rootObjects());
}

bool Composition::load()
{
    m_app = std::make_unique<KestrivalApp>(m_state, m_projectStore, *m_session, *m_preferences, *m_system, *m_scheduler,
                                           m_paths, m_services, std::move(m_hotkeyBackend));
    // Set before load, so the root object receives app when it is created.
    m_engine->setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(m_app.get())}});
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Kestrival/Main.qml")));
    // When loading fails, no delegate is made, so delegate() must not be used.
    if (!mainWindow())
        return false;
    m_delegate = std::make_unique<KestrivalAppDelegate>(*m_session, *m_scheduler, *m_engine, m_quit);
    m_delegate->applicationDidFinishLaunching();
    return true;
}

QQuickWindow *Composition::mainWindow() const
{
    const QList<QObject *> roots = m_engine->rootObjects();
    // Only the first root object is checked. A first root that is not a QQuickWindow also yields
    // null.
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
}

} // namespace kestrival
