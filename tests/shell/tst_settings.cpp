/*
 * Tests the settings sheet through its QML view and the objects behind it. Rig builds a
 * SettingsModel over a Preferences file, an AppState, local bookmarks, a fake folder chooser and
 * an autostart entry, all kept in a temporary folder. Rig::open() loads a host window, finds the
 * sheet in it and opens it. Each test drives the sheet by mouse or keyboard, then checks both the
 * QML items' properties and the state of those backing objects. Anything a test stores in the
 * preferences before open() is what the sheet shows when it first opens.
 */
#include "engine/state/appstate.h"
#include "platform/autostart.h"
#include "platform/bookmark.h"
#include "platform/preferences.h"
#include "shell/settings/settingsmodel.h"
#include "shell/theme/glasstheme.h"
#include "support/platformfakes.h"
#include "support/viewtestsupport.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kestrival;

namespace {

// The sheet in a window of the control panel's size, as the panel presents it.
const QByteArray hostQml = R"(
import QtQuick
import Kestrival
Window {
    width: 770
    height: 540
    visible: true
    required property SettingsModel settings
    property bool dark: true
    SettingsSheet { model: settings; theme: Glass.palette(dark); reduceMotion: true }
}
)";

/// A settings sheet on fakes: the folder chooser answers from a queue, the login item is a real
/// autostart entry in a throwaway folder.
struct Rig
{
    // Members are built in declaration order, so prefs, state, bookmarks, chooser and autostart
    // all exist before model takes references to them. Moving model above any of them would hand
    // it unbuilt objects. With no folder given, the autostart entry goes under
    // dir/config/autostart; aFailedChangeShowsItsReasonInRedUntilTheNextShowing relies on that
    // path when it puts a file at dir/config.
    explicit Rig(const QTemporaryDir &dir, const QString &autostartFolder = {})
        : prefs(dir.filePath(QStringLiteral("prefs.ini")))
        , autostart(autostartFolder.isEmpty() ? dir.filePath(QStringLiteral("config/autostart")) : autostartFolder,
                    QStringLiteral("/opt/kestrival/kestrival"))
        , model(state, prefs, bookmarks, chooser, autostart, test::pathsIn(dir))
    {
    }

    /// Opens the sheet in its window; null (and a failed test) when it does not show.
    QQuickWindow *open()
    {
        // Each call makes a fresh engine. The host field is declared after engine, so the window
        // is destroyed before the engine that created it.
        engine = test::makeEngine();
        QQmlComponent component(engine.get());
        // The URL gives the inline QML a location for error messages and for resolving relative
        // references; no file is read from it.
        component.setData(hostQml, QUrl(QStringLiteral("qrc:/settingstest/Host.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        // settings is a required property of the host, so it has to be supplied here at creation;
        // it cannot be set after the object is complete. The host field takes ownership of the
        // created window.
        host.reset(component.createWithInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(&model)}}));
        if (!host)
            qWarning().noquote() << component.errorString();
        // The cast yields null both when creation failed and when the root is not a window. Either
        // way the caller gets null.
        auto *window = qobject_cast<QQuickWindow *>(host.get());
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        window->requestActivate();
        // The sheet is found by its objectName and is only borrowed: it lives inside host's object
        // tree.
        sheet = test::findByName<QObject>(window, QStringLiteral("settingsSheet"));
        if (!sheet)
            return nullptr;
        // open is called by name through the meta-object system. The wait then polls the sheet's
        // opened property until it turns true or QTest's default timeout runs out, so a sheet that
        // never finishes opening yields null.
        QMetaObject::invokeMethod(sheet, "open");
        return QTest::qWaitFor([this] { return sheet->property("opened").toBool(); }) ? window : nullptr;
    }

    Preferences prefs;
    AppState state;
    LocalBookmarkService bookmarks;
    FakeFolderChooser chooser;
    XdgAutostart autostart;
    // Declared last among the parts it is given, as the constructor's initialiser order needs.
    SettingsModel model;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> host;
    // Non-owning; it is valid only while host holds the window, and it stays null until open()
    // finds the sheet.
    QObject *sheet = nullptr;
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With nothing set the row reads "Not set". One click on Change asks the chooser once, under
    // the shown title. The chosen folder then lands in AppState, in the stored path and in a
    // stored bookmark that resolves back to the same folder, and the row shows it.
    void sdkRowShowsThePathAndChangeSetsIt()
    {
        QTemporaryDir dir;
        QTemporaryDir chosen;
        Rig rig(dir);
        QQuickWindow *window = rig.open();
        QVERIFY(window);
        auto *row = test::findByName(window, QStringLiteral("sdkPathText"));
        auto *change = test::findByName(window, QStringLiteral("changeSdkButton"));
        QVERIFY(row && change);
        QCOMPARE(row->property("text").toString(), QStringLiteral("Not set"));
        QCOMPARE(test::accessibleName(change), QStringLiteral("Change…"));

        // The answer carries a trailing slash, yet the checks below expect chosen.path() without
        // one, so the model must store the folder without the slash.
        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path() + QStringLiteral("/"))};
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(change));
        QCOMPARE(rig.chooser.calls, 1);
        QCOMPARE(rig.chooser.titles, QStringList{QStringLiteral("Choose the Flutter SDK folder")});
        QCOMPARE(rig.state.sdkPath(), std::optional<QString>(chosen.path()));
        QCOMPARE(rig.prefs.sdkPath(), std::optional<QString>(chosen.path()));
        QVERIFY(rig.prefs.sdkBookmark());
        QCOMPARE(rig.bookmarks.resolve(*rig.prefs.sdkBookmark())->path, chosen.path());
        QCOMPARE(row->property("text").toString(), chosen.path());

        // A path longer than the row is cut in its middle, on one line.
        const QString longPath = QStringLiteral("/very") + QString(QStringLiteral("/long")).repeated(60) + QStringLiteral("/flutter");
        // Set straight on AppState, bypassing the chooser, to show the row follows the state. The
        // path is 5 + 60 × 5 + 8 = 313 characters long, far wider than the row.
        rig.state.setSdkPath(longPath);
        QCOMPARE(row->property("text").toString(), longPath);
        QCOMPARE(row->property("elide").toInt(), int(Qt::ElideMiddle));
        QVERIFY(row->property("truncated").toBool());
        // The row's right edge lies left of the button's left edge: the elided text never runs
        // under Change.
        QVERIFY(row->mapToScene(QPointF(row->width(), 0)).x() < change->mapToScene(QPointF(0, 0)).x());
    }

    // Only the "sdk" row gets a bin/flutter file. The "bin" row has the folder without the tool,
    // and "empty" has neither.
    void aFolderWithoutTheToolIsFlaggedBesideIt_data()
    {
        QTest::addColumn<QString>("layout"); // what the chosen folder holds
        QTest::addColumn<QString>("problem");
        const QString missing = QStringLiteral("No Flutter tool in this folder: bin/flutter is missing");
        QTest::newRow("an SDK") << "sdk" << QString();
        QTest::newRow("an empty folder") << "empty" << missing;
        QTest::newRow("bin without flutter") << "bin" << missing;
    }
    void aFolderWithoutTheToolIsFlaggedBesideIt()
    {
        QFETCH(QString, layout);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QTemporaryDir chosen;
        // Both the "sdk" and "bin" layouts need the bin folder.
        if (layout != QLatin1String("empty"))
            QVERIFY(QDir(chosen.path()).mkpath(QStringLiteral("bin")));
        if (layout == QLatin1String("sdk")) {
            QFile tool(chosen.filePath(QStringLiteral("bin/flutter")));
            // Opening for writing creates an empty file with default permissions and no execute
            // bit set here, and this row still expects no problem note.
            QVERIFY(tool.open(QIODevice::WriteOnly));
        }
        Rig rig(dir);
        QQuickWindow *window = rig.open();
        QVERIFY(window);
        auto *note = test::findByName(window, QStringLiteral("sdkProblemText"));
        auto *change = test::findByName(window, QStringLiteral("changeSdkButton"));
        QVERIFY(note && change);
        QVERIFY(!note->isVisible()); // nothing set, nothing to say

        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path())};
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(change));
        // The folder is kept even when the tool is missing; the problem only shows as a note
        // beside the row.
        QCOMPARE(rig.state.sdkPath(), std::optional<QString>(chosen.path())); // kept all the same
        QCOMPARE(note->isVisible(), !problem.isEmpty());
        QCOMPARE(note->property("text").toString(), problem);
        QCOMPARE(test::accessibleName(note), problem);
    }

    // Seeds a stored path, bookmark and state first, then starts the spies, so they count only
    // what the cancel itself causes.
    void cancellingTheChooserChangesNothing()
    {
        QTemporaryDir dir;
        Rig rig(dir);
        rig.prefs.setSdkPath(QStringLiteral("/opt/flutter"));
        rig.prefs.setSdkBookmark("kept");
        rig.state.setSdkPath(QStringLiteral("/opt/flutter"));
        QSignalSpy statePath(&rig.state, &AppState::sdkPathChanged);
        QSignalSpy stored(&rig.prefs, &Preferences::valueChanged);

        // An empty answer stands for the dialog being dismissed.
        rig.chooser.answers = {std::nullopt};
        // Called on the model directly; no window is opened in this test.
        rig.model.changeSDKFolder();
        QCOMPARE(rig.chooser.calls, 1);
        QCOMPARE(rig.model.sdkPathText(), QStringLiteral("/opt/flutter"));
        QCOMPARE(rig.state.sdkPath(), std::optional<QString>(QStringLiteral("/opt/flutter")));
        QCOMPARE(rig.prefs.sdkBookmark(), std::optional<QByteArray>("kept"));
        QCOMPARE(statePath.count(), 0);
        QCOMPARE(stored.count(), 0);
    }

    // Home is shortened to "~" only when a path lies under it at a folder boundary, so
    // /home/developer is not under /home/dev. A home of "/" shortens nothing. Places are joined
    // with commas, the last with "and", and two places take only "and".
    void sdkCaptionNamesTheFoldersLookedIn_data()
    {
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("caption");
        const QString lead = QStringLiteral("Without a folder set here, Kestrival looks for bin/flutter in ");
        QTest::newRow("home folders as ~")
            << QStringList{"/home/dev/flutter", "/opt/homebrew", "/usr/local", "/home/dev/development/flutter", "/home/dev/fvm/default"}
            << "/home/dev" << lead + "~/flutter, /opt/homebrew, /usr/local, ~/development/flutter and ~/fvm/default, in this order.";
        QTest::newRow("a sibling of home is not under it") << QStringList{"/home/dev/flutter", "/home/developer/flutter"}
                                                           << "/home/dev" << lead + "~/flutter and /home/developer/flutter, in this order.";
        QTest::newRow("root as home abbreviates nothing") << QStringList{"/flutter", "/usr/local"} << "/"
                                                          << lead + "/flutter and /usr/local, in this order.";
    }
    void sdkCaptionNamesTheFoldersLookedIn()
    {
        QFETCH(QStringList, roots);
        QFETCH(QString, home);
        QFETCH(QString, caption);
        // A static function of the model, checked without a Rig or window.
        QCOMPARE(SettingsModel::sdkLocationsCaption(roots, home), caption);
    }

    // A segment is marked only when the stored text matches its raw name exactly. An absent value
    // counts as "system", and capitalised or unknown text marks nothing. A click always stores the
    // segment's raw lowercase name.
    void pickerMarksTheStoredTextAndWritesTheRawText_data()
    {
        QTest::addColumn<QString>("stored"); // "-" for absent
        QTest::addColumn<QString>("marked"); // "" for none
        QTest::addColumn<QString>("chosen");
        QTest::newRow("absent is system") << "-" << "system" << "dark";
        QTest::newRow("system") << "system" << "system" << "light";
        QTest::newRow("dark") << "dark" << "dark" << "system";
        QTest::newRow("light") << "light" << "light" << "dark";
        QTest::newRow("capitalised is unknown") << "Dark" << "" << "dark";
        QTest::newRow("unknown text") << "sepia" << "" << "light";
    }
    void pickerMarksTheStoredTextAndWritesTheRawText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, marked);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        Rig rig(dir);
        if (stored != QLatin1String("-"))
            rig.prefs.setAppearanceMode(stored);
        QQuickWindow *window = rig.open();
        QVERIFY(window);

        const QStringList raws{"system", "dark", "light"};
        // Collects the raw names of every selected segment. A segment that cannot be found returns
        // a "missing …" entry instead, so the comparison fails with a readable value rather than
        // dereferencing null.
        auto markedSegments = [&] {
            QStringList found;
            for (const QString &raw : raws) {
                auto *segment = test::findByName(window, QStringLiteral("themeSegment_") + raw);
                if (!segment)
                    return QStringList{QStringLiteral("missing ") + raw};
                if (segment->property("selected").toBool())
                    found.append(raw);
            }
            return found;
        };
        QCOMPARE(markedSegments(), marked.isEmpty() ? QStringList() : QStringList{marked});

        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(test::findByName(window, QStringLiteral("themeSegment_") + chosen)));
        // Reads the raw text by key, so the exact string that was written is checked.
        QCOMPARE(rig.prefs.text(Preferences::appearanceModeKey), std::optional<QString>(chosen));
        QCOMPARE(markedSegments(), QStringList{chosen});
    }

    void launchAtLoginFollowsTheAutostartEntry()
    {
        QTemporaryDir dir;
        Rig rig(dir);
        QQuickWindow *window = rig.open();
        QVERIFY(window);
        auto *toggle = test::findByName(window, QStringLiteral("launchAtLoginToggle"));
        auto *error = test::findByName(window, QStringLiteral("loginErrorText"));
        QVERIFY(toggle && error);
        QCOMPARE(test::accessibleName(toggle), QStringLiteral("Launch at Login"));
        QVERIFY(test::accessibleState(toggle).checkable);
        QVERIFY(!test::accessibleState(toggle).checked);
        QVERIFY(!toggle->property("checked").toBool());

        // The first click creates the entry file, and the model and toggle report it enabled; the
        // second click deletes it.
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(toggle));
        QVERIFY(QFile::exists(rig.autostart.entryPath()));
        QVERIFY(rig.model.launchAtLogin());
        QVERIFY(toggle->property("checked").toBool());
        QVERIFY(test::accessibleState(toggle).checked);
        QVERIFY(!error->isVisible());

        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(toggle));
        QVERIFY(!QFile::exists(rig.autostart.entryPath()));
        QVERIFY(!toggle->property("checked").toBool());

        // The entry made elsewhere while the sheet was closed: the next showing reads it.
        rig.sheet->setProperty("visible", false);
        // Waits for the close to finish before changing the entry behind the sheet's back.
        QTRY_VERIFY(!rig.sheet->property("opened").toBool());
        // An empty optional from setEnabled means no error, which is what this comparison expects.
        QVERIFY(rig.autostart.setEnabled(true) == std::nullopt);
        QMetaObject::invokeMethod(rig.sheet, "open");
        QTRY_VERIFY(rig.sheet->property("opened").toBool());
        // The toggle reflects the entry made while the sheet was closed, so reopening reads the
        // system state again.
        QVERIFY(toggle->property("checked").toBool());
    }

    void aFailedChangeShowsItsReasonInRedUntilTheNextShowing()
    {
        QTemporaryDir dir;
        // A plain file named config sits where the autostart folder's parent should be, so making
        // dir/config/autostart fails with "Not a directory".
        QFile blocker(dir.filePath(QStringLiteral("config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // the autostart folder's parent is a file
        blocker.close();
        Rig rig(dir);
        QQuickWindow *window = rig.open();
        QVERIFY(window);
        auto *toggle = test::findByName(window, QStringLiteral("launchAtLoginToggle"));
        auto *error = test::findByName(window, QStringLiteral("loginErrorText"));
        QVERIFY(toggle && error);

        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(toggle));
        // The toggle stays off after the click because it shows the model's reported state, and
        // the write failed.
        QVERIFY(!toggle->property("checked").toBool()); // what the system reports, not the flip
        QVERIFY(error->isVisible());
        const QString reason = error->property("text").toString();
        QVERIFY2(reason.contains(QStringLiteral("Not a directory")), qPrintable(reason));
        // The host window sets dark to true, so the error takes the dark palette's red.
        QCOMPARE(error->property("color").value<QColor>(), GlassTheme::dark().red);
        // The reason is shown as plain text, so text from the system is never read as markup.
        QCOMPARE(error->property("textFormat").toInt(), int(Qt::PlainText));

        // Reopened: a new sheet starts without the text.
        QMetaObject::invokeMethod(rig.sheet, "close");
        QTRY_VERIFY(!rig.sheet->property("visible").toBool());
        QMetaObject::invokeMethod(rig.sheet, "open");
        QTRY_VERIFY(rig.sheet->property("opened").toBool());
        QVERIFY(!error->isVisible());
        QVERIFY(!toggle->property("checked").toBool());

        // A change that succeeds clears the text at once.
        QVERIFY(blocker.remove());
        // Set on the model directly; the sheet's text and toggle must follow without a click.
        rig.model.setLaunchAtLogin(true);
        QVERIFY(rig.model.loginError().isEmpty());
        QVERIFY(!error->isVisible());
        QVERIFY(toggle->property("checked").toBool());
    }

    void shortcutRowsShowTheBoundKeys()
    {
        QTemporaryDir dir;
        Rig rig(dir);
        QQuickWindow *window = rig.open();
        QVERIFY(window);
        // Only these two rows exist, so looking up shortcutRow_2 below must find nothing.
        const QList<QPair<QString, QString>> rows{{"Super+Shift+R", "Hot Reload"}, {"Ctrl+Super+Shift+R", "Hot Restart"}};
        for (int i = 0; i < rows.size(); ++i) {
            auto *row = test::findByName(window, QStringLiteral("shortcutRow_%1").arg(i));
            QVERIFY(row);
            auto *keys = test::findByName(row, QStringLiteral("shortcutKeys"));
            auto *title = test::findByName(row, QStringLiteral("shortcutTitle"));
            QCOMPARE(keys->property("text").toString(), rows[i].first);
            QCOMPARE(title->property("text").toString(), rows[i].second);
            // The keys sit left of the title in each row.
            QVERIFY(keys->x() < title->x()); // key combination on the left
        }
        QVERIFY(!test::findByName(window, QStringLiteral("shortcutRow_2")));
    }

    void sheetIs440WideAndCloses_data()
    {
        QTest::addColumn<bool>("withEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Done") << false;
    }
    // The host window is 770 by 540. The view must be exactly 440 wide and no taller than the
    // window, and either Escape or Done must close it.
    void sheetIs440WideAndCloses()
    {
        QFETCH(bool, withEscape);
        QTemporaryDir dir;
        Rig rig(dir);
        QQuickWindow *window = rig.open();
        QVERIFY(window);
        auto *view = test::findByName(window, QStringLiteral("settingsView"));
        QVERIFY(view);
        QCOMPARE(view->width(), 440.0);
        QVERIFY(view->height() <= window->height());
        // The closed signal is declared in QML, so the spy is set up by its signature string
        // rather than a member pointer.
        QSignalSpy closed(rig.sheet, SIGNAL(closed()));
        if (withEscape)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(test::findByName(window, QStringLiteral("doneButton"))));
        QTRY_VERIFY(!rig.sheet->property("visible").toBool());
        // Exactly one closed signal is emitted, whichever way the sheet is closed.
        QCOMPARE(closed.count(), 1);
    }

    // The sheet opens on its first control; every control is reached with Tab, in reading order,
    // the theme picker as one stop, and acts on Space or Return.
    void everyControlWorksFromTheKeyboard()
    {
        QTemporaryDir dir;
        QTemporaryDir chosen;
        Rig rig(dir);
        QQuickWindow *window = rig.open();
        QVERIFY(window);
        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path())};
        // Key_unknown presses nothing and only checks where focus starts. Return on Change picks
        // the queued folder and leaves focus in place. With no mode stored, the picker's stop is
        // its system segment. Backtab from the first control wraps round to Done.
        const QList<QPair<Qt::Key, QString>> steps{{Qt::Key_unknown, "changeSdkButton"},
                                                   {Qt::Key_Return, "changeSdkButton"},
                                                   {Qt::Key_Tab, "themeSegment_system"},
                                                   {Qt::Key_Tab, "launchAtLoginToggle"},
                                                   {Qt::Key_Return, "launchAtLoginToggle"},
                                                   {Qt::Key_Backtab, "themeSegment_system"},
                                                   {Qt::Key_Backtab, "changeSdkButton"},
                                                   {Qt::Key_Backtab, "doneButton"}};
        for (const auto &[key, name] : steps) {
            if (key != Qt::Key_unknown)
                QTest::keyClick(window, key);
            QVERIFY(window->activeFocusItem());
            QCOMPARE(window->activeFocusItem()->objectName(), name);
        }
        // The Return on Change went through the chooser just as a click would.
        QCOMPARE(rig.state.sdkPath(), std::optional<QString>(chosen.path()));
        QVERIFY(rig.autostart.isEnabled());
        // Focus ended on Done, so Return closes the sheet.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!rig.sheet->property("visible").toBool());
    }

    // The theme picker is a radio group: one Tab stop (the chosen segment, or the first while the
    // stored text is none of the modes), and the arrows move and choose.
    void arrowsChooseTheTheme_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("tabStop");
        QTest::addColumn<QString>("afterRight");
        QTest::newRow("system chosen") << "system" << "themeSegment_system" << "dark";
        QTest::newRow("light chosen") << "light" << "themeSegment_light" << "light"; // the last stays
        QTest::newRow("none chosen") << "Dark" << "themeSegment_system" << "dark";
    }
    void arrowsChooseTheTheme()
    {
        QFETCH(QString, stored);
        QFETCH(QString, tabStop);
        QFETCH(QString, afterRight);
        QTemporaryDir dir;
        Rig rig(dir);
        rig.prefs.setAppearanceMode(stored);
        QQuickWindow *window = rig.open();
        QVERIFY(window);
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("changeSdkButton"));
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem()->objectName(), tabStop);
        QCOMPARE(rig.prefs.appearanceMode(), stored); // reaching the picker chooses nothing
        QTest::keyClick(window, Qt::Key_Home); // no key of the picker's
        // Traced for "system": Right gives dark, Right gives light, Left gives dark, Left gives
        // system, Left stays on system, Down gives dark, Up gives system. Down and Up act as Right
        // and Left.
        const QList<QPair<Qt::Key, QString>> steps{{Qt::Key_Right, afterRight}, {Qt::Key_Right, "light"},
                                                   {Qt::Key_Left, "dark"},      {Qt::Key_Left, "system"},
                                                   {Qt::Key_Left, "system"}, // the first stays
                                                   {Qt::Key_Down, "dark"},      {Qt::Key_Up, "system"}};
        for (const auto &[key, mode] : steps) {
            QTest::keyClick(window, key);
            QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("themeSegment_") + mode);
            // Each arrow press both moves focus and stores the mode at once.
            QCOMPARE(rig.prefs.appearanceMode(), mode);
        }
        // Still one stop: Tab leaves the picker.
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("launchAtLoginToggle"));
    }
};

// Runs each private slot in declaration order; each *_data slot supplies the rows its matching
// test runs once per row.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
