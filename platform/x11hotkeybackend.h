#pragma once

#include "platform/hotkeybackend.h"

#include <QProcessEnvironment>

#include <memory>

namespace kestrival {

/// @brief System-wide key combinations on an X11 display: passive key grabs on the root window over a
/// connection of our own.
///
/// Each grab is checked before `grab` returns, so a combination that another program holds is refused
/// at once. The variants with Caps Lock and Num Lock on are grabbed too, and auto-repeat of a held key
/// is not a new press. Without an X11 display of our own to use (none named, Qt on another platform
/// such as offscreen, or a Wayland session, where X11 grabs see only X11 windows), nothing can be
/// installed.
class X11HotkeyBackend final : public HotkeyBackend
{
public:
    explicit X11HotkeyBackend(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    ~X11HotkeyBackend() override;

    X11HotkeyBackend(const X11HotkeyBackend &) = delete;
    X11HotkeyBackend &operator=(const X11HotkeyBackend &) = delete;

    bool installHandler(PressHandler onPress) override;
    void removeHandler() override;
    bool grab(const HotkeyCombination &combination) override;
    void ungrab(const HotkeyCombination &combination) override;

    /// Whether `environment` names an X11 display that system-wide keys can be grabbed on.
    static bool displayUsable(const QProcessEnvironment &environment);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kestrival
