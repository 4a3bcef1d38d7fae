#include "engine/core/virtualscheduler.h"
#include "engine/state/appstate.h"
#include "platform/bookmark.h"
#include "platform/preferences.h"
#include "platform/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "shell/onboarding/onboardingwizard.h"
#include "shell/onboarding/sdklocation.h"
#include "support/platformfakes.h"
#include "support/apprig.h"
#include "viewtestsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <qcoro/qcorotask.h>

using namespace kestrival;

namespace {

/// A wizard on fakes: the candidate list is given, the folder chooser answers from a queue.
struct Rig
{
    Rig(const QString &prefsFile, QStringList found, QString home = QStringLiteral("/home/x"))
        : prefs(prefsFile)
        , wizard(state, prefs, bookmarks, chooser, [this, found] { ++detections; return found; }, home)
    {
    }

    Preferences prefs;
    AppState state;
    LocalBookmarkService bookmarks;
    FakeFolderChooser chooser;
    int detections = 0;
    OnboardingWizard wizard;
};

void makeSdk(const QString &root)
{
    QVERIFY(QDir().mkpath(root + "/bin"));
    QFile flutter(root + "/bin/flutter");
    QVERIFY(flutter.open(QIODevice::WriteOnly));
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class TestOnboarding : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString prefsFile() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private Q_SLOTS:
    void init() { QFile::remove(prefsFile()); }

    // --- rules, without a window ---

    void preselection_data()
    {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("marked"); // empty: none

        QTest::newRow("home flutter before homebrew") << QStringList{"/Users/x/flutter", "/opt/homebrew"} << "/Users/x" << "/Users/x/flutter";
        QTest::newRow("home flutter wins wherever it stands") << QStringList{"/opt/homebrew", "/Users/x/flutter"} << "/Users/x" << "/Users/x/flutter";
        QTest::newRow("homebrew before usr local") << QStringList{"/opt/homebrew", "/usr/local"} << "/Users/x" << "/opt/homebrew";
        QTest::newRow("homebrew anywhere in the path") << QStringList{"/usr/local", "/Users/homebrewer/development/flutter"} << "/Users/homebrewer"
                                                       << "/Users/homebrewer/development/flutter";
        QTest::newRow("homebrew is case-sensitive") << QStringList{"/usr/local", "/Users/HomeBrew/fvm/default"} << "/Users/HomeBrew" << "/usr/local";
        QTest::newRow("home flutter is a whole-text match") << QStringList{"/usr/local", "/Users/x/flutter2"} << "/Users/x" << "/usr/local";
        QTest::newRow("otherwise the first") << QStringList{"/usr/local", "/Users/x/fvm/default"} << "/Users/x" << "/usr/local";
        QTest::newRow("nothing found") << QStringList{} << "/Users/x" << "";
    }

    void preselection()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QString, home);
        QFETCH(QString, marked);
        QCOMPARE(OnboardingWizard::preselection(candidates, home),
                 marked.isEmpty() ? std::nullopt : std::optional<QString>(marked));
    }

    void candidatesAreLoadedOncePerShowing()
    {
        Rig rig(prefsFile(), {"/home/x/flutter", "/opt/homebrew"});
        QVERIFY(!rig.wizard.canContinue());
        rig.wizard.loadCandidates();
        rig.wizard.select("/opt/homebrew");
        rig.wizard.loadCandidates(); // shown again: list and selection stay
        QCOMPARE(rig.detections, 1);
        QCOMPARE(rig.wizard.candidates(), (QStringList{"/home/x/flutter", "/opt/homebrew"}));
        QCOMPARE(rig.wizard.selection(), std::optional<QString>("/opt/homebrew"));
        QVERIFY(rig.wizard.canContinue());
    }

    void aChosenFolderIsSelectedButNotListed()
    {
        QTemporaryDir chosen;
        Rig rig(prefsFile(), {"/home/x/flutter"});
        rig.wizard.loadCandidates();
        QSignalSpy selection(&rig.wizard, &OnboardingWizard::selectionChanged);

        rig.chooser.answers = {std::nullopt}; // cancelled: nothing changes
        rig.wizard.chooseDifferentFolder();
        QCOMPARE(rig.chooser.calls, 1);
        QCOMPARE(rig.wizard.selection(), std::optional<QString>("/home/x/flutter"));
        QCOMPARE(selection.count(), 0);

        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path() + "/")};
        rig.wizard.chooseDifferentFolder();
        QCOMPARE(rig.wizard.selection(), std::optional<QString>(chosen.path()));
        QCOMPARE(rig.wizard.candidates(), QStringList{"/home/x/flutter"});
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
        Rig rig(prefsFile(), {});
        rig.wizard.loadCandidates();
        QVERIFY(!rig.wizard.canContinue());
        QSignalSpy dismissed(&rig.wizard, &OnboardingWizard::dismissRequested);
        QSignalSpy sdkPath(&rig.state, &AppState::sdkPathChanged);

        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path() + "/")};
        rig.wizard.chooseDifferentFolder();
        QVERIFY(rig.wizard.canContinue());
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
        Rig rig(prefsFile(), {listed.path()});
        rig.wizard.loadCandidates();
        rig.chooser.answers = {QUrl::fromLocalFile(chosen.path())};
        rig.wizard.chooseDifferentFolder();
        rig.wizard.select(listed.path()); // back to the listed folder
        rig.wizard.continueClicked();
        QCOMPARE(rig.prefs.sdkPath(), std::optional<QString>(listed.path()));
        QCOMPARE(rig.bookmarks.resolve(rig.prefs.sdkBookmark().value())->path, listed.path());
    }

    void persistSDKLocation_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("hadOlder");
        QTest::addColumn<QString>("stored"); // "given", "fresh", "older" or "" for absent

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
        const QString older = tmp.filePath("older");
        QVERIFY(QDir().mkpath(older));
        const QString folder = tmp.filePath("sdk");
        if (folderExists)
            QVERIFY(QDir().mkpath(folder));
        LocalBookmarkService bookmarks;
        Preferences prefs(prefsFile());
        const QByteArray olderBookmark = bookmarks.create(older).value();
        if (hadOlder)
            prefs.setSdkBookmark(olderBookmark);
        const QByteArray givenBookmark("given bookmark bytes");

        kestrival::persistSDKLocation(prefs, bookmarks, QUrl::fromLocalFile(folder + "/"),
                                      given ? std::optional(givenBookmark) : std::nullopt);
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
        QTemporaryDir tmp;
        EnginePaths paths;
        paths.home = tmp.filePath("home");
        paths.homebrewRoot = tmp.filePath("opt/homebrew");
        paths.usrLocalRoot = tmp.filePath("usr/local");
        makeSdk(paths.home + "/flutter");
        makeSdk(paths.homebrewRoot);

        test::AppRig rig(prefsFile(), paths, false, true);
        Preferences &prefs = rig.prefs;
        KestrivalApp &app = rig.app();

        auto engine = test::makeEngine();
        auto root = test::createView(*engine, QStringLiteral("Main.qml"), {{"app", QVariant::fromValue(&app)}});
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        window->resize(770, 800);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));

        auto *sheet = test::findByName<QObject>(window, "onboardingSheet");
        QVERIFY(sheet);
        QVERIFY(!sheet->property("visible").toBool()); // the boot opens it, not the launch
        QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
        QTRY_VERIFY(sheet->property("opened").toBool());

        auto *title = test::findByName(window, "welcomeTitle");
        auto *caption = test::findByName(window, "locationCaption");
        auto *first = test::findByName(window, "candidate_0");
        auto *second = test::findByName(window, "candidate_1");
        auto *continueButton = test::findByName(window, "continueButton");
        QVERIFY(title && caption && first && second && continueButton);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Welcome to Kestrival"));
        QCOMPARE(caption->property("text").toString(),
                 QStringLiteral("Default macOS location: ~/flutter/bin/flutter. Homebrew installs to /opt/homebrew/bin/flutter."));
        QCOMPARE(first->property("text").toString(), paths.home + "/flutter");
        QCOMPARE(second->property("text").toString(), paths.homebrewRoot);
        QVERIFY(!test::findByName(window, "candidate_2"));
        QVERIFY(first->property("checked").toBool());
        QVERIFY(!second->property("checked").toBool());
        QVERIFY(continueButton->isEnabled());
        QCOMPARE(sheet->property("width").toReal(), 480.0);
        QCOMPARE(sheet->property("x").toReal(), 145.0);

        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(second));
        QVERIFY(second->property("checked").toBool());
        QVERIFY(!first->property("checked").toBool());

        // Neither Escape nor a click outside the sheet closes it.
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 790));
        QVERIFY(sheet->property("visible").toBool());
        QVERIFY(!app.state().sdkPath());

        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(app.state().sdkPath(), std::optional<QString>(paths.homebrewRoot));
        QCOMPARE(prefs.sdkPath(), std::optional<QString>(paths.homebrewRoot));

        // Shown again, it starts afresh: the list reloaded, the preselection back.
        QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        first = test::findByName(window, "candidate_0");
        QVERIFY(first && first->property("checked").toBool());
    }

    void theBootOpensTheSheetWithoutAnSdkAndContinueStartsAScan()
    {
        QTemporaryDir tmp;
        EnginePaths paths;
        paths.home = tmp.filePath("home");
        paths.homebrewRoot = tmp.filePath("opt/homebrew");
        paths.usrLocalRoot = tmp.filePath("usr/local");
        makeSdk(paths.home + "/flutter");

        test::AppRig rig(prefsFile(), paths, false, true);
        VirtualScheduler &scheduler = rig.scheduler;
        int refreshes = 0;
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
        auto *sheet = test::findByName<QObject>(window, "onboardingSheet");
        QVERIFY(sheet);
        scheduler.advance(std::chrono::milliseconds(1199));
        QVERIFY(!sheet->property("visible").toBool());
        scheduler.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QCOMPARE(refreshes, 0);

        auto *continueButton = test::findByName(window, "continueButton");
        QVERIFY(continueButton && continueButton->isEnabled());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(!app.boot()->showOnboarding());
        QCOMPARE(app.state().sdkPath(), std::optional<QString>(paths.home + "/flutter"));
        QTRY_COMPARE(refreshes, 1);
    }

    void withNothingFoundAChosenFolderEnablesContinue()
    {
        QTemporaryDir tmp;
        QTemporaryDir chosen;
        EnginePaths paths;
        paths.home = tmp.filePath("home");
        paths.homebrewRoot = tmp.filePath("opt/homebrew");
        paths.usrLocalRoot = tmp.filePath("usr/local");

        test::AppRig rig(prefsFile(), paths, false, true);
        Preferences &prefs = rig.prefs;
        prefs.setAppearanceMode("dark"); // the sheet shares the main window's appearance
        FakeFolderChooser &chooser = rig.folderChooser;
        KestrivalApp &app = rig.app();

        auto engine = test::makeEngine();
        auto root = test::createView(*engine, QStringLiteral("Main.qml"), {{"app", QVariant::fromValue(&app)}});
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        window->resize(770, 800);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *sheet = test::findByName<QObject>(window, "onboardingSheet");
        QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(sheet->property("dark").toBool());
        auto *background = sheet->property("background").value<QQuickItem *>();
        QVERIFY(background);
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
        QTest::keyClick(window, Qt::Key_Return); // a disabled default button is not pressed
        QVERIFY(sheet->property("visible").toBool());

        chooser.answers = {std::nullopt};
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(choose));
        QCOMPARE(chooser.calls, 1);
        QVERIFY(!continueButton->isEnabled());

        chooser.answers = {QUrl::fromLocalFile(chosen.path())};
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(choose));
        QVERIFY(continueButton->isEnabled());
        QVERIFY(none->isVisible()); // the chosen folder does not join a list

        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(continueButton));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(app.state().sdkPath(), std::optional<QString>(chosen.path()));
        QCOMPARE(prefs.sdkPath(), std::optional<QString>(chosen.path()));
        QVERIFY(prefs.sdkBookmark());
    }
};

QTEST_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
