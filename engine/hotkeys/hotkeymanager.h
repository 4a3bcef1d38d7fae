#pragma once

#include "platform/hotkeybackend.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kestrival {

/// @brief The two system-wide key combinations of the binding table: hot key 1 runs `onReload`,
/// hot key 2 `onRestart`, whichever application is in front. Either both are registered or none.
/// Main thread only.
class HotkeyManager : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    /// Registers nothing yet. Without a backend, the display's own (X11) is used.
    HotkeyManager(Action onReload, Action onRestart, std::unique_ptr<HotkeyBackend> backend = {},
                  QObject *parent = nullptr);
    /// Unregisters first.
    ~HotkeyManager() override;

    HotkeyManager(const HotkeyManager &) = delete;
    HotkeyManager &operator=(const HotkeyManager &) = delete;

    /// Registers both combinations; does nothing while registered. A failure is not reported: it
    /// only leaves both unregistered, and a later call tries again.
    void registerKeys();
    /// Releases both combinations. Safe at any time, also twice.
    void unregister();
    bool isRegistered() const { return m_registered; }

    /// Runs the action of hot key `id` (1 reload, 2 restart); any other id does nothing.
    void handleHotKeyEvent(unsigned id);

private:
    void handlePress(const HotkeyCombination &pressed);

    Action m_onReload;
    Action m_onRestart;
    std::unique_ptr<HotkeyBackend> m_backend;
    bool m_eventHandler = false;
    bool m_reloadHotKey = false;
    bool m_restartHotKey = false;
    bool m_registered = false;
};

} // namespace kestrival
