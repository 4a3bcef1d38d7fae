#pragma once

// Typing on the test's X server as the keyboard would, through the XTest extension.
//
// Xlib defines macros (None, Bool, Status, KeyPress) that clash with Qt: include this header last,
// and only in a test.

#include <QList>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kestrival::testing {

/// A second client of the display: it types through XTest and can hold grabs of its own.
class Typist
{
public:
    Typist() : m_display(XOpenDisplay(nullptr)) {}
    ~Typist()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display != nullptr; }

    unsigned keycode(KeySym sym) const { return XKeysymToKeycode(m_display, sym); }

    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_display, keycode(sym), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }

    /// Holds the modifiers, presses and releases R, lets the modifiers go.
    void type(const QList<KeySym> &modifiers, KeySym letter = XK_r)
    {
        for (KeySym sym : modifiers)
            key(sym, true);
        key(letter, true);
        key(letter, false);
        for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
            key(*it, false);
    }

    unsigned lockedModifiers() const
    {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        return state.locked_mods;
    }

    /// Grabs a combination for itself, as another program would; false when refused.
    bool grab(const QList<KeySym> &modifiers)
    {
        m_grabError = false;
        XSync(m_display, False);
        const auto previous = XSetErrorHandler(&Typist::onError);
        XGrabKey(m_display, keycode(XK_r), maskOf(modifiers), DefaultRootWindow(m_display), True, GrabModeAsync,
                 GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return !m_grabError;
    }
    void ungrab(const QList<KeySym> &modifiers)
    {
        XUngrabKey(m_display, keycode(XK_r), maskOf(modifiers), DefaultRootWindow(m_display));
        XSync(m_display, False);
    }

    void setRepeat(unsigned delayMs, unsigned intervalMs)
    {
        XkbSetAutoRepeatRate(m_display, XkbUseCoreKbd, delayMs, intervalMs);
        XSync(m_display, False);
    }
    /// The server's key auto-repeat, on or off as `xset r` sets it.
    void setAutoRepeat(bool on)
    {
        on ? XAutoRepeatOn(m_display) : XAutoRepeatOff(m_display);
        XSync(m_display, False);
    }
    bool autoRepeat() const
    {
        XKeyboardState state{};
        XGetKeyboardControl(m_display, &state);
        return state.global_auto_repeat == AutoRepeatModeOn;
    }
    void repeatRate(unsigned *delayMs, unsigned *intervalMs)
    {
        XkbGetAutoRepeatRate(m_display, XkbUseCoreKbd, delayMs, intervalMs);
    }

private:
    static int onError(Display *, XErrorEvent *)
    {
        m_grabError = true;
        return 0;
    }
    static unsigned maskOf(const QList<KeySym> &modifiers)
    {
        unsigned mask = 0;
        for (KeySym sym : modifiers)
            mask |= sym == XK_Shift_L ? ShiftMask : sym == XK_Control_L ? ControlMask : sym == XK_Super_L ? Mod4Mask : 0;
        return mask;
    }

    Display *m_display;
    static inline bool m_grabError = false;
};

} // namespace kestrival::testing
