// With x11keynames.cpp, the only files that speak X11. xcb's headers, unlike Xlib's, define no bare
// macros (Status, None, Bool, KeyPress), but keeping them here keeps the rest of the code free of the
// X11 protocol.
#include "platform/logging.h"
#include "platform/x11hotkeybackend.h"
#include "platform/x11keynames.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>
// The XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <fcntl.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrival {

namespace {

// Key symbols (from X11/keysymdef.h) that tell which modifier bit a key sets on this display.
constexpr xcb_keysym_t keysymSuperL = 0xffeb;
constexpr xcb_keysym_t keysymSuperR = 0xffec;
constexpr xcb_keysym_t keysymAltL = 0xffe9;
constexpr xcb_keysym_t keysymAltR = 0xffea;
constexpr xcb_keysym_t keysymNumLock = 0xff7f;

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

} // namespace

bool X11HotkeyBackend::displayUsable(const QProcessEnvironment &environment)
{
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return false;
    // Under Wayland the X11 server is a compatibility layer: a grab there sees keys only while an
    // X11 window has the focus, which is not what a system-wide key means.
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive)
            == 0)
        return false;
    const QString qpa = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    return qpa.isEmpty() || qpa.startsWith(QLatin1String("xcb"));
}

struct X11HotkeyBackend::Private
{
    struct Grab
    {
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };

    QProcessEnvironment environment;
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    PressHandler onPress;
    uint16_t superMask = 0;
    uint16_t altMask = 0;
    uint16_t numLockMask = 0;
    bool detectableRepeat = false;
    std::unordered_map<std::string, xcb_keycode_t> keycodes; ///< by XKB key name
    std::unordered_map<xcb_keycode_t, std::string> keyNames;
    std::set<xcb_keycode_t> held; ///< grabbed keys down now, to tell auto-repeat from a press
    std::vector<Grab> grabs;

    bool connect();
    void disconnect();
    void readKeyNames();
    void readModifierMasks();
    std::optional<uint16_t> maskOf(HotkeyModifiers modifiers) const;
    HotkeyModifiers modifiersOf(uint16_t state) const;
    std::vector<uint16_t> lockVariants() const;
    void drainSoon();
    void drain();
    void press(const xcb_key_press_event_t *event);
};

bool X11HotkeyBackend::Private::connect()
{
    int screenNumber = 0;
    const QByteArray display = environment.value(QStringLiteral("DISPLAY")).toLocal8Bit();
    connection = xcb_connect(display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        qCDebug(lcHotkeys) << "no X11 connection to" << display;
        disconnect();
        return false;
    }
    const int fd = xcb_get_file_descriptor(connection);
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); // children must not inherit the display

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        disconnect();
        return false;
    }
    root = screens.data->root;

    readKeyNames();
    readModifierMasks();

    notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { drain(); });
    drainSoon();
    return true;
}

void X11HotkeyBackend::Private::disconnect()
{
    notifier.reset();
    if (connection)
        xcb_disconnect(connection);
    connection = nullptr;
    root = 0;
    keycodes.clear();
    keyNames.clear();
    detectableRepeat = false;
    held.clear();
    grabs.clear();
    onPress = nullptr;
}

void X11HotkeyBackend::Private::readKeyNames()
{
    // Keys are named by position (XKB key names), so the combinations do not move with the layout.
    for (auto &[name, keycode] : readX11KeyNames(connection)) {
        keyNames.emplace(keycode, name);
        keycodes.emplace(std::move(name), keycode);
    }
    if (keycodes.empty()) {
        qCDebug(lcHotkeys) << "the display has no XKB";
        return;
    }
    // A held key then repeats as presses only, without a release between them.
    const uint32_t repeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    XcbPtr<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, repeat, repeat, 0, 0, 0), nullptr));
    detectableRepeat = flags && (flags->value & repeat);
}

void X11HotkeyBackend::Private::readModifierMasks()
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_keycode_t first = setup->min_keycode;
    const auto count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    const auto mappingCookie = xcb_get_keyboard_mapping(connection, first, count);
    const auto modifiersCookie = xcb_get_modifier_mapping(connection);
    XcbPtr<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(connection, mappingCookie, nullptr));
    XcbPtr<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(connection, modifiersCookie, nullptr));
    if (!mapping || !modifiers)
        return;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int keysymCount = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    const xcb_keycode_t *modifierKeys = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;

    // Shift, Lock and Control are fixed; Super, Alt and Num Lock sit on whichever of Mod1..Mod5 the
    // keymap gives them. The first bit found wins.
    for (int bit = 3; bit < 8; ++bit) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t keycode = modifierKeys[bit * perModifier + k];
            if (keycode < first)
                continue;
            for (int level = 0; level < perKeycode; ++level) {
                const int index = (keycode - first) * perKeycode + level;
                if (index >= keysymCount)
                    break;
                const xcb_keysym_t sym = keysyms[index];
                uint16_t *mask = nullptr;
                if (sym == keysymSuperL || sym == keysymSuperR)
                    mask = &superMask;
                else if (sym == keysymAltL || sym == keysymAltR)
                    mask = &altMask;
                else if (sym == keysymNumLock)
                    mask = &numLockMask;
                if (mask && !*mask)
                    *mask = uint16_t(1u << bit);
            }
        }
    }
}

std::optional<uint16_t> X11HotkeyBackend::Private::maskOf(HotkeyModifiers modifiers) const
{
    uint16_t mask = 0;
    if (modifiers & HotkeyModifier::Other)
        return std::nullopt;
    if (modifiers & HotkeyModifier::Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & HotkeyModifier::Control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotkeyModifier::Super) {
        if (!superMask)
            return std::nullopt;
        mask |= superMask;
    }
    if (modifiers & HotkeyModifier::Alt) {
        if (!altMask)
            return std::nullopt;
        mask |= altMask;
    }
    return mask;
}

HotkeyModifiers X11HotkeyBackend::Private::modifiersOf(uint16_t state) const
{
    // Only the eight modifier bits; pointer buttons held meanwhile do not matter, nor do the locks.
    state &= 0xff & ~(XCB_MOD_MASK_LOCK | numLockMask);
    HotkeyModifiers result;
    const auto take = [&state, &result](uint16_t mask, HotkeyModifier modifier) {
        if (mask && (state & mask)) {
            result |= modifier;
            state &= ~mask;
        }
    };
    take(XCB_MOD_MASK_SHIFT, HotkeyModifier::Shift);
    take(XCB_MOD_MASK_CONTROL, HotkeyModifier::Control);
    take(superMask, HotkeyModifier::Super);
    take(altMask, HotkeyModifier::Alt);
    if (state)
        result |= HotkeyModifier::Other;
    return result;
}

std::vector<uint16_t> X11HotkeyBackend::Private::lockVariants() const
{
    // A grab matches its modifiers exactly, so with Caps Lock or Num Lock on it would not fire.
    std::vector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (numLockMask && numLockMask != XCB_MOD_MASK_LOCK) {
        variants.push_back(numLockMask);
        variants.push_back(uint16_t(numLockMask | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

void X11HotkeyBackend::Private::drainSoon()
{
    // A round trip may have read events into xcb's queue; the socket then stays quiet, so its
    // notifier would not fire for them. Handle them from the event loop, not inside the caller.
    if (notifier)
        QMetaObject::invokeMethod(notifier.get(), [this] { drain(); }, Qt::QueuedConnection);
}

void X11HotkeyBackend::Private::drain()
{
    if (!connection)
        return;
    std::vector<XcbPtr<xcb_generic_event_t>> events;
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
        events.emplace_back(event);
    if (xcb_connection_has_error(connection)) {
        // The display went away; the keys stay silent until the handler is installed anew.
        notifier->setEnabled(false);
    }
    for (size_t i = 0; i < events.size(); ++i) {
        const uint8_t type = events[i]->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            press(reinterpret_cast<const xcb_key_press_event_t *>(events[i].get()));
        } else if (type == XCB_KEY_RELEASE) {
            const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(events[i].get());
            // Where detectable auto-repeat is missing, a held key repeats as a release and a press
            // with the same time stamp and state.
            if (!detectableRepeat && i + 1 < events.size() && (events[i + 1]->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto *next = reinterpret_cast<const xcb_key_press_event_t *>(events[i + 1].get());
                if (next->detail == release->detail && next->time == release->time && next->state == release->state) {
                    ++i;
                    continue;
                }
            }
            held.erase(release->detail);
        }
    }
}

void X11HotkeyBackend::Private::press(const xcb_key_press_event_t *event)
{
    if (!held.insert(event->detail).second)
        return; // auto-repeat of a key still down
    const auto name = keyNames.find(event->detail);
    if (name == keyNames.end() || !onPress)
        return;
    // Run from the event loop rather than from inside the notifier's signal: the action may remove
    // the handler or drop the whole backend, notifier included. Dropped with the notifier, too.
    QMetaObject::invokeMethod(
        notifier.get(),
        [this, key = name->second, modifiers = modifiersOf(event->state)] {
            const PressHandler handler = onPress; // a copy: it may remove itself while it runs
            if (handler)
                handler(HotkeyCombination{key, modifiers});
        },
        Qt::QueuedConnection);
}

X11HotkeyBackend::X11HotkeyBackend(QProcessEnvironment environment) : d(std::make_unique<Private>())
{
    d->environment = std::move(environment);
}

X11HotkeyBackend::~X11HotkeyBackend() { removeHandler(); }

bool X11HotkeyBackend::installHandler(PressHandler onPress)
{
    if (!d->connection) {
        if (!displayUsable(d->environment))
            return false;
        if (!d->connect())
            return false;
    }
    d->onPress = std::move(onPress);
    return true;
}

void X11HotkeyBackend::removeHandler()
{
    if (!d->connection)
        return;
    for (const Private::Grab &grab : d->grabs)
        xcb_ungrab_key(d->connection, grab.keycode, d->root, grab.modifiers);
    xcb_flush(d->connection);
    d->disconnect();
}

bool X11HotkeyBackend::grab(const HotkeyCombination &combination)
{
    if (!d->connection || xcb_connection_has_error(d->connection))
        return false;
    const auto keycode = d->keycodes.find(std::string(combination.key));
    const std::optional<uint16_t> mask = d->maskOf(combination.modifiers);
    if (keycode == d->keycodes.end() || !mask) {
        qCDebug(lcHotkeys) << "no key or modifier on this display for" << combination.key.data();
        return false;
    }

    // X11 reports a refused grab (another client holds it) as an asynchronous error; checked requests
    // bring it back here, with one round trip for all variants.
    std::vector<Private::Grab> variants;
    std::vector<xcb_void_cookie_t> cookies;
    for (const uint16_t lock : d->lockVariants()) {
        const Private::Grab grab{keycode->second, uint16_t(*mask | lock)};
        variants.push_back(grab);
        cookies.push_back(xcb_grab_key_checked(d->connection, 1, d->root, grab.modifiers, grab.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        XcbPtr<xcb_generic_error_t> error(xcb_request_check(d->connection, cookie));
        refused = refused || error != nullptr;
    }
    if (refused) {
        // Ungrabbing touches only our own grabs, so the refused variants are safe to name too.
        for (const Private::Grab &grab : variants)
            xcb_ungrab_key(d->connection, grab.keycode, d->root, grab.modifiers);
        xcb_flush(d->connection);
        qCDebug(lcHotkeys) << "grab refused for" << combination.key.data() << int(combination.modifiers);
    } else {
        d->grabs.insert(d->grabs.end(), variants.begin(), variants.end());
    }
    d->drainSoon();
    return !refused;
}

void X11HotkeyBackend::ungrab(const HotkeyCombination &combination)
{
    if (!d->connection)
        return;
    const auto keycode = d->keycodes.find(std::string(combination.key));
    const std::optional<uint16_t> mask = d->maskOf(combination.modifiers);
    if (keycode == d->keycodes.end() || !mask)
        return;
    for (const uint16_t lock : d->lockVariants()) {
        const uint16_t modifiers = *mask | lock;
        xcb_ungrab_key(d->connection, keycode->second, d->root, modifiers);
        std::erase_if(d->grabs, [&](const Private::Grab &grab) {
            return grab.keycode == keycode->second && grab.modifiers == modifiers;
        });
    }
    xcb_flush(d->connection);
}

} // namespace kestrival
