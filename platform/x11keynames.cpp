/*
 * Reads key positions and held-key state from an X11 server over an XCB connection, and maps the
 * key names of the four main rows to keycodes without asking a server. Both readers check the
 * connection first and return empty or none when it is missing or has failed. Every XCB reply they
 * receive is owned by an XcbPtr, so it is released with free on every return path.
 * standardKeycodeOf is plain arithmetic over a fixed row table.
 */
#include "platform/x11keynames.h"

#include <xcb/xcb.h>
// The XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrival {

namespace {
// XCB allocates replies with malloc and leaves them to the caller, so they are released with free
// rather than delete.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;
} // namespace

std::vector<std::pair<std::string, std::uint8_t>> readX11KeyNames(xcb_connection_t *connection)
{
    std::vector<std::pair<std::string, std::uint8_t>> result;
    if (!connection || xcb_connection_has_error(connection))
        return result;
    // Asks for XKB version 1.0. A null reply or an unset supported flag means no key names can be
    // read, and the result stays empty.
    XcbPtr<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
    if (!xkb || !xkb->supported)
        return result;
    XcbPtr<xcb_xkb_get_names_reply_t> names(xcb_xkb_get_names_reply(
        connection, xcb_xkb_get_names(connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_KEY_NAMES), nullptr));
    if (!names)
        return result;
    xcb_xkb_get_names_value_list_t list{};
    // The reply's variable-length tail is unpacked with the counts and the which mask taken from
    // the reply itself. Only key names were requested, so keyNames may be null, which is checked
    // next.
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(names.get()), names->nTypes, names->indicators,
                                        names->virtualMods, names->groupNames, names->nKeys, names->nKeyAliases,
                                        names->nRadioGroups, names->which, &list);
    if (!list.keyNames)
        return result;
    // Names come in keycode order starting at firstKey, so entry i belongs to keycode firstKey +
    // i. With firstKey 8, the third entry is keycode 10.
    for (int i = 0; i < names->nKeys; ++i) {
        const char *raw = list.keyNames[i].name;
        // Each name is a fixed-size field with no terminator when full, so strnlen bounds it. An
        // empty name marks an unused keycode and is skipped.
        std::string name(raw, strnlen(raw, sizeof list.keyNames[i].name));
        if (!name.empty())
            result.emplace_back(std::move(name), std::uint8_t(names->firstKey + i));
    }
    return result;
}

std::optional<std::uint8_t> standardKeycodeOf(std::string_view keyName)
{
    struct Row
    {
        std::string_view prefix;
        int first; ///< keycode of the row's key 01
        int keys;
    };
    // evdev numbers the rows from the left; X adds 8 to the kernel's codes (KEY_Q 16 -> 24).
    static constexpr Row rows[]{{"AE", 10, 12}, {"AD", 24, 12}, {"AC", 38, 11}, {"AB", 52, 10}};
    // Only four-character names whose last two characters are digits pass, and those two digits
    // form the key's index within its row.
    if (keyName.size() != 4 || keyName[2] < '0' || keyName[2] > '9' || keyName[3] < '0' || keyName[3] > '9')
        return std::nullopt;
    const int index = (keyName[2] - '0') * 10 + (keyName[3] - '0');
    // "AD01" gives index 1 in row AD, so 24 + 1 - 1 = 24, and "AC11" gives 38 + 10 = 48. "AE13" is
    // past that row's 12 keys and "AD00" is below 1, so both fall through to none.
    for (const Row &row : rows) {
        if (keyName.substr(0, 2) == row.prefix && index >= 1 && index <= row.keys)
            return std::uint8_t(row.first + index - 1);
    }
    return std::nullopt;
}

std::optional<HeldKeys> readX11HeldKeys(xcb_connection_t *connection)
{
    if (!connection || xcb_connection_has_error(connection))
        return std::nullopt;
    // Both asked before either answer is awaited: one round trip.
    const xcb_query_keymap_cookie_t keymapCookie = xcb_query_keymap(connection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Without a root screen, the pending keymap reply is still collected and freed, so it does not
    // stay queued on the connection.
    if (!screen) {
        std::free(xcb_query_keymap_reply(connection, keymapCookie, nullptr));
        return std::nullopt;
    }
    const xcb_query_pointer_cookie_t pointerCookie = xcb_query_pointer(connection, screen->root);
    XcbPtr<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(connection, keymapCookie, nullptr));
    XcbPtr<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection, pointerCookie, nullptr));
    if (!keymap || !pointer)
        return std::nullopt;
    HeldKeys held;
    // The keymap is a bit vector in which keycode = byte * 8 + bit, so byte 3, bit 0 is keycode
    // 24.
    for (std::size_t byte = 0; byte < sizeof keymap->keys; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            if (keymap->keys[byte] & (1u << bit))
                held.keycodes.set(byte * 8 + std::size_t(bit));
        }
    }
    // The core protocol's modifier bits, as Qt reads them on this display.
    const std::uint16_t mask = pointer->mask;
    // Only Shift, Control, Mod1 and Mod4 are mapped. Other bits, such as Lock and Mod2, stay out
    // of the modifiers.
    if (mask & XCB_MOD_MASK_SHIFT)
        held.modifiers |= Qt::ShiftModifier;
    if (mask & XCB_MOD_MASK_CONTROL)
        held.modifiers |= Qt::ControlModifier;
    if (mask & XCB_MOD_MASK_1)
        held.modifiers |= Qt::AltModifier;
    if (mask & XCB_MOD_MASK_4)
        held.modifiers |= Qt::MetaModifier;
    return held;
}

} // namespace kestrival
