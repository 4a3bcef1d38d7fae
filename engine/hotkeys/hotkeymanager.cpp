/*
 * Registers the two global combinations of the binding table through a backend, which calls back
 * with each pressed combination; handlePress matches it against the table and handleHotKeyEvent
 * runs the reload or restart action. registerKeys installs the event handler first and then grabs
 * both combinations, and any failure undoes everything through unregister and records a
 * one-sentence reason. The flags m_eventHandler, m_reloadHotKey and m_restartHotKey record what
 * was actually installed, so unregister releases only that and can run any number of times.
 */
#include "engine/hotkeys/hotkeymanager.h"

#include "engine/hotkeys/hotkeybindings.h"
#include "platform/logging.h"
#include "platform/x11hotkeybackend.h"

#include <QStringList>

#include <utility>

namespace kestrival {

HotkeyManager::HotkeyManager(Action onReload, Action onRestart, std::unique_ptr<HotkeyBackend> backend,
                             QObject *parent)
    : QObject(parent),
      m_onReload(std::move(onReload)),
      m_onRestart(std::move(onRestart)),
      m_backend(backend ? std::move(backend) : std::make_unique<X11HotkeyBackend>())
{
}

HotkeyManager::~HotkeyManager() { unregister(); }

void HotkeyManager::registerKeys()
{
    if (m_registered)
        return;
    // Set before installing so that a repeated call returns early; each failure path resets it, so
    // a later call tries again.
    m_registered = true;
    m_eventHandler = m_backend->installHandler([this](const HotkeyCombination &pressed) { handlePress(pressed); });
    // A handler that could not be installed is read as no display; nothing has been grabbed yet,
    // so only the flag needs resetting.
    if (!m_eventHandler) {
        qCDebug(lcHotkeys) << "no display for system-wide keys";
        m_registered = false;
        setUnavailableReason(QStringLiteral("Global hot keys are not available: there is no X11 display to register them with"));
        return;
    }
    m_reloadHotKey = m_backend->grab(hotkeyBinding(HotkeyAction::reload).combination);
    // Tried even when the first failed, as both are released together below.
    m_restartHotKey = m_backend->grab(hotkeyBinding(HotkeyAction::restart).combination);
    if (!m_reloadHotKey || !m_restartHotKey) {
        qCDebug(lcHotkeys) << "a combination is taken; neither is registered";
        QStringList taken;
        // Collects the shortcut texts of the combinations that failed, so the reason reads
        // "another program holds Super+Shift+R" when only reload was taken, or both texts joined
        // with " and ".
        for (const auto &[action, grabbed] : {std::pair{HotkeyAction::reload, m_reloadHotKey},
                                              std::pair{HotkeyAction::restart, m_restartHotKey}}) {
            if (!grabbed) {
                const std::string_view keys = hotkeyBinding(action).shortcut;
                taken << QString::fromUtf8(keys.data(), qsizetype(keys.size()));
            }
        }
        // Releases whichever grab did succeed, and the handler, keeping the both-or-none rule.
        unregister();
        setUnavailableReason(QStringLiteral("Global hot keys are not available: another program holds %1")
                                 .arg(taken.join(QStringLiteral(" and "))));
        return;
    }
    // Success clears any earlier reason; no signal is sent when there was none.
    setUnavailableReason(std::nullopt);
}

void HotkeyManager::setUnavailableReason(std::optional<QString> reason)
{
    // Emits only on a real change, so repeated failures with the same sentence stay quiet.
    if (reason == m_unavailableReason)
        return;
    m_unavailableReason = std::move(reason);
    Q_EMIT unavailableReasonChanged();
}

void HotkeyManager::unregister()
{
    if (m_reloadHotKey)
        m_backend->ungrab(hotkeyBinding(HotkeyAction::reload).combination);
    m_reloadHotKey = false;
    if (m_restartHotKey)
        m_backend->ungrab(hotkeyBinding(HotkeyAction::restart).combination);
    m_restartHotKey = false;
    if (m_eventHandler)
        m_backend->removeHandler();
    m_eventHandler = false;
    m_registered = false;
}

void HotkeyManager::handleHotKeyEvent(unsigned id)
{
    // Copies: an action may unregister or drop this manager.
    if (id == hotkeyBinding(HotkeyAction::reload).id) {
        const Action action = m_onReload;
        action();
    } else if (id == hotkeyBinding(HotkeyAction::restart).id) {
        const Action action = m_onRestart;
        action();
    }
}

void HotkeyManager::handlePress(const HotkeyCombination &pressed)
{
    // A combination that is not in the table is ignored.
    if (const HotkeyBinding *binding = hotkeyBindingFor(pressed))
        handleHotKeyEvent(binding->id);
}

} // namespace kestrival
