/*
 * Tests the hotkey manager against a fake backend that records, on a shared Display, each install,
 * removal, grab attempt and held grab, and that lets a test press a combination through the stored
 * handler. A test builds a manager whose reload and restart actions append to a log, calls
 * registerKeys or handleHotKeyEvent, then compares the log and the Display records. It covers
 * which combinations fire, all-or-nothing registration, repeated register and unregister calls,
 * and an action that destroys its own manager. It also covers the X11 backend's environment check
 * and whether the shown texts agree with the binding table.
 */
#include "engine/hotkeys/hotkeybindings.h"
#include "engine/hotkeys/hotkeymanager.h"
#include "platform/x11hotkeybackend.h"

#include <QTest>

#include <memory>

using namespace kestrival;

namespace {

/// What the fake display saw; outlives the backend, which the manager owns.
struct Display
{
    // When false, installHandler fails before storing anything, which stands for having no display
    // at all.
    bool handlerAvailable = true;
    QList<unsigned> refusedIds; ///< binding ids whose combination another program holds
    int installs = 0;
    int removals = 0;
    // Every grab call lands here, refused or not; grabbed holds only the successes, and ungrab
    // removes one matching entry from it.
    QList<unsigned> grabAttempts;
    QList<unsigned> grabbed;
    // Set by installHandler and cleared by removeHandler; press goes through it, so pressing after
    // a removal does nothing.
    HotkeyBackend::PressHandler handler;

    void press(const HotkeyCombination &combination)
    {
        if (handler)
            handler(combination);
    }
};

// Looks up the binding whose combination equals the given one; an unbound combination gives 0, so
// grabs and ungrabs of it are recorded under 0.
unsigned idOf(const HotkeyCombination &combination)
{
    for (const HotkeyBinding &binding : hotkeyBindings) {
        if (binding.combination == combination)
            return binding.id;
    }
    return 0;
}

// Each override changes only the Display records, so tests can inspect them after the manager has
// destroyed the backend.
class FakeBackend : public HotkeyBackend
{
public:
    explicit FakeBackend(Display &display) : m_display(display) {}

    // A failure returns before the count, so installs counts only successful installs, which
    // allOrNothing compares with removals.
    bool installHandler(PressHandler onPress) override
    {
        if (!m_display.handlerAvailable)
            return false;
        ++m_display.installs;
        m_display.handler = std::move(onPress);
        return true;
    }
    void removeHandler() override
    {
        ++m_display.removals;
        m_display.handler = nullptr;
    }
    // The attempt is recorded before the refusal check, so a refused grab still shows that it was
    // tried.
    bool grab(const HotkeyCombination &combination) override
    {
        const unsigned id = idOf(combination);
        m_display.grabAttempts.append(id);
        if (m_display.refusedIds.contains(id))
            return false;
        m_display.grabbed.append(id);
        return true;
    }
    void ungrab(const HotkeyCombination &combination) override { m_display.grabbed.removeOne(idOf(combination)); }

private:
    Display &m_display;
};

// Members are built in declaration order: display and log exist before the manager receives
// lambdas and a backend that refer to them. They are destroyed in reverse, so the manager releases
// its grabs while display is still alive.
struct Fixture
{
    Fixture()
        : manager([this] { log << "reload"; }, [this] { log << "restart"; }, std::make_unique<FakeBackend>(display))
    {
    }
    Display display;
    QStringList log;
    HotkeyManager manager;
};

// Copies exactly size() bytes, because a string_view need not end in a NUL.
QString text(std::string_view view) { return QString::fromUtf8(view.data(), qsizetype(view.size())); }

HotkeyCombination combo(std::string_view key, HotkeyModifiers modifiers) { return {key, modifiers}; }

constexpr auto Shift = HotkeyModifier::Shift;
constexpr auto Control = HotkeyModifier::Control;
constexpr auto Super = HotkeyModifier::Super;
constexpr auto Alt = HotkeyModifier::Alt;

} // namespace

class TestHotkeyManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only R with exactly Super+Shift (reload) or Ctrl+Super+Shift (restart) fires; a missing or
    // extra modifier, an Other modifier, or the neighbouring key AD05 gives an empty log.
    void pressedCombinations_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<HotkeyModifiers>("modifiers");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("Super+Shift+R") << "AD04" << (Super | Shift) << QStringList{"reload"};
        QTest::newRow("Ctrl+Super+Shift+R") << "AD04" << (Control | Super | Shift) << QStringList{"restart"};
        QTest::newRow("Super+R") << "AD04" << HotkeyModifiers(Super) << QStringList{};
        QTest::newRow("Shift+R") << "AD04" << HotkeyModifiers(Shift) << QStringList{};
        QTest::newRow("Ctrl+Shift+R") << "AD04" << (Control | Shift) << QStringList{};
        QTest::newRow("Alt+Super+Shift+R") << "AD04" << (Alt | Super | Shift) << QStringList{};
        QTest::newRow("another modifier too")
            << "AD04" << (Super | Shift | HotkeyModifier::Other) << QStringList{};
        QTest::newRow("R alone") << "AD04" << HotkeyModifiers() << QStringList{};
        QTest::newRow("the key beside R") << "AD05" << (Super | Shift) << QStringList{};
    }

    void pressedCombinations()
    {
        QFETCH(QString, key);
        QFETCH(HotkeyModifiers, modifiers);
        QFETCH(QStringList, expected);
        Fixture f;
        f.manager.registerKeys();
        QVERIFY(f.manager.isRegistered());
        // Kept in a local so the string_view handed to combo stays valid across both presses.
        const std::string keyName = key.toStdString();
        f.display.press(combo(keyName, modifiers));
        QCOMPARE(f.log, expected);
        f.display.press(combo(keyName, modifiers)); // once per press
        QCOMPARE(f.log, expected + expected);
    }

    void hotKeyIds_data()
    {
        QTest::addColumn<unsigned>("id");
        QTest::addColumn<QStringList>("expected");
        // Ids 1 and 2 run reload and restart directly, without registerKeys; 0 and 3 match no
        // binding and leave the log empty.
        QTest::newRow("1") << 1u << QStringList{"reload"};
        QTest::newRow("2") << 2u << QStringList{"restart"};
        QTest::newRow("0") << 0u << QStringList{};
        QTest::newRow("3") << 3u << QStringList{};
    }

    void hotKeyIds()
    {
        QFETCH(unsigned, id);
        QFETCH(QStringList, expected);
        Fixture f;
        f.manager.handleHotKeyEvent(id);
        QCOMPARE(f.log, expected);
    }

    void allOrNothing_data()
    {
        QTest::addColumn<bool>("handlerAvailable");
        QTest::addColumn<QList<unsigned>>("refused");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QList<unsigned>>("attempts");

        // When one combination is taken, both grabs are still attempted. With no handler, nothing
        // is attempted at all.
        QTest::newRow("both free") << true << QList<unsigned>{} << true << QList<unsigned>{1, 2};
        QTest::newRow("reload taken") << true << QList<unsigned>{1} << false << QList<unsigned>{1, 2};
        QTest::newRow("restart taken") << true << QList<unsigned>{2} << false << QList<unsigned>{1, 2};
        QTest::newRow("both taken") << true << QList<unsigned>{1, 2} << false << QList<unsigned>{1, 2};
        QTest::newRow("no display") << false << QList<unsigned>{} << false << QList<unsigned>{};
    }

    void allOrNothing()
    {
        QFETCH(bool, handlerAvailable);
        QFETCH(QList<unsigned>, refused);
        QFETCH(bool, registered);
        QFETCH(QList<unsigned>, attempts);

        Fixture f;
        f.display.handlerAvailable = handlerAvailable;
        f.display.refusedIds = refused;
        f.manager.registerKeys();
        QCOMPARE(f.manager.isRegistered(), registered);
        QCOMPARE(f.display.grabAttempts, attempts);
        if (registered) {
            QCOMPARE(f.display.grabbed, (QList<unsigned>{1, 2}));
            QVERIFY(f.display.handler);
        } else {
            // Nothing stays behind: no grab, no handler; the free combination is silent too.
            QVERIFY(f.display.grabbed.isEmpty());
            QVERIFY(!f.display.handler);
            // Each successful install is matched by a removal, so a failed registration leaves no
            // handler installed.
            QCOMPARE(f.display.removals, f.display.installs);
        }

        // Once the other program lets go, a later call registers both.
        f.display.handlerAvailable = true;
        // Lifts every refusal, so the same manager must now register fully on a second call.
        f.display.refusedIds.clear();
        f.manager.registerKeys();
        QVERIFY(f.manager.isRegistered());
        QCOMPARE(f.display.grabbed, (QList<unsigned>{1, 2}));
        f.display.press(hotkeyBinding(HotkeyAction::reload).combination);
        QCOMPARE(f.log, QStringList{"reload"});
    }

    void registerAndUnregisterAreIdempotent()
    {
        Display display;
        QStringList log;
        {
            HotkeyManager manager([&] { log << "reload"; }, [&] { log << "restart"; },
                                  std::make_unique<FakeBackend>(display));
            manager.registerKeys();
            manager.registerKeys();
            // The second call changes nothing: one install and two grab attempts, one for each
            // binding, all from the first call.
            QCOMPARE(display.installs, 1);
            QCOMPARE(display.grabAttempts.size(), 2);

            manager.unregister();
            manager.unregister();
            QVERIFY(!manager.isRegistered());
            QVERIFY(display.grabbed.isEmpty());
            // The second unregister removes nothing more, so removals stays at 1.
            QCOMPARE(display.removals, 1);
            display.press(hotkeyBinding(HotkeyAction::reload).combination);
            QVERIFY(log.isEmpty());

            manager.registerKeys();
            QVERIFY(manager.isRegistered());
            QCOMPARE(display.grabbed, (QList<unsigned>{1, 2}));
            display.press(hotkeyBinding(HotkeyAction::restart).combination);
            QCOMPARE(log, QStringList{"restart"});
        }
        // Dropping the manager released everything.
        QVERIFY(display.grabbed.isEmpty());
        // Two removals: one from the explicit unregister, one from the destructor after the second
        // registration.
        QCOMPARE(display.removals, 2);
        QVERIFY(!display.handler);
    }

    void actionMayUnregister()
    {
        Display display;
        std::unique_ptr<HotkeyManager> manager;
        int reloads = 0;
        manager = std::make_unique<HotkeyManager>(
            [&] {
                ++reloads;
                // Resets the manager from inside its own press callback. The test then expects
                // exactly one reload and no grabs left, so the manager must not use itself after
                // the action returns.
                manager.reset();
            },
            [] {}, std::make_unique<FakeBackend>(display));
        manager->registerKeys();
        display.press(hotkeyBinding(HotkeyAction::reload).combination);
        QCOMPARE(reloads, 1);
        QVERIFY(display.grabbed.isEmpty());
    }

    void displayEnvironment_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("usable");
        // Usable only with a non-empty DISPLAY and no sign of offscreen or Wayland in
        // QT_QPA_PLATFORM, XDG_SESSION_TYPE or WAYLAND_DISPLAY.
        QTest::newRow("X11 session") << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11"} << true;
        QTest::newRow("Qt on xcb") << QStringList{"DISPLAY=:1", "QT_QPA_PLATFORM=xcb"} << true;
        QTest::newRow("no display") << QStringList{"XDG_SESSION_TYPE=x11"} << false;
        QTest::newRow("empty display") << QStringList{"DISPLAY="} << false;
        QTest::newRow("offscreen") << QStringList{"DISPLAY=:0", "QT_QPA_PLATFORM=offscreen"} << false;
        QTest::newRow("Qt on Wayland") << QStringList{"DISPLAY=:0", "QT_QPA_PLATFORM=wayland"} << false;
        QTest::newRow("Wayland session") << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=wayland"} << false;
        QTest::newRow("Wayland display") << QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"} << false;
    }

    void displayEnvironment()
    {
        QFETCH(QStringList, variables);
        QFETCH(bool, usable);
        QProcessEnvironment environment;
        for (const QString &variable : variables)
            environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
        QCOMPARE(X11HotkeyBackend::displayUsable(environment), usable);

        if (!usable) {
            // The real backend then fails quietly, without touching any display.
            int calls = 0;
            // Built only for unusable environments, where registerKeys must fail and leave the
            // manager unregistered.
            HotkeyManager manager([&] { ++calls; }, [&] { ++calls; },
                                  std::make_unique<X11HotkeyBackend>(environment));
            manager.registerKeys();
            QVERIFY(!manager.isRegistered());
        }
    }

    // The texts the windows show must name exactly the keys bound.
    void displayTextsMatchTheBindings()
    {
        // For "Ctrl+Super+Shift+R", every part but the last is a modifier and the last is the key.
        // An unknown modifier name maps to Other, so any misspelling fails the comparison.
        const auto modifiersIn = [](std::string_view view) {
            const QStringList parts = text(view).split('+');
            HotkeyModifiers modifiers;
            for (const QString &part : parts.mid(0, parts.size() - 1)) {
                if (part == "Ctrl")
                    modifiers |= Control;
                else if (part == "Super")
                    modifiers |= Super;
                else if (part == "Shift")
                    modifiers |= Shift;
                else if (part == "Alt")
                    modifiers |= Alt;
                else
                    modifiers |= HotkeyModifier::Other;
            }
            return std::pair{modifiers, parts.constLast()};
        };
        for (const HotkeyBinding &binding : hotkeyBindings) {
            // Both the hint and the shortcut text of every binding are checked the same way.
            for (std::string_view shown : {binding.hint, binding.shortcut}) {
                const auto [modifiers, key] = modifiersIn(shown);
                QCOMPARE(modifiers, binding.combination.modifiers);
                QCOMPARE(key, QStringLiteral("R"));
            }
            // Each binding's key must equal hotkeyKeyR, which ties the shown "R" to the bound key.
            QCOMPARE(text(binding.combination.key), text(hotkeyKeyR));
        }
        QCOMPARE(text(hotkeyBinding(HotkeyAction::reload).title), "Hot Reload");
        QCOMPARE(text(hotkeyBinding(HotkeyAction::restart).title), "Hot Restart");
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestHotkeyManager)
#include "tst_hotkeymanager.moc"
