#pragma once

#include "platform/hotkeybackend.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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

    /// Registers both combinations; does nothing while registered. A failure leaves both
    /// unregistered, keeps its reason (unavailableReason) and lets a later call try again.
    void registerKeys();
    /// Releases both combinations. Safe at any time, also twice.
    void unregister();
    bool isRegistered() const { return m_registered; }
    /// Why the last registration failed, as one sentence; none once registered or before trying.
    const std::optional<QString> &unavailableReason() const { return m_unavailableReason; }

    /// Runs the action of hot key `id` (1 reload, 2 restart); any other id does nothing.
    void handleHotKeyEvent(unsigned id);

Q_SIGNALS:
    void unavailableReasonChanged();

private:
    void handlePress(const HotkeyCombination &pressed);
    void setUnavailableReason(std::optional<QString> reason);

    Action m_onReload;
    Action m_onRestart;
    std::unique_ptr<HotkeyBackend> m_backend;
    bool m_eventHandler = false;
    bool m_reloadHotKey = false;
    bool m_restartHotKey = false;
    bool m_registered = false;
    std::optional<QString> m_unavailableReason;
};

} // namespace kestrival
