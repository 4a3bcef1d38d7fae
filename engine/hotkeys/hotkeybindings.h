#pragma once

#include "platform/hotkeybackend.h"

#include <array>
#include <string_view>

namespace kestrival {

/// What a global hot key does.
enum class HotkeyAction { reload, restart };

/// @brief One of the two fixed system-wide key combinations, with the texts the windows show for it.
///
/// Super takes the place of the Command key: it is the key in that position and the modifier Linux
/// desktops keep for shortcuts that work whichever application is in front.
struct HotkeyBinding
{
    unsigned id; ///< 1 reload, 2 restart
    HotkeyAction action;
    HotkeyCombination combination;
    std::string_view title; ///< the action's name, as the shortcut list shows it
    std::string_view hint; ///< the key hint on the reload tiles of the control panel
    std::string_view shortcut; ///< the key combination in the settings sheet's shortcut list
};

/// The key position of R on a US layout; matched by position, not by the letter it types.
inline constexpr std::string_view hotkeyKeyR = "AD04";

inline constexpr std::array<HotkeyBinding, 2> hotkeyBindings{{
    {1, HotkeyAction::reload, {hotkeyKeyR, HotkeyModifiers(HotkeyModifier::Super) | HotkeyModifier::Shift},
     "Hot Reload", "Super+Shift+R", "Super+Shift+R"},
    {2, HotkeyAction::restart,
     {hotkeyKeyR, HotkeyModifiers(HotkeyModifier::Control) | HotkeyModifier::Super | HotkeyModifier::Shift},
     "Hot Restart", "Ctrl+Super+Shift+R", "Ctrl+Super+Shift+R"},
}};

/// @brief A key combination of the application's own, seen only while one of its windows has the
/// keyboard focus.
struct AppKeyBinding
{
    /// The key, by position, and the modifiers that must be held; others held with them still count.
    HotkeyCombination combination;
    /// The key combination as the windows write it.
    std::string_view shortcut;
};

/// The key position of Q on a US layout.
inline constexpr std::string_view appKeyQ = "AD01";

/// Held for a moment, quits the application.
inline constexpr AppKeyBinding quitKeyBinding{{appKeyQ, HotkeyModifier::Control}, "Ctrl+Q"};

/// The binding of an action (both actions have one).
constexpr const HotkeyBinding &hotkeyBinding(HotkeyAction action)
{
    return hotkeyBindings[action == HotkeyAction::reload ? 0 : 1];
}

/// The binding a pressed combination belongs to, or none: only the exact key and modifiers count.
constexpr const HotkeyBinding *hotkeyBindingFor(const HotkeyCombination &pressed)
{
    for (const HotkeyBinding &binding : hotkeyBindings) {
        if (binding.combination == pressed)
            return &binding;
    }
    return nullptr;
}

} // namespace kestrival
