/*
 * Tests the onboarding wizard that picks a Flutter SDK folder in two ways: as plain rules on an
 * OnboardingWizard built over fakes, and through the real sheet in the main window. The rule tests
 * use a Rig whose detection lambda returns a fixed list and counts its calls. They drive select,
 * chooseDifferentFolder and continueClicked directly, then check AppState, Preferences and
 * bookmarks. The sheet tests use a SheetRig over a temporary home and open the sheet by setting
 * showOnboarding, then click, type and inspect named QML items. init clears the shared settings
 * file first, so stored paths and bookmarks never carry from one test to the next.
 */
#include "engine/core/virtualscheduler.h"
#include "engine/state/appstate.h"
#include "platform/bookmark.h"
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "shell/onboarding/onboardingwizard.h"
#include "shell/onboarding/sdklocation.h"
#include "support/settingsfile.h"
#include "support/platformfakes.h"
#include "support/apprig.h"
#include "support/apprig.h"
#include "support/viewtestsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace kestrival;

namespace {

/// A wizard on fakes: the candidate list is given, the folder chooser answers from a queue.
struct Rig
{
    // The detection lambda captures this and a copy of found, so each call raises detections and
    // returns the same list. The wizard's last two arguments are the folders its caption names,
    // built from home: home + "/flutter" and "/opt/homebrew".
    Rig(const QString &prefsFile, QStringList found, QString home = QStringLiteral("/home/x"))
        : prefs(prefsFile)
        , wizard(state, prefs, bookmarks, chooser, [this, found] { ++detections; return found; }, home,
                 {home + "/flutter", "/opt/homebrew"})
    {
    }

    Preferences prefs;
    AppState state;
    LocalBookmarkService bookmarks;
    FakeFolderChooser chooser;
    // Counts how often the wizard asked for candidates; candidatesAreLoadedOncePerShowing expects
    // 1 after two loads.
    int detections = 0;
    // Declared after every member it is built from, because members are initialised in declaration
    // order; moving it up would hand the wizard objects not yet constructed.
    OnboardingWizard wizard;
};

// Makes root/bin and an empty root/bin/flutter file, the layout the tests treat as an SDK. A
// failing QVERIFY here only returns from this helper, so the failure is recorded but the caller
// goes on.
void makeSdk(const QString &root)
{
    QVERIFY(QDir().mkpath(root + "/bin"));
    // Opening for writing creates the empty file, and the QFile destructor closes it when the
    // helper returns.
    QFile flutter(root + "/bin/flutter");
    QVERIFY(flutter.open(QIODevice::WriteOnly));
}

/// The main window on a throwaway home, its well-known SDK folders there too, with a fake folder
/// chooser. With `sdks`, SDKs stand in ~/flutter and in the homebrew root, and in no other.
struct SheetRig
{
    // tmp is declared before paths and main, so the temporary directory exists before rootsIn
    // reads it, and it is destroyed after the app that used its folders.
    SheetRig(const QString &prefsFile, bool sdks, bool systemDark = false)
        : paths(rootsIn(tmp))
        , main(prefsFile, paths, systemDark)
    {
        // The SDKs are written before openSheet loads the window, so they are on disk when the
        // sheet lists its candidates.
        if (sdks) {
            makeSdk(paths.home + "/flutter");
            makeSdk(paths.homebrewRoot);
        }
    }

    // Puts every searched root inside the temporary directory, e.g. <tmp>/home and
    // <tmp>/opt/homebrew, so the sheet only sees folders this test made.
    static EnginePaths rootsIn(const QTemporaryDir &dir)
    {
        EnginePaths p;
        p.home = dir.filePath("home");
        p.homebrewRoot = dir.filePath("opt/homebrew");
        p.usrLocalRoot = dir.filePath("usr/local");
        return p;
    }

    /// Shows the main window (770 by 800, active) and opens the sheet, which the launch alone
    /// does not.
    bool openSheet()
    {
        // Returns false at the first failed step, so a caller's single QVERIFY(openSheet()) covers
        // loading, activation and opening.
        if (!main.load())
            return false;
        // The width matters: sheetClosesOnlyOnContinue expects a 480-wide sheet at x 145, which is
        // (770 − 480) / 2, centred in this window.
        main.window->resize(770, 800);
        main.window->requestActivate();
        if (!QTest::qWaitForWindowActive(main.window))
            return false;
        // If the sheet is already found here, it was created before being asked for, and that
        // counts as failure.
        if (test::findByName<QObject>(main.window, "onboardingSheet"))
            return false; // made on its first opening only
        // Setting the boot flag is what creates and opens the sheet, so it is looked up only after
        // this.
        main.app().boot()->setShowOnboarding(true);
        sheet = test::findByName<QObject>(main.window, "onboardingSheet");
        // qWaitFor polls until opened turns true or its timeout passes; a sheet that was never
        // created yields false straight away.
        return sheet && QTest::qWaitFor([this] { return sheet->property("opened").toBool(); });
    }

    QTemporaryDir tmp;
    EnginePaths paths;
    test::AppRig main;
    // Refers into main, so answers queued here are the ones the app's sheet receives when its
    // chooser button is pressed.
    FakeFolderChooser &chooser = main.folderChooser;
    // Null until openSheet finds the sheet.
    QObject *sheet = nullptr;
};

// Maps the item's own centre into window coordinates for QTest clicks, e.g. a 200 by 40 button at
// scene (100, 300) gives (200, 320); toPoint rounds to whole pixels.
QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class TestOnboarding : public QObject
{
    Q_OBJECT

private:
    // One settings file shared by all tests; each Preferences built in a test reads and writes its
    // path.
    test::SettingsFile m_settings;

private Q_SLOTS:
    // Runs before each test function, so every test starts with no stored SDK path, bookmark or
    // appearance.
    void init() { m_settings.clear(); }

    // --- rules, without a window ---

    void preselection_data()
    {
        // The rows fix the order of preference: a candidate equal to home + "/flutter" wins
        // wherever it stands. Failing that, the first candidate containing the lowercase text
        // homebrew is marked; failing that, the first candidate; with an empty list, none.
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("marked"); // empty: none

        QTest::newRow("home flutter before homebrew") << QStringList{"/Users/x/flutter", "/opt/homebrew"} << "/Users/x" << "/Users/x/flutter";
        QTest::newRow("home flutter wins wherever it stands") << QStringList{"/opt/homebrew", "/Users/x/flutter"} << "/Users/x" << "/Users/x/flutter";
        QTest::newRow("homebrew before usr local") << QStringList{"/opt/homebrew", "/usr/local"} << "/Users/x" << "/opt/homebrew";
        // "/Users/homebrewer/development/flutter" contains homebrew as a substring, so it beats
        // the earlier "/usr/local".
        QTest::newRow("homebrew anywhere in the path") << QStringList{"/usr/local", "/Users/homebrewer/development/flutter"} << "/Users/homebrewer"
                                                       << "/Users/homebrewer/development/flutter";
        // "HomeBrew" does not match the lowercase text, so the rule falls through to the first
        // candidate, "/usr/local".
        QTest::newRow("homebrew is case-sensitive") << QStringList{"/usr/local", "/Users/HomeBrew/fvm/default"} << "/Users/HomeBrew" << "/usr/local";
        // "/Users/x/flutter2" is not equal to "/Users/x" + "/flutter", so it is not preferred and
        // the first candidate wins.
        QTest::newRow("home flutter is a whole-text match") << QStringList{"/usr/local", "/Users/x/flutter2"} << "/Users/x" << "/usr/local";
        QTest::newRow("otherwise the first") << QStringList{"/usr/local", "/Users/x/fvm/default"} << "/Users/x" << "/usr/local";
        QTest::newRow("nothing found") << QStringList{} << "/Users/x" << "";
    }

    void preselection()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QString, home);
        QFETCH(QString, marked);
        // An empty marked cell becomes nullopt, so the last row checks for no selection rather
        // than for an empty string.
        QCOMPARE(OnboardingWizard::preselection(candidates, home),
                 marked.isEmpty() ? std::nullopt : std::optional<QString>(marked));
    }

    void captionSaysWhereThisBuildLooks_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QString>("caption");
        // Each root that starts with home followed by '/' is shown as ~, e.g. /home/x/fvm/default
        // as ~/fvm/default. The names are joined with ", ", the last one with " and ", and a full
        // stop ends the caption.
        const QStringList roots{"/home/x/flutter", "/opt/homebrew", "/usr/local", "/home/x/development/flutter",
                                "/home/x/fvm/default"};
        QTest::newRow("the locator's folders") << "/home/x" << roots
                                               << "Kestrival looks for bin/flutter in ~/flutter, /opt/homebrew, /usr/local, "
                                                  "~/development/flutter and ~/fvm/default.";
        // /home/xy/flutter starts with the text /home/x but not with /home/x/, so it keeps its
        // full path, while /home/x itself becomes ~.
        QTest::newRow("a home that only starts alike keeps its path")
            << "/home/x" << QStringList{"/home/xy/flutter", "/home/x"} << "Kestrival looks for bin/flutter in /home/xy/flutter and ~.";
        QTest::newRow("one folder") << "/root" << QStringList{"/root/flutter"} << "Kestrival looks for bin/flutter in ~/flutter.";
    }

    void captionSaysWhereThisBuildLooks()
    {
        QFETCH(QString, home);
        QFETCH(QStringList, roots);
        QFETCH(QString, caption);
        AppState state;
        Preferences prefs(m_settings.path());
        LocalBookmarkService bookmarks;
        FakeFolderChooser chooser;
        // Detection returns nothing here; the caption depends only on home and roots.
        OnboardingWizard wizard(state, prefs, bookmarks, chooser, [] { return QStringList(); }, home, roots);
        QCOMPARE(wizard.caption(), caption);
        // Each folder is one piece of its own, so the sheet never breaks a path.
        const QStringList pieces = wizard.captionPieces();
        // Each root, shortened as the caption shows it, must be a whole piece, alone or with the
        // comma or full stop that follows it, e.g. "~/flutter," in the first row.
        for (const QString &root : roots) {
            const QString shown = OnboardingWizard::homeRelative(root, home);
            QVERIFY2(std::any_of(pieces.cbegin(), pieces.cend(),
                                 [&](const QString &piece) { return piece == shown || piece == shown + ',' || piece == shown + '.'; }),
                     qPrintable(shown));
        }
    }

    void candidatesAreLoadedOncePerShowing()
    {
        Rig rig(m_settings.path(), {"/home/x/flutter", "/opt/homebrew"});
        // Before loadCandidates nothing is selected, so Continue is off.
        QVERIFY(!rig.wizard.canContinue());
        rig.wizard.loadCandidates();
        rig.wizard.select("/opt/homebrew");
        // A second load must neither call detection again nor reset the selection made in between.
        rig.wizard.loadCandidates(); // shown again: list and selection stay
        QCOMPARE(rig.detections, 1);
        QCOMPARE(rig.wizard.candidates(), (QStringList{"/home/x/flutter", "/opt/homebrew"}));
        QCOMPARE(rig.wizard.selection(), std::optional<QString>("/opt/homebrew"));
        QVERIFY(rig.wizard.canContinue());
    }

    void aChosenFolderIsSelectedButNotListed()
    {
        QTemporaryDir chosen;
        Rig rig(m_settings.path(), {"/home/x/flutter"});
        rig.wizard.loadCandidates();
        QSignalSpy selection(&rig.wizard, &OnboardingWizard::selectionChanged);

        // A nullopt answer acts as a cancelled dialog: the preselected /home/x/flutter stays and
        // selectionChanged is not emitted.
        rig.chooser.answers = {std::nullopt}; // cancelled: nothing changes
        rig.wizard.chooseDifferentFolder();
        QCOMPARE(rig.chooser.calls, 1);
        QCOMPARE(rig.chooser.titles, QStringList{QStringLiteral("Choose the Flutter SDK folder")});
        QCOMPARE(rig.wizard.selection(), std::optional<QString>("/home/x/flutter"));
        QCOMPARE(selection.count(), 0);

        // The URL ends in '/', yet the selection below equals chosen.path() without it.
        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path() + "/")};
        rig.wizard.chooseDifferentFolder();
        QCOMPARE(rig.wizard.selection(), std::optional<QString>(chosen.path()));
        QCOMPARE(rig.wizard.candidates(), QStringList{"/home/x/flutter"});
        // The existing folder gets a bookmark, and resolving it gives back the chosen path.
        QVERIFY(rig.wizard.pickedBookmark());
        QCOMPARE(rig.bookmarks.resolve(*rig.wizard.pickedBookmark())->path, chosen.path());

        // A folder no bookmark can be made of is still taken, without one.
        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path() + "/gone")};
        rig.wizard.chooseDifferentFolder();
        QCOMPARE(rig.wizard.selection(), std::optional<QString>(chosen.path() + "/gone"));
        QVERIFY(!rig.wizard.pickedBookmark());
    }

    void continueStoresTheSelectionAndClosesTheSheet()
    {
        QTemporaryDir chosen;
        // With no candidates nothing is preselected, so Continue stays off until a folder is
        // chosen.
        Rig rig(m_settings.path(), {});
        rig.wizard.loadCandidates();
        QVERIFY(!rig.wizard.canContinue());
        QSignalSpy dismissed(&rig.wizard, &OnboardingWizard::dismissRequested);
        QSignalSpy sdkPath(&rig.state, &AppState::sdkPathChanged);

        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path() + "/")};
        rig.wizard.chooseDifferentFolder();
        QVERIFY(rig.wizard.canContinue());
        // Continue emits dismissRequested once, changes the state's SDK path once, and writes both
        // the path and the picked bookmark to preferences.
        rig.wizard.continueClicked();
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(sdkPath.count(), 1);
        QCOMPARE(rig.state.sdkPath(), std::optional<QString>(chosen.path()));
        QCOMPARE(rig.prefs.sdkPath(), std::optional<QString>(chosen.path()));
        QCOMPARE(rig.prefs.sdkBookmark(), rig.wizard.pickedBookmark());
    }

    void aListedFolderIsStoredWithItsOwnBookmark()
    {
        QTemporaryDir chosen;
        QTemporaryDir listed;
        // listed is a real folder, so a bookmark can be made of it at continue.
        Rig rig(m_settings.path(), {listed.path()});
        rig.wizard.loadCandidates();
        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path())};
        rig.wizard.chooseDifferentFolder();
        // The stored bookmark must then resolve to the listed folder, not to the chosen folder
        // picked before.
        rig.wizard.select(listed.path()); // back to the listed folder
        rig.wizard.continueClicked();
        QCOMPARE(rig.prefs.sdkPath(), std::optional<QString>(listed.path()));
        QCOMPARE(rig.bookmarks.resolve(rig.prefs.sdkBookmark().value())->path, listed.path());
    }

    void persistSDKLocation_data()
    {
        // Bookmark precedence: a given bookmark first, else one made of the folder, else the older
        // stored one, else none.
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("hadOlder");
        QTest::addColumn<QString>("stored"); // "given", "fresh", "older" or "" for absent

        // The folder is absent in this row, yet the given bytes are stored as they are.
        QTest::newRow("given bookmark") << true << false << true << "given";
        QTest::newRow("made of the folder") << false << true << true << "fresh";
        QTest::newRow("none can be made: older kept") << false << false << true << "older";
        QTest::newRow("none can be made, none before") << false << false << false << "";
    }

    void persistSDKLocation()
    {
        QFETCH(bool, given);
        QFETCH(bool, folderExists);
        QFETCH(bool, hadOlder);
        QFETCH(QString, stored);

        QTemporaryDir tmp;
        // The older folder always exists, so a bookmark can always be made of it.
        const QString older = tmp.filePath("older");
        QVERIFY(QDir().mkpath(older));
        const QString folder = tmp.filePath("sdk");
        if (folderExists)
            QVERIFY(QDir().mkpath(folder));
        LocalBookmarkService bookmarks;
        Preferences prefs(m_settings.path());
        // value() throws if create failed; older was just made, so it succeeds in every row.
        const QByteArray olderBookmark = bookmarks.create(older).value();
        if (hadOlder)
            prefs.setSdkBookmark(olderBookmark);
        // Arbitrary bytes, never resolved, only compared.
        const QByteArray givenBookmark("given bookmark bytes");

        // The folder URL ends in '/', but the stored path is expected without it.
        kestrival::persistSDKLocation(prefs, bookmarks, QUrl::fromLocalFile(folder + "/"),
                                      given ? std::optional(givenBookmark) : std::nullopt);
        // The path is stored in every row, even where the folder does not exist.
        QCOMPARE(prefs.sdkPath(), std::optional<QString>(folder));
        const std::optional<QByteArray> kept = prefs.sdkBookmark();
        if (stored == "given")
            QCOMPARE(kept, std::optional(givenBookmark));
        else if (stored == "fresh")
            QCOMPARE(bookmarks.resolve(kept.value())->path, folder);
        else if (stored == "older")
            QCOMPARE(kept, std::optional(olderBookmark));
        else
            QVERIFY(!prefs.contains(Preferences::sdkBookmarkKey));
    }

    // --- the sheet, with its real QML in the main window ---

    void sheetClosesOnlyOnContinue()
    {
        // SDKs in ~/flutter and the homebrew root, so exactly two candidates are listed.
        SheetRig rig(m_settings.path(), true);
        const EnginePaths &paths = rig.paths;
        QVERIFY(rig.openSheet());
        QQuickWindow *window = rig.main.window;
        QObject *sheet = rig.sheet;
        KestrivalApp &app = rig.main.app();
        Preferences &prefs = rig.main.prefs;

        auto *title = test::findByName(window, "welcomeTitle");
        auto *caption = test::findByName(window, "locationCaption");
        auto *first = test::findByName(window, "candidate_0");
        auto *second = test::findByName(window, "candidate_1");
        auto *continueButton = test::findByName(window, "continueButton");
        QVERIFY(title && caption && first && second && continueButton);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Welcome to Kestrival"));
        // The homebrew and usr/local roots lie in the temporary directory outside home, so they
        // show as full paths, while the three roots under home show with ~.
        QCOMPARE(caption->property("text").toString(),
                 QStringLiteral("Kestrival looks for bin/flutter in ~/flutter, %1, %2, ~/development/flutter and ~/fvm/default.")
                     .arg(paths.homebrewRoot, paths.usrLocalRoot));
        // The pieces flow over the caption's lines; none is broken or sticks out.
        QTRY_VERIFY(caption->height() > 0);
        // Walks captionPiece_0, captionPiece_1 and so on until a name is missing. The half pixel
        // allows for rounding at the right edge.
        for (int i = 0; auto *piece = test::findByName(window, QStringLiteral("captionPiece_%1").arg(i)); ++i) {
            QCOMPARE(piece->property("lineCount").toInt(), 1);
            QVERIFY(piece->x() + piece->width() <= caption->width() + 0.5);
            QVERIFY(!piece->property("truncated").toBool());
        }
        QVERIFY(caption->height() > test::findByName(window, "captionPiece_0")->height()); // it does take two lines
        QCOMPARE(first->property("text").toString(), paths.home + "/flutter");
        QCOMPARE(second->property("text").toString(), paths.homebrewRoot);
        // usr/local holds no SDK, so there is no third entry.
        QVERIFY(!test::findByName(window, "candidate_2"));
        // The preselection rule marks ~/flutter first.
        QVERIFY(first->property("checked").toBool());
        QVERIFY(!second->property("checked").toBool());
        QVERIFY(continueButton->isEnabled());
        QCOMPARE(sheet->property("width").toReal(), 480.0);
        // 145 is (770 − 480) / 2, the sheet centred in the window openSheet sized.
        QCOMPARE(sheet->property("x").toReal(), 145.0);

        // The candidates are exclusive: checking the second unchecks the first.
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(second));
        QVERIFY(second->property("checked").toBool());
        QVERIFY(!first->property("checked").toBool());

        // Neither Escape nor a click outside the sheet closes it.
        QTest::keyClick(window, Qt::Key_Escape);
        // (10, 790) is in the bottom-left corner, left of the sheet, which spans x 145 to 625.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 790));
        QVERIFY(sheet->property("visible").toBool());
        // Nothing is stored until Continue.
        QVERIFY(!app.state().sdkPath());

        // Return presses Continue, which stores the marked homebrew root.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(app.state().sdkPath(), std::optional<QString>(paths.homebrewRoot));
        QCOMPARE(prefs.sdkPath(), std::optional<QString>(paths.homebrewRoot));

        // Shown again, it is the same sheet, and it starts afresh: the list reloaded, the
        // preselection back.
        QVERIFY(!app.boot()->showOnboarding());
        app.boot()->setShowOnboarding(true);
        // The same object comes back rather than a new sheet.
        QCOMPARE(test::findByName<QObject>(window, "onboardingSheet"), sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        // Looked up again because the list is rebuilt; ~/flutter is preselected although homebrew
        // was stored last time.
        first = test::findByName(window, "candidate_0");
        QVERIFY(first && first->property("checked").toBool());
    }

    void sheetWorksFromTheKeyboard()
    {
        // Enabled before the rig builds the window, so accessibleTree can read the sheet later.
        test::enableAccessibility();
        // The third argument is systemDark, so this run also covers a dark system appearance.
        SheetRig rig(m_settings.path(), true, true);
        const EnginePaths &paths = rig.paths;
        QVERIFY(rig.openSheet());
        QQuickWindow *window = rig.main.window;
        QObject *sheet = rig.sheet;
        FakeFolderChooser &chooser = rig.chooser;

        // Keys pressed in order, the control focused afterwards with its ring shown, and the
        // folder marked then.
        struct Step
        {
            Qt::Key key;
            const char *focused;
            QString marked;
        };
        const QString home = paths.home + "/flutter";
        const QString brew = paths.homebrewRoot;
        // The first Tab focuses a candidate without marking it; Space marks the focused candidate.
        // Up and Down move focus and the mark together. Tab past Continue wraps to candidate_0,
        // and Backtab walks back.
        const Step tour[] = {
            {Qt::Key_Tab, "candidate_0", home},       {Qt::Key_Tab, "candidate_1", home},
            {Qt::Key_Space, "candidate_1", brew},     {Qt::Key_Up, "candidate_0", home},
            {Qt::Key_Down, "candidate_1", brew},      {Qt::Key_Tab, "chooseFolderButton", brew},
            {Qt::Key_Tab, "continueButton", brew},    {Qt::Key_Tab, "candidate_0", brew}, // the sheet keeps the focus
            {Qt::Key_Backtab, "continueButton", brew}, {Qt::Key_Backtab, "chooseFolderButton", brew},
        };
        // After each key: the focused control, its visible focus ring, and which candidate is
        // checked.
        for (const Step &step : tour) {
            QTest::keyClick(window, step.key);
            QQuickItem *focused = window->activeFocusItem();
            QVERIFY2(focused && focused->objectName() == QLatin1String(step.focused),
                     qPrintable(QStringLiteral("after key %1: %2").arg(step.key).arg(focused ? focused->objectName() : "nothing")));
            // The ring is searched among the focused item's children.
            QQuickItem *ring = test::findByName(focused, "focusRing");
            QVERIFY2(ring && ring->isVisible(), step.focused);
            QCOMPARE(test::findByName<QObject>(window, "candidate_0")->property("checked").toBool(), step.marked == home);
            QCOMPARE(test::findByName<QObject>(window, "candidate_1")->property("checked").toBool(), step.marked == brew);
        }

        // The marked folder is a checked state to assistive technology; the caption is one text.
        bool checkedExposed = false;
        bool captionExposed = false;
        for (const test::AccessibleNode &node : test::accessibleTree(window)) {
            // The tour left the homebrew root marked, so its radio must report both checkable and
            // checked.
            if (node.role == QAccessible::RadioButton && node.name == brew)
                checkedExposed = node.state.checkable && node.state.checked;
            // The caption must be reached as one static text starting with its opening words, not
            // as separate pieces.
            if (node.role == QAccessible::StaticText && node.name.startsWith("Kestrival looks for bin/flutter in"))
                captionExposed = true;
        }
        QVERIFY(checkedExposed);
        QVERIFY(captionExposed);

        // Space presses the focused button; Return presses Continue, the default action, also
        // while the chooser's button has the focus.
        QTemporaryDir chosen;
        // Queued before Space, since the press calls the chooser at once.
        chooser.answers = {QUrl::fromLocalFile(chosen.path())};
        // The tour's last Backtab left chooseFolderButton focused, so Space presses it.
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(chooser.calls, 1);
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("chooseFolderButton"));
        QVERIFY(sheet->property("visible").toBool());
        QTest::keyClick(window, Qt::Key_Return);
        // calls stays 1: Return went to Continue, not to the focused chooser button.
        QCOMPARE(chooser.calls, 1);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // The chosen folder replaced the homebrew marking and is what gets stored.
        QCOMPARE(rig.main.app().state().sdkPath(), std::optional<QString>(chosen.path()));
    }

    void theBootOpensTheSheetWithoutAnSdkAndContinueStartsAScan()
    {
        QTemporaryDir tmp;
        EnginePaths paths;
        paths.home = tmp.filePath("home");
        paths.homebrewRoot = tmp.filePath("opt/homebrew");
        paths.usrLocalRoot = tmp.filePath("usr/local");
        // Only ~/flutter holds an SDK, so it is the one candidate and is preselected.
        makeSdk(paths.home + "/flutter");

        test::AppRig rig(m_settings.path(), paths, false, true);
        VirtualScheduler &scheduler = rig.scheduler;
        int refreshes = 0;
        // A coroutine that only counts calls, so a scan is seen without doing any work.
        rig.session.onRefresh = [&]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
        KestrivalApp &app = rig.app();

        auto qml = test::makeEngine();
        auto root = test::createView(*qml, QStringLiteral("Main.qml"), {{"app", QVariant::fromValue(&app)}});
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The virtual scheduler moves time only when told: at 1199 ms the sheet is still absent,
        // and one more millisecond brings it. So the boot opens it at 1200 ms of virtual time.
        scheduler.advance(std::chrono::milliseconds(1199));
        QVERIFY(!test::findByName<QObject>(window, "onboardingSheet"));
        scheduler.advance(std::chrono::milliseconds(1));
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = test::findByName<QObject>(window, "onboardingSheet")));
        QTRY_VERIFY(sheet->property("opened").toBool());
        // No scan runs while the sheet is up and no SDK is stored.
        QCOMPARE(refreshes, 0);

        auto *continueButton = test::findByName(window, "continueButton");
        QVERIFY(continueButton && continueButton->isEnabled());
        // Return presses the enabled Continue, storing the preselected ~/flutter.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(!app.boot()->showOnboarding());
        QCOMPARE(app.state().sdkPath(), std::optional<QString>(paths.home + "/flutter"));
        // The refresh may come after the sheet closes, so it is polled.
        QTRY_COMPARE(refreshes, 1);
        // The keyboard goes on in the control panel, on its first control.
        QQuickItem *focused = window->activeFocusItem();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), QStringLiteral("appearanceMenu"));
    }

    void withNothingFoundAChosenFolderEnablesContinue()
    {
        QTemporaryDir chosen;
        SheetRig rig(m_settings.path(), false);
        // Set before the window loads, so the sheet opens dark without a dark system appearance.
        rig.main.prefs.setAppearanceMode("dark"); // the sheet shares the main window's appearance
        QVERIFY(rig.openSheet());
        QQuickWindow *window = rig.main.window;
        QObject *sheet = rig.sheet;
        KestrivalApp &app = rig.main.app();
        Preferences &prefs = rig.main.prefs;
        FakeFolderChooser &chooser = rig.chooser;
        QVERIFY(sheet->property("dark").toBool());
        auto *background = sheet->property("background").value<QQuickItem *>();
        QVERIFY(background);
        // Checks the background's colour property directly.
        QCOMPARE(background->property("color").value<QColor>(), QColor("#323232"));

        auto *none = test::findByName(window, "noCandidatesText");
        auto *group = test::findByName(window, "candidateGroup");
        auto *choose = test::findByName(window, "chooseFolderButton");
        auto *continueButton = test::findByName(window, "continueButton");
        QVERIFY(none && group && choose && continueButton);
        QVERIFY(none->isVisible());
        QCOMPARE(none->property("text").toString(), QStringLiteral("No Flutter SDK found at known locations."));
        QVERIFY(!group->isVisible());
        QVERIFY(!continueButton->isEnabled());
        // The sheet staying visible shows that Return did nothing with Continue disabled.
        QTest::keyClick(window, Qt::Key_Return); // a disabled default button is not pressed
        QVERIFY(sheet->property("visible").toBool());

        // Cancelled, so Continue stays disabled.
        chooser.answers = {std::nullopt};
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(choose));
        QCOMPARE(chooser.calls, 1);
        QVERIFY(!continueButton->isEnabled());

        chooser.answers = {QUrl::fromLocalFile(chosen.path())};
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(choose));
        QVERIFY(continueButton->isEnabled());
        // The chosen folder does not join the list, so the no-candidates text stays.
        QVERIFY(none->isVisible()); // the chosen folder does not join a list

        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(continueButton));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(app.state().sdkPath(), std::optional<QString>(chosen.path()));
        QCOMPARE(prefs.sdkPath(), std::optional<QString>(chosen.path()));
        // The chosen folder exists, so a bookmark was made and stored.
        QVERIFY(prefs.sdkBookmark());
    }

    void aFolderWithoutTheToolIsFlaggedAtOnceButMayBeKept_data()
    {
        // "sdk" holds bin/flutter, "empty" holds nothing, and "bin" holds only an empty bin
        // folder.
        QTest::addColumn<QString>("layout"); // what the chosen folder holds
        QTest::addColumn<QString>("problem");
        const QString missing = QStringLiteral("No Flutter tool in this folder: bin/flutter is missing");
        // An empty problem means the note stays hidden.
        QTest::newRow("an SDK") << "sdk" << QString();
        QTest::newRow("an empty folder") << "empty" << missing;
        QTest::newRow("bin without flutter") << "bin" << missing;
    }
    void aFolderWithoutTheToolIsFlaggedAtOnceButMayBeKept()
    {
        QFETCH(QString, layout);
        QFETCH(QString, problem);
        QTemporaryDir chosen;
        // QTemporaryDir already made the folder, so the empty layout needs no step.
        if (layout == QLatin1String("sdk"))
            makeSdk(chosen.path());
        else if (layout == QLatin1String("bin"))
            QVERIFY(QDir(chosen.path()).mkpath(QStringLiteral("bin")));
        SheetRig rig(m_settings.path(), false);
        QVERIFY(rig.openSheet());
        QQuickWindow *window = rig.main.window;
        auto *note = test::findByName(window, "selectionProblemText");
        auto *choose = test::findByName(window, "chooseFolderButton");
        auto *continueButton = test::findByName(window, "continueButton");
        QVERIFY(note && choose && continueButton);
        // Hidden before any folder is chosen.
        QVERIFY(!note->isVisible());

        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path())};
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(choose));
        // The note appears at once after the choice, and its text is also its accessible name.
        QCOMPARE(note->isVisible(), !problem.isEmpty());
        QCOMPARE(note->property("text").toString(), problem);
        QCOMPARE(test::accessibleName(note), problem);

        // Continue stays enabled even with the note shown: a flagged folder may be kept, and it is
        // stored as the SDK path.
        QVERIFY(continueButton->isEnabled());
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(continueButton));
        QTRY_VERIFY(!rig.sheet->property("visible").toBool());
        QCOMPARE(rig.main.app().state().sdkPath(), std::optional<QString>(chosen.path()));
    }
};

// Builds the application and runs each private slot; the moc include is needed because a Q_OBJECT
// class is declared in this file.
QTEST_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
