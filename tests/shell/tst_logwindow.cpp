#include "engine/core/virtualscheduler.h"
#include "engine/state/appstate.h"
#include "platform/preferences.h"
#include "platform/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "shell/logs/logwindowview.h"
#include "support/platformfakes.h"
#include "support/apprig.h"
#include "viewtestsupport.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

using namespace kestrival;
using namespace std::chrono_literals;

namespace {

/// The process log as the console reads it, counting the reads (one per refresh).
class CountingSource : public LogEntrySource
{
public:
    std::optional<QList<LogEntry>> entriesSince(const QDateTime &since) const override
    {
        ++reads;
        return store.entriesSince(since);
    }
    void add(const QDateTime &date, const QString &message)
    {
        LogEntry e;
        e.date = date;
        e.level = LogEntry::Level::info;
        e.subsystem = QStringLiteral("kestrival");
        e.category = QStringLiteral("test");
        e.message = message;
        store.append(e);
    }
    ProcessLogStore store;
    mutable int reads = 0;
};

/// One Logs window content on fakes, with a hand-moved wall clock.
struct Rig
{
    explicit Rig(const QString &prefsFile, std::optional<QString> storedTab = std::nullopt)
        : prefs(prefsFile)
    {
        if (storedTab)
            prefs.setValue(Preferences::logWindowTabKey, *storedTab);
        view = std::make_unique<LogWindowView>(
            state, prefs, clipboard, scheduler,
            std::make_unique<ConsoleLogStore>(source, [this] { return now; }));
    }

    Preferences prefs;
    AppState state;
    FakeClipboard clipboard;
    VirtualScheduler scheduler;
    CountingSource source;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(14, 0), Qt::LocalTime);
    std::unique_ptr<LogWindowView> view;
};

QString lineAt(const QDateTime &date, const QString &message)
{
    return QStringLiteral("[%1] [ ] kestrival.test: %2").arg(date.toString(QStringLiteral("HH:mm:ss")), message);
}

} // namespace

class TestLogWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString prefsFile() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private Q_SLOTS:
    void init() { QFile::remove(prefsFile()); }

    // --- rules, without a window ---

    void tabInEffectFromTheStoredText_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("tab");
        QTest::newRow("absent") << std::optional<QString>() << "appLog";
        QTest::newRow("console") << std::optional<QString>("console") << "console";
        QTest::newRow("appLog") << std::optional<QString>("appLog") << "appLog";
        QTest::newRow("other case") << std::optional<QString>("Console") << "appLog";
        QTest::newRow("unknown") << std::optional<QString>("errors") << "appLog";
        QTest::newRow("empty") << std::optional<QString>("") << "appLog";
    }

    void tabInEffectFromTheStoredText()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, tab);
        Rig rig(prefsFile(), stored);
        QCOMPARE(rig.view->currentTabRaw(), tab);
        QCOMPARE(rig.view->tabs(), (QStringList{"console", "appLog"}));
        QCOMPARE(rig.view->tabTitle("console"), QStringLiteral("Console"));
        QCOMPARE(rig.view->tabTitle("appLog"), QStringLiteral("App Log"));
        // Showing a tab never rewrites what is stored.
        QCOMPARE(rig.prefs.text(Preferences::logWindowTabKey), stored);
    }

    void anyWriterOfTheStoredTabSwitchesAnOpenWindow()
    {
        Rig rig(prefsFile());
        QSignalSpy tabChanged(rig.view.get(), &LogWindowView::currentTabChanged);
        rig.view->chooseTab("console");
        QCOMPARE(rig.prefs.logWindowTab(), QStringLiteral("console"));
        QCOMPARE(rig.view->currentTab(), LogWindowTab::console);
        QCOMPARE(rig.view->emptyText(), QStringLiteral("No console entries yet."));

        rig.prefs.setLogWindowTab("appLog"); // the control panel's footer writes it
        QCOMPARE(rig.view->currentTab(), LogWindowTab::appLog);
        QCOMPARE(rig.view->emptyText(), QStringLiteral("No logs yet."));
        rig.prefs.setLogWindowTab("whatever"); // still App Log: no change to announce
        QCOMPARE(tabChanged.count(), 2);
    }

    void linesCopyAndClearFollowTheTabInEffect()
    {
        Rig rig(prefsFile());
        rig.source.add(rig.now.addSecs(-5), "console line");
        QSignalSpy hasLines(rig.view.get(), &LogWindowView::hasLinesChanged);
        QVERIFY(!rig.view->hasLines());

        for (const char *line : {"a", "b", "c"})
            rig.state.appendLog(line);
        QCOMPARE(rig.view->lines()->lines(), (QStringList{"a", "b", "c"}));
        QVERIFY(rig.view->hasLines());
        rig.view->copyCurrentLines();
        QCOMPARE(rig.clipboard.text(), QStringLiteral("a\nb\nc"));

        rig.view->chooseTab("console");
        rig.view->setShown(true); // refreshes at once
        QCOMPARE(rig.view->currentLines(), QStringList{lineAt(rig.now.addSecs(-5), "console line")});
        rig.view->copyCurrentLines();
        QCOMPARE(rig.clipboard.text(), lineAt(rig.now.addSecs(-5), "console line"));

        // Clear on the console leaves the App Log alone, and the reverse.
        rig.now = rig.now.addSecs(1);
        rig.view->clearCurrentLines();
        QVERIFY(rig.view->currentLines().isEmpty());
        QVERIFY(!rig.view->hasLines());
        QCOMPARE(rig.state.logs().size(), 3);
        rig.source.add(rig.now.addSecs(1), "after the clear");
        rig.scheduler.advance(3s);
        QCOMPARE(rig.view->currentLines(), QStringList{lineAt(rig.now.addSecs(1), "after the clear")});

        rig.view->chooseTab("appLog");
        rig.view->clearCurrentLines();
        QVERIFY(rig.state.logs().isEmpty());
        QVERIFY(!rig.view->hasLines());
        QCOMPARE(rig.view->store().lines().size(), 1);
        rig.state.appendLog("again");
        QVERIFY(rig.view->hasLines());
        // Each flip of the buttons' enabling was announced.
        QCOMPARE(hasLines.count(), 7);
    }

    void consoleRefreshesEvery3sOnlyWhileItsListShows()
    {
        Rig rig(prefsFile(), QStringLiteral("console"));
        QCOMPARE(rig.source.reads, 0); // not on screen yet
        rig.view->setShown(true);
        QCOMPARE(rig.source.reads, 1); // at once
        rig.scheduler.advance(2999ms);
        QCOMPARE(rig.source.reads, 1);
        rig.scheduler.advance(1ms);
        QCOMPARE(rig.source.reads, 2);
        rig.scheduler.advance(6s);
        QCOMPARE(rig.source.reads, 4);

        rig.view->chooseTab("appLog");
        QCOMPARE(rig.scheduler.pendingCount(), size_t(0)); // the loop's sleep ended with it
        rig.scheduler.advance(30s);
        QCOMPARE(rig.source.reads, 4);

        rig.view->chooseTab("console"); // a new loop, refreshing at once
        QCOMPARE(rig.source.reads, 5);
        rig.scheduler.advance(3s);
        QCOMPARE(rig.source.reads, 6);

        rig.view->setShown(false); // the window closed
        rig.scheduler.advance(30s);
        QCOMPARE(rig.source.reads, 6);
        rig.view->setShown(true);
        QCOMPARE(rig.source.reads, 7);

        rig.view.reset(); // the content goes away with a loop asleep
        QCOMPARE(rig.scheduler.pendingCount(), size_t(0));
        rig.scheduler.advance(30s);
        QCOMPARE(rig.source.reads, 7);
    }

    void linesModelChangesRowsInPlaceNeverResets()
    {
        LogLinesModel model;
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&model, &LogLinesModel::countChanged);

        model.setLines({"a", "b"});
        QCOMPARE(inserted.count(), 1);
        model.setLines({"b", "c"}); // same count: rows replaced in place
        QCOMPARE(changed.count(), 1);
        QCOMPARE(count.count(), 1);
        model.setLines({"b", "c", "d", "e"});
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.last().at(1).toInt(), 2);
        QCOMPARE(inserted.last().at(2).toInt(), 3);
        model.setLines({"e"});
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.lines(), QStringList{"e"});
        QCOMPARE(model.data(model.index(0), LogLinesModel::LineRole).toString(), QStringLiteral("e"));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(count.count(), 3);
    }

    // --- the window, with its real QML ---

    void windowFollowsTheSystemSchemeNotTheAppearanceChoice_data()
    {
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QColor>("background");
        QTest::newRow("light system, dark choice") << false << "dark" << QColor("#ffffff");
        QTest::newRow("dark system, light choice") << true << "light" << QColor("#1e1e1e");
        QTest::newRow("dark system, no choice") << true << "system" << QColor("#1e1e1e");
    }

    void windowFollowsTheSystemSchemeNotTheAppearanceChoice()
    {
        QFETCH(bool, systemDark);
        QFETCH(QString, appearance);
        QFETCH(QColor, background);
        test::AppRig rig(prefsFile(), EnginePaths{}, !systemDark, true);
        rig.prefs.setAppearanceMode(appearance);
        SystemAppearance &system = rig.system;
        KestrivalApp &app = rig.app();
        auto engine = test::makeEngine();
        auto root = test::createView(*engine, QStringLiteral("LogWindow.qml"), {{"app", QVariant::fromValue(&app)}});
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        system.setIsDark(systemDark); // followed while open
        QCOMPARE(window->color(), background);
        auto *content = test::findByName(window, "logConsoleView");
        QVERIFY(content);
        QCOMPARE(content->property("color").value<QColor>(), background);
    }

    void windowShowsTheTabAndItsButtonsWork()
    {
        CountingSource source;
        test::AppRig rig(prefsFile(), EnginePaths{}, false, true);
        rig.log = &source;
        Preferences &prefs = rig.prefs;
        VirtualScheduler &scheduler = rig.scheduler;
        FakeClipboard &clipboard = rig.clipboard;
        KestrivalApp &app = rig.app();

        auto engine = test::makeEngine();
        auto root = test::createView(*engine, QStringLiteral("LogWindow.qml"), {{"app", QVariant::fromValue(&app)}});
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Logs"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        auto *consoleTab = test::findByName(window, "tab_console");
        auto *appLogTab = test::findByName(window, "tab_appLog");
        auto *list = test::findByName(window, "logList");
        auto *empty = test::findByName(window, "emptyText");
        auto *copy = test::findByName(window, "copyButton");
        auto *clear = test::findByName(window, "clearButton");
        QVERIFY(consoleTab && appLogTab && list && empty && copy && clear);
        QCOMPARE(consoleTab->property("text").toString(), QStringLiteral("Console"));
        QCOMPARE(appLogTab->property("text").toString(), QStringLiteral("App Log"));
        QVERIFY(appLogTab->property("checked").toBool());
        QVERIFY(!consoleTab->property("checked").toBool());
        // Segments centred, buttons at the left, both 8 from the window's edges.
        auto *picker = test::findByName(window, "tabPicker");
        QVERIFY(picker);
        QCOMPARE(picker->mapToScene({0, 0}).y(), 8.0);
        QVERIFY(qAbs(picker->mapToScene({picker->width() / 2, 0}).x() - 360) <= 0.5); // centred
        QCOMPARE(copy->mapToScene({0, 0}).x(), 8.0);
        QCOMPARE(copy->mapToScene({0, copy->height()}).y(), 480.0 - 8);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->property("text").toString(), QStringLiteral("No logs yet."));
        QVERIFY(!copy->isEnabled());
        QVERIFY(!clear->isEnabled());

        AppState &state = app.state();
        for (int i = 0; i < 150; ++i)
            state.appendLog(QStringLiteral("line %1").arg(i));
        QCOMPARE(list->property("count").toInt(), AppState::maxLogLines);
        QVERIFY(!empty->isVisible());
        QVERIFY(copy->isEnabled());
        QTRY_VERIFY(list->property("atYEnd").toBool()); // the newest line at the bottom

        // A change that keeps the number of lines does not move the list.
        list->setProperty("contentY", list->property("originY").toReal());
        const qreal top = list->property("contentY").toReal();
        state.appendLog("one more"); // still 100 lines
        QCOMPARE(list->property("count").toInt(), AppState::maxLogLines);
        QCOMPARE(list->property("contentY").toReal(), top);

        QTest::mouseClick(window, Qt::LeftButton, {}, copy->mapToScene(QPointF(copy->width() / 2, copy->height() / 2)).toPoint());
        QCOMPARE(clipboard.writes.size(), 1);
        QVERIFY(clipboard.text()->endsWith("line 149\none more"));

        // Choosing Console stores it and refreshes the console at once.
        source.add(QDateTime::currentDateTimeUtc(), "hello");
        QTest::mouseClick(window, Qt::LeftButton, {}, consoleTab->mapToScene(QPointF(consoleTab->width() / 2, consoleTab->height() / 2)).toPoint());
        QCOMPARE(prefs.logWindowTab(), QStringLiteral("console"));
        QVERIFY(consoleTab->property("checked").toBool());
        QVERIFY(!appLogTab->property("checked").toBool());
        QCOMPARE(source.reads, 1);
        QCOMPARE(list->property("count").toInt(), 1);

        QTest::mouseClick(window, Qt::LeftButton, {}, clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint());
        QCOMPARE(list->property("count").toInt(), 0);
        QCOMPARE(empty->property("text").toString(), QStringLiteral("No console entries yet."));
        QVERIFY(!clear->isEnabled());
        QCOMPARE(state.logs().size(), AppState::maxLogLines);

        // Closing the window ends the refreshing.
        auto *view = root->property("view").value<LogWindowView *>();
        QVERIFY(view && view->isShown());
        window->close();
        QTRY_VERIFY(!view->isShown());
        scheduler.advance(30s);
        QCOMPARE(source.reads, 1);
    }
};

QTEST_MAIN(TestLogWindow)
#include "tst_logwindow.moc"
