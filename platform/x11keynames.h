#pragma once

#include <QtCore/qnamespace.h>

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace kestrival {

/// @brief The keys of an X11 display by position: each XKB key name ("AD01" is the key that carries
/// Q on a US layout) with its keycode, which is also the native scan code of Qt's key events there.
/// Empty when the display has no XKB. Answers over `connection` with one round trip.
std::vector<std::pair<std::string, std::uint8_t>> readX11KeyNames(xcb_connection_t *connection);

/// The keycode of a key of the four main rows ("AE01".."AE12", "AD01".."AD12", "AC01".."AC11",
/// "AB01".."AB10") in the evdev numbering that Wayland compositors and X.Org's default keymap use.
std::optional<std::uint8_t> standardKeycodeOf(std::string_view keyName);

/// @brief The keys held down on a display at one moment, as the server knows it: by keycode, and
/// the modifiers in effect.
struct HeldKeys
{
    std::bitset<256> keycodes;
    Qt::KeyboardModifiers modifiers;

    bool isDown(std::uint32_t keycode) const { return keycode < keycodes.size() && keycodes.test(keycode); }
};

/// What the X server holds down right now (one round trip: the keymap and the modifier state);
/// none when it cannot be asked. Ahead of the key events still on their way to the application.
std::optional<HeldKeys> readX11HeldKeys(xcb_connection_t *connection);

} // namespace kestrival
