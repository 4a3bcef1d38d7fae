/*
 * Checks the menu bar model through a shared panel fixture: the status text and colour follow the
 * attach state, a file watcher exists only while auto-reload is on and a selected project folder
 * exists, and hotkeys are installed once and act on a later event-loop turn. The watcher follows
 * the project selection, so only saves in the selected project ask the fixture's session for
 * anything. Saves are simulated by appending to files. The fixture's virtual scheduler is advanced
 * by the watcher's debounce so that debounced changes fire without waiting in real time.
 */
#include "panelfixture.h"

#include "engine/hotkeys/hotkeybindings.h"
#include "engine/hotkeys/hotkeymanager.h"
#include "engine/watch/filewatcher.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace kestrival;

namespace {
// Appends rather than truncates, so the file keeps its content while still registering as changed;
// a failing QVERIFY here returns only from this helper, and the calling test goes on, marked
// failed.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write("// saved\n");
}

// A null watcher gives an empty string, so a comparison against an expected path fails with a
// readable value instead of dereferencing null.
QString libOf(const FileWatcher *watcher)
{
    return watcher ? watcher->libDirectory().toLocalFile() : QString();
}
} // namespace

class TestMenuBarModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One status change must emit statusChanged exactly once, and the pill text puts "Error: " in
    // front of the message.
    void statusPillFollowsTheState()
    {
        test::PanelFixture f;
        QSignalSpy changed(&f.model, &MenuBarModel::statusChanged);
        f.state.setStatus(AttachStatus::error(QStringLiteral("Flutter SDK not found")));
        QCOMPARE(f.model.statusText(), QStringLiteral("Error: Flutter SDK not found"));
        QCOMPARE(f.model.currentStatusColor(), QColor(255, 59, 48));
        QCOMPARE(changed.count(), 1);
    }

    // The project added last ("b") is the selected one, which is why turning auto-reload on
    // watches b first.
    void watcherMovesWithTheSelectedProject()
    {
        test::PanelFixture f;
        const QString a = f.addProject(QStringLiteral("a"));
        const QString b = f.addProject(QStringLiteral("b"));
        QVERIFY(!f.model.watcher()); // auto-reload is off

        f.model.setAutoReloadIsOn(true);
        QVERIFY(f.state.autoReloadEnabled());
        QCOMPARE(libOf(f.model.watcher()), b + QStringLiteral("/lib"));
        QCOMPARE(f.model.watcher()->pubspecURL().toLocalFile(), b + QStringLiteral("/pubspec.yaml"));
        QVERIFY(f.model.watcher()->isWatching());

        f.model.project()->selectProjectAt(1); // a
        QCOMPARE(libOf(f.model.watcher()), a + QStringLiteral("/lib"));

        // A save in the project left behind reloads nothing; one in the selected project does.
        touch(b + QStringLiteral("/lib/main.dart"));
        touch(a + QStringLiteral("/lib/main.dart"));
        // Each retry advances the virtual scheduler by one debounce interval and pumps events; the
        // comma expression makes only the last operand the condition, with 5000 ms bounding the
        // retries.
        QTRY_VERIFY_WITH_TIMEOUT((f.scheduler.advance(FileWatcher::debounce), QCoreApplication::processEvents(),
                                  f.session.calls.contains(QStringLiteral("reload"))),
                                 5000);
        // Exactly one call: the earlier save in b, the project no longer selected, must add
        // nothing.
        QCOMPARE(f.session.calls, QStringList{"reload"});
        // A pubspec change asks for a restart, not a reload.
        touch(a + QStringLiteral("/pubspec.yaml"));
        QTRY_VERIFY_WITH_TIMEOUT((f.scheduler.advance(FileWatcher::debounce), QCoreApplication::processEvents(),
                                  f.session.calls.contains(QStringLiteral("restart"))),
                                 5000);

        f.model.setAutoReloadIsOn(false);
        QVERIFY(!f.model.watcher());
        QVERIFY(!f.state.autoReloadEnabled());
    }

    // Auto-reload is a stored setting apart from having something to watch; the watcher is made
    // once a project becomes selected.
    void autoReloadWithoutAProjectWaitsForOne()
    {
        test::PanelFixture f;
        f.model.setAutoReloadIsOn(true); // empty list: on, but nothing to watch
        QVERIFY(f.state.autoReloadEnabled());
        QVERIFY(!f.model.watcher());
        const QString added = f.addProject(QStringLiteral("added")); // adding selects it
        QCOMPARE(libOf(f.model.watcher()), added + QStringLiteral("/lib"));
    }

    // A project whose folder was removed after adding still lets auto-reload switch on, but no
    // watcher is made for the missing path.
    void aStaleProjectGetsNoWatcher()
    {
        test::PanelFixture f;
        const QString gone = f.addProject(QStringLiteral("gone"));
        QVERIFY(QDir(gone).removeRecursively());
        f.model.setAutoReloadIsOn(true);
        QVERIFY(f.state.autoReloadEnabled());
        QVERIFY(!f.model.watcher());
    }

    // Two appearances install the key handler once and grab two combinations, the reload and
    // restart ones fired below.
    void hotKeysAreMadeOnceAndActOnALaterTurn()
    {
        test::PanelFixture f;
        QVERIFY(!f.model.hotkeyManager());
        f.model.appeared();
        f.model.appeared();
        QVERIFY(f.model.hotkeyManager() && f.model.hotkeyManager()->isRegistered());
        QCOMPARE(f.display.installs, 1);
        QCOMPARE(f.display.grabbed.size(), 2);

        // The fixture's handler is called directly with each binding's combination, as a key press
        // would reach it.
        f.display.handler(hotkeyBinding(HotkeyAction::reload).combination);
        f.display.handler(hotkeyBinding(HotkeyAction::restart).combination);
        QVERIFY(f.session.calls.isEmpty()); // not from inside the key handler
        QCoreApplication::processEvents();
        QCOMPARE(f.session.calls, (QStringList{"reload", "restart"}));
    }

    // The store's selected entry holds "dev" while the model shows a local "stale"; appeared must
    // reload the fields from the store over the local edit.
    void appearingLoadsTheProjectFields()
    {
        test::PanelFixture f;
        f.addProject(QStringLiteral("a"));
        f.store.updateSelected(QStringLiteral("dev"), std::nullopt);
        f.model.project()->setFlavorText(QStringLiteral("stale"));
        f.model.appeared();
        QCOMPARE(f.model.project()->flavorText(), QStringLiteral("dev"));
    }
};

QTEST_GUILESS_MAIN(TestMenuBarModel)
#include "tst_menubarmodel.moc"
