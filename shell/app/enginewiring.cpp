/*
 * Supplies the engine pieces that the control panel and the boot use. Factories wrap a FileWatcher
 * and a HotkeyManager behind the panel's PanelWatcher and PanelHotkeys interfaces. Device refresh,
 * hot reload and hot restart are forwarded to a process manager. The manager is held through a
 * QPointer, so these actions do nothing once it is destroyed; with no manager they are left unset.
 */
#include "shell/app/enginewiring.h"

#include "engine/hotkeys/hotkeymanager.h"
#include "engine/process/flutterprocessmanager.h"
#include "engine/watch/filewatcher.h"

#include <QPointer>
#include <QUrl>

namespace kestrival {

namespace {
class EngineWatcher : public PanelWatcher
{
public:
    // The watcher runs from the moment it is wrapped; stop() halts it, and destroying the wrapper
    // destroys it.
    explicit EngineWatcher(std::unique_ptr<FileWatcher> watcher) : m_watcher(std::move(watcher)) { m_watcher->start(); }
    void stop() override { m_watcher->stop(); }
    FileWatcher &watcher() { return *m_watcher; }

private:
    std::unique_ptr<FileWatcher> m_watcher;
};

class EngineHotkeys : public PanelHotkeys
{
public:
    EngineHotkeys(PanelServices::Action reload, PanelServices::Action restart)
        : m_manager(std::move(reload), std::move(restart))
    {
    }
    void registerKeys() override { m_manager.registerKeys(); }

private:
    HotkeyManager m_manager;
};
} // namespace

KestrivalApp::Engine engineWiring(Scheduler &scheduler, FlutterProcessManager *manager)
{
    KestrivalApp::Engine engine;
    QPointer<FlutterProcessManager> guarded(manager);
    if (manager) {
        engine.refreshDevices = [guarded]() -> QCoro::Task<> {
            if (guarded)
                co_await guarded->refreshDevices();
        };
        engine.panel.hotReload = [guarded] {
            if (guarded)
                guarded->hotReload();
        };
        engine.panel.hotRestart = [guarded] {
            if (guarded)
                guarded->hotRestart();
        };
    }
    // Captures the scheduler by reference: it must outlive the returned Engine and every watcher
    // made from it.
    engine.panel.makeWatcher = [&scheduler](const QString &lib, const QString &pubspec, PanelServices::Action onDart,
                                            PanelServices::Action onPubspec) -> std::unique_ptr<PanelWatcher> {
        return std::make_unique<EngineWatcher>(std::make_unique<FileWatcher>(
            QUrl::fromLocalFile(lib), QUrl::fromLocalFile(pubspec), std::move(onDart), std::move(onPubspec), scheduler));
    };
    engine.panel.makeHotkeys = [](PanelServices::Action reload, PanelServices::Action restart) -> std::unique_ptr<PanelHotkeys> {
        return std::make_unique<EngineHotkeys>(std::move(reload), std::move(restart));
    };
    return engine;
}

} // namespace kestrival
