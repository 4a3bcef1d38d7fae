#pragma once

#include "engine/core/scheduler.h"

#include <QObject>

#include <chrono>
#include <optional>
#include <vector>

class QKeyEvent;

namespace kestrival {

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
/// swallows each one of the quit key. A press starts a hold and asks for the warning; a release of
/// the key with the modifier still down ends it and dismisses the warning; 1.5 s after a press,
/// or at a key repeat that late, a hold still going asks to quit. Releasing the modifier first
/// does not end the hold. Under X11 a held key repeats as release/press pairs, both marked as
/// auto-repeat: those neither end nor start a hold. Once it has asked to quit it stays quiet.
class QuitGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds holdDuration{1500};

    QuitGuard(Scheduler &scheduler, QuitKey key, QObject *parent = nullptr);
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
    void quitIfStillHolding();
    void quit();
    void cancelChecks();

    Scheduler &m_scheduler;
    QuitKey m_key;
    std::optional<Scheduler::TimePoint> m_holdStart;
    std::vector<Scheduler::Handle> m_checks;
    bool m_installed = false;
    bool m_quitRequested = false;
};

} // namespace kestrival
