#include "shell/app/quitguard.h"

#include "engine/hotkeys/hotkeybindings.h"
#include "platform/x11keynames.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace kestrival {

Q_LOGGING_CATEGORY(lcQuitGuard, "kestrival.quit")

namespace {

Qt::KeyboardModifiers qtModifiers(HotkeyModifiers modifiers)
{
    Qt::KeyboardModifiers result;
    if (modifiers & HotkeyModifier::Shift)
        result |= Qt::ShiftModifier;
    if (modifiers & HotkeyModifier::Control)
        result |= Qt::ControlModifier;
    if (modifiers & HotkeyModifier::Alt)
        result |= Qt::AltModifier;
    if (modifiers & HotkeyModifier::Super)
        result |= Qt::MetaModifier;
    return result;
}

quint32 nativeScanCodeOf(std::string_view keyName)
{
#if QT_CONFIG(xcb)
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        for (const auto &[name, keycode] : readX11KeyNames(x11->connection())) {
            if (name == keyName)
                return keycode;
        }
    }
#endif
    // Wayland compositors, and X servers without XKB names, number the keys as evdev does.
    return standardKeycodeOf(keyName).value_or(0);
}

} // namespace

QuitKey QuitKey::fromBinding()
{
    const QuitKey key{nativeScanCodeOf(quitKeyBinding.combination.key), qtModifiers(quitKeyBinding.combination.modifiers)};
    // Written as a person reads it (the console shows it), not as the flags' debug form.
    const std::string_view shortcut = quitKeyBinding.shortcut;
    qCDebug(lcQuitGuard).noquote() << "quit key:" << QString::fromLatin1(shortcut.data(), qsizetype(shortcut.size()))
                                   << "on scan code" << key.nativeScanCode;
    return key;
}

bool QuitKey::matches(const QKeyEvent &event) const
{
    return nativeScanCode != 0 && event.nativeScanCode() == nativeScanCode && (event.modifiers() & modifiers) == modifiers;
}

QuitGuard::HeldKeysProbe QuitGuard::displayProbe()
{
    return []() -> std::optional<HeldKeys> {
#if QT_CONFIG(xcb)
        if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
            return readX11HeldKeys(x11->connection());
#endif
        return std::nullopt;
    };
}

QuitGuard::QuitGuard(Scheduler &scheduler, QuitKey key, HeldKeysProbe heldKeys, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_key(key), m_heldKeys(std::move(heldKeys))
{
}

QuitGuard::~QuitGuard()
{
    remove();
}

void QuitGuard::install()
{
    if (m_installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void QuitGuard::remove()
{
    cancelChecks();
    if (!m_installed)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

bool QuitGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationStateChange && QGuiApplication::applicationState() != Qt::ApplicationActive) {
        // The key's release, if it comes, goes to another application.
        m_keyDown = false;
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool ours = m_key.matches(*key);
    if (type == QEvent::KeyRelease && !key->isAutoRepeat()) {
        // Letting go of the modifier breaks the hold; the release itself is not ours to take.
        if (isHeldModifier(key->key())) {
            if (m_holdStart && !stillDownAtServer(*key))
                release();
            return false;
        }
        if (m_keyDown && m_key.nativeScanCode != 0 && key->nativeScanCode() == m_key.nativeScanCode) {
            // A repeat Qt did not recognise: taken or passed as a marked one would be.
            if (stillDownAtServer(*key))
                return ours;
            // The key's own release, whatever is still held with it: its press never got through,
            // so neither does its release.
            m_keyDown = false;
            release();
            return true;
        }
    }
    if (!ours)
        return false;
    switch (type) {
    case QEvent::ShortcutOverride:
        // Accepted, no shortcut takes the key: it comes back here as a key press.
        event->accept();
        break;
    case QEvent::KeyPress:
        press(key->isAutoRepeat());
        break;
    default:
        if (!key->isAutoRepeat()) {
            m_keyDown = false;
            release();
        }
        break;
    }
    return true;
}

bool QuitGuard::stillDownAtServer(const QKeyEvent &event) const
{
    const std::optional<HeldKeys> held = m_heldKeys ? m_heldKeys() : std::nullopt;
    return held && held->isDown(event.nativeScanCode());
}

bool QuitGuard::isHeldModifier(int qtKey) const
{
    switch (qtKey) {
    case Qt::Key_Control:
        return m_key.modifiers.testFlag(Qt::ControlModifier);
    case Qt::Key_Shift:
        return m_key.modifiers.testFlag(Qt::ShiftModifier);
    case Qt::Key_Alt:
        return m_key.modifiers.testFlag(Qt::AltModifier);
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return m_key.modifiers.testFlag(Qt::MetaModifier);
    default:
        return false;
    }
}

void QuitGuard::press(bool autoRepeat)
{
    if (m_quitRequested)
        return;
    if (autoRepeat || m_keyDown) {
        // The key is held: it repeats, whether marked so or not.
        if (m_holdStart && m_scheduler.now() - *m_holdStart >= holdDuration)
            quit();
        return;
    }
    // A new press starts the hold over: it must last the full time from here.
    m_keyDown = true;
    cancelChecks();
    m_holdStart = m_scheduler.now();
    Q_EMIT warningRequested();
    m_check.start(holdDuration, [this] { quitIfStillHolding(); });
}

void QuitGuard::release()
{
    cancelChecks();
    if (!m_holdStart)
        return;
    m_holdStart.reset();
    Q_EMIT warningDismissed();
}

void QuitGuard::quitIfStillHolding()
{
    if (!m_holdStart || m_scheduler.now() - *m_holdStart < holdDuration)
        return;
    // A release the server has seen but this application not yet (a busy machine) ends the hold.
    if (const std::optional<HeldKeys> held = m_heldKeys ? m_heldKeys() : std::nullopt) {
        if (!held->isDown(m_key.nativeScanCode) || (held->modifiers & m_key.modifiers) != m_key.modifiers) {
            release();
            return;
        }
    }
    quit();
}

void QuitGuard::quit()
{
    m_quitRequested = true;
    m_holdStart.reset();
    cancelChecks();
    Q_EMIT warningDismissed();
    Q_EMIT quitRequested();
}

void QuitGuard::cancelChecks()
{
    m_check.cancel();
}

} // namespace kestrival
