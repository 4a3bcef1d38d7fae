#pragma once

#include <QFlags>

#include <functional>
#include <string_view>

namespace kestrival {

/// Modifier keys of a system-wide key combination, independent of how a display server numbers them.
enum class HotkeyModifier : unsigned {
    Shift = 0x1,
    Control = 0x2,
    Alt = 0x4,
    Super = 0x8,
    /// A modifier outside the four above (Hyper, a level-3 shift, ...) was held.
    Other = 0x10,
};
Q_DECLARE_FLAGS(HotkeyModifiers, HotkeyModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(HotkeyModifiers)

/// @brief A physical key plus the modifiers held with it.
///
/// The key is named by its position on the keyboard (the XKB key name, "AD04" is the key that carries R
/// on a US layout), so a combination stays on the same key whatever layout the developer types with.
struct HotkeyCombination
{
    std::string_view key;
    HotkeyModifiers modifiers;

    friend constexpr bool operator==(const HotkeyCombination &a, const HotkeyCombination &b)
    {
        return a.key == b.key && a.modifiers == b.modifiers;
    }
};

/// @brief The display server's side of the global hot keys: a connection that delivers presses, and
/// one grab per combination. Everything runs on the thread that made the backend.
class HotkeyBackend
{
public:
    /// Called once per press of a grabbed combination (auto-repeat of a held key is not a press).
    using PressHandler = std::function<void(const HotkeyCombination &pressed)>;

    virtual ~HotkeyBackend() = default;

    /// Connects to the display and starts delivering presses. False when no usable display exists.
    virtual bool installHandler(PressHandler onPress) = 0;
    /// Releases every grab and the connection. Safe at any time.
    virtual void removeHandler() = 0;
    /// Grabs one combination system-wide. False when the display refuses it (for instance because
    /// another program holds it); nothing of it stays grabbed then.
    virtual bool grab(const HotkeyCombination &combination) = 0;
    virtual void ungrab(const HotkeyCombination &combination) = 0;
};

} // namespace kestrival
