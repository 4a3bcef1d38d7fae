#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace kestrival {

/// @brief A running project file watcher as the control panel holds it.
class PanelWatcher
{
public:
    virtual ~PanelWatcher() = default;
    virtual void stop() = 0;
};

/// @brief The global hot keys as the control panel holds them.
class PanelHotkeys
{
public:
    virtual ~PanelHotkeys() = default;
    /// Registers both keys; nothing when they already are.
    virtual void registerKeys() = 0;
};

/// @brief What the control panel needs from the engine, so the panel's rules run against fakes.
struct PanelServices
{
    using Action = std::function<void()>;
    /// Makes and starts a watcher of a project's lib folder and manifest.
    std::function<std::unique_ptr<PanelWatcher>(const QString &libDirectory, const QString &pubspecPath,
                                                 Action onDartChange, Action onPubspecChange)>
        makeWatcher;
    std::function<std::unique_ptr<PanelHotkeys>(Action reload, Action restart)> makeHotkeys;
    Action hotReload;
    Action hotRestart;
};

} // namespace kestrival
