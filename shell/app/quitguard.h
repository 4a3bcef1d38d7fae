#pragma once

#include "engine/core/scheduledcall.h"
#include "platform/x11keynames.h"

#include <QLoggingCategory>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class QKeyEvent;

namespace kestrival {

/// The quit path's logging category, "kestrival.quit" (the guard, its warning, the delegate).
Q_DECLARE_LOGGING_CATEGORY(lcQuitGuard)

/// @brief The key that quits, as this application's key events carry it: the physical key (its
/// native scan code) and the modifiers that must be held with it (others may be held too).
struct QuitKey
{
    quint32 nativeScanCode = 0;
    Qt::KeyboardModifiers modifiers;

    /// The shared quit binding on this display: the keycode its key position has here.
    static QuitKey fromBinding();
    bool matches(const QKeyEvent &event) const;
};

/// @brief Quitting only on a held Ctrl+Q.
///
/// Installed, it sees every key event of the application before any window or shortcut does and
/// swallows each one of the quit key. A press starts a hold and asks for the warning; letting go of
/// either the key or one of its modifiers ends the hold and dismisses the warning, in whichever order
/// they are released (many people let go of the modifier a moment before the key). Only a hold of
/// both kept unbroken for 1.5 s asks to quit: at the check 1.5 s after the press that began it, or
/// at a key repeat that late. Under X11 a held key repeats as release/press pairs; Qt marks them as
/// auto-repeat only when the press is already in its queue as it reads the release, which a busy
/// machine often defeats. So a release the event does not mark is checked against the keys the
/// server holds down (it is ahead of the events still on their way): a key still down there is
/// repeating. A press of a key that is held never starts the hold over, and the check at 1.5 s asks
/// the server too, so a release still on its way does not quit. Once it has asked to quit it stays
/// quiet.
class QuitGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds holdDuration{1500};

    /// The keys held down on the display right now; none where it cannot be asked.
    using HeldKeysProbe = std::function<std::optional<HeldKeys>()>;
    /// Asks the application's X11 display; none elsewhere.
    static HeldKeysProbe displayProbe();

    QuitGuard(Scheduler &scheduler, QuitKey key, HeldKeysProbe heldKeys = displayProbe(), QObject *parent = nullptr);
    ~QuitGuard() override;

    /// Starts and stops watching the application's key events (an application-wide event filter).
    void install();
    void remove();
    bool isInstalled() const { return m_installed; }

    bool isHolding() const { return m_holdStart.has_value(); }
    const QuitKey &key() const { return m_key; }

Q_SIGNALS:
    void warningRequested();
    void warningDismissed();
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void press(bool autoRepeat);
    void release();
    /// Whether the key of an unmarked release is still down at the server: one half of a repeat.
    bool stillDownAtServer(const QKeyEvent &event) const;
    bool isHeldModifier(int qtKey) const;
    void quitIfStillHolding();
    void quit();
    void cancelChecks();

    Scheduler &m_scheduler;
    QuitKey m_key;
    HeldKeysProbe m_heldKeys;
    std::optional<Scheduler::TimePoint> m_holdStart;
    /// The end of the hold, armed at each new press.
    ScheduledCall m_check{m_scheduler};
    bool m_keyDown = false; // a press of the key was swallowed and its release has not come yet
    bool m_installed = false;
    bool m_quitRequested = false;
};

} // namespace kestrival
