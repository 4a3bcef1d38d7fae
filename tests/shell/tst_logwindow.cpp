/*
 * Checks the Logs window. The rule tests build LogWindowModel in Rig over AppState, Preferences, a
 * fake clipboard, a virtual scheduler and a ConsoleLogStore that reads a CountingSource on a
 * hand-moved clock. They check that the tab in effect comes from the stored preference text and
 * follows any writer of it, that copy and clear act only on that tab's lines, and that the console
 * re-reads every three seconds only while it is shown with its tab chosen. The window tests load
 * the real LogWindow.qml through test::AppRig, in WindowRig or by hand, and check colours,
 * scrolling to the newest line, wrapping, keyboard use, closing keys, accessibility and layout.
 * init empties the settings file before every test function.
 */
#include "engine/core/virtualscheduler.h"
#include "engine/state/appstate.h"
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "shell/logs/logwindowmodel.h"
#include "support/settingsfile.h"
#include "support/platformfakes.h"
#include "support/apprig.h"
#include "support/apprig.h"
#include "support/viewtestsupport.h"

#include <QSignalSpy>
#include <QWindow>

using namespace kestrival;
using namespace std::chrono_literals;

namespace {

/// What the Logs window is given when the application opens it: its own model (owned here by the
/// engine, which outlives the window) and the appearance.
QVariantMap logWindowProperties(KestrivalApp &app, QQmlEngine &engine)
{
    // The keys name properties of the QML root; WindowRig::model and the closing checks read the
    // model back through the root's model property.
    return {{QStringLiteral("model"), QVariant::fromValue(app.logWindowModel(&engine))},
            {QStringLiteral("appearance"), QVariant::fromValue(app.appearance())}};
}

/// The process log as the console reads it, counting the reads (one per refresh).
class CountingSource : public LogEntrySource
{
public:
    // reads is mutable so that this const override can count; each call stands for one refresh,
    // which consoleRefreshesEvery3sOnlyWhileItsListShows counts step by step.
    std::optional<QList<LogEntry>> entriesSince(const QDateTime &since) const override
    {
        ++reads;
        return store.entriesSince(since);
    }
    // Level, subsystem and category are fixed, so lineAt can rebuild the shown line from the date
    // and message alone.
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
    // The stored tab is written before the model exists, so the model finds it when it is built.
    // The clock lambda reads now on every call, so assigning rig.now moves the console store's
    // time. model is declared last and so destroyed first, before the scheduler, source and
    // preferences it uses.
    explicit Rig(const QString &prefsFile, std::optional<QString> storedTab = std::nullopt)
        : prefs(prefsFile)
    {
        if (storedTab)
            prefs.setValue(Preferences::logWindowTabKey, *storedTab);
        model = std::make_unique<LogWindowModel>(
            state, prefs, clipboard, scheduler,
            std::make_unique<ConsoleLogStore>(source, [this] { return now; }));
    }

    Preferences prefs;
    AppState state;
    FakeClipboard clipboard;
    VirtualScheduler scheduler;
    CountingSource source;
    // A fixed local time, so the console lines built with lineAt are the same on every run.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(14, 0), Qt::LocalTime);
    std::unique_ptr<LogWindowModel> model;
};

/// The Logs window with its real QML on fakes, on a system in the light scheme.
struct WindowRig
{
    // Members are initialised in declaration order, so source exists before rig. The comma
    // expression in app's initialiser points rig.log at the source before rig.app() builds the
    // application, so the application's console reads this source. The three references are bound
    // once rig exists.
    explicit WindowRig(const QString &prefsFile)
        : rig(prefsFile, EnginePaths{}, false)
        , prefs(rig.prefs)
        , scheduler(rig.scheduler)
        , clipboard(rig.clipboard)
        , app((rig.log = &source, rig.app()))
    {
    }

    /// Makes the window and shows it at its default size.
    bool open()
    {
        if (!rig.load(QStringLiteral("LogWindow.qml"), [this](QQmlEngine &engine) { return logWindowProperties(app, engine); }))
            return false;
        window = rig.window;
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }
    QQuickItem *item(const char *name) const { return test::findByName(window, QString::fromLatin1(name)); }
    // The model the root was given, the same one logWindowProperties handed over.
    LogWindowModel *model() const { return rig.root->property("model").value<LogWindowModel *>(); }

    CountingSource source; // before the application, whose console reads it
    test::AppRig rig;
    Preferences &prefs;
    VirtualScheduler &scheduler;
    FakeClipboard &clipboard;
    KestrivalApp &app;
    QQuickWindow *window = nullptr;
};

/// A session's output: short lines and long ones that wrap over several rows.
QString sessionLine(int i)
{
    // Rows 3, 10, 17 and every seventh after them are the long ones; they carry their number like
    // the short rows, so no two lines are alike.
    if (i % 7 == 3)
        return QStringLiteral("%1 The Flutter DevTools debugger and profiler on sdk gphone64 arm64 is available at: "
                              "http://127.0.0.1:9100?uri=http://127.0.0.1:50300/Xl9vQ2t1ZkE=/ and more words after it")
            .arg(i);
    return QStringLiteral("line %1").arg(i);
}

/// Whether the list's last row lies wholly inside the list's viewport; says why not otherwise.
bool lastRowWhollyShown(QQuickItem *list, QString *why)
{
    const int count = list->property("count").toInt();
    QQuickItem *row = nullptr;
    // itemAtIndex gives null for a row the list has not made, which also covers an empty list,
    // where count - 1 is -1.
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, count - 1));
    if (!row || !row->isVisible()) {
        *why = QStringLiteral("row %1 of %2 is not made or not visible").arg(count - 1).arg(count);
        return false;
    }
    const QRectF inList = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
    *why = QStringLiteral("row %1 at y %2..%3, viewport 0..%4")
               .arg(count - 1)
               .arg(inList.top())
               .arg(inList.bottom())
               .arg(list->height());
    // Half a pixel of slack either way absorbs fractional row positions, and a row of zero height
    // counts as not shown.
    return inList.height() > 0 && inList.top() >= -0.5 && inList.bottom() <= list->height() + 0.5;
}

QString lineAt(const QDateTime &date, const QString &message)
{
    // The console's line format as these tests expect it: the time as HH:mm:ss in brackets, an
    // empty bracket, then subsystem.category as CountingSource::add sets them.
    return QStringLiteral("[%1] [ ] kestrival.test: %2").arg(date.toString(QStringLiteral("HH:mm:ss")), message);
}

/// One segment of the tab picker as its view reads it.
struct TabRow
{
    int value;
    QString title;
    bool chosen;
    // Defaulted equality lets whole lists of rows be compared with QCOMPARE.
    bool operator==(const TabRow &) const = default;
};

QList<TabRow> tabRows(const LogTabsModel &model)
{
    QList<TabRow> rows;
    // One TabRow per model row, in the model's order, read through the value, title and chosen
    // roles.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        rows.append({at.data(LogTabsModel::ValueRole).toInt(), at.data(LogTabsModel::TitleRole).toString(),
                     at.data(LogTabsModel::ChosenRole).toBool()});
    }
    return rows;
}

} // namespace

class TestLogWindow : public QObject
{
    Q_OBJECT

private:
    test::SettingsFile m_settings;

private Q_SLOTS:
    void init() { m_settings.clear(); }

    // --- rules, without a window ---

    void tabInEffectFromTheStoredText_data()
    {
        // Only the exact lowercase text console chooses the Console tab; an absent, empty,
        // differently cased or unknown value falls back to App Log.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<LogWindowTab>("tab");
        QTest::newRow("absent") << std::optional<QString>() << LogWindowTab::AppLog;
        QTest::newRow("console") << std::optional<QString>("console") << LogWindowTab::Console;
        QTest::newRow("appLog") << std::optional<QString>("appLog") << LogWindowTab::AppLog;
        QTest::newRow("other case") << std::optional<QString>("Console") << LogWindowTab::AppLog;
        QTest::newRow("unknown") << std::optional<QString>("errors") << LogWindowTab::AppLog;
        QTest::newRow("empty") << std::optional<QString>("") << LogWindowTab::AppLog;
    }

    void tabInEffectFromTheStoredText()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(LogWindowTab, tab);
        Rig rig(m_settings.path(), stored);
        // The tab is checked both through the getter and through the property that QML binds to.
        QCOMPARE(rig.model->currentTab(), tab);
        QCOMPARE(rig.model->property("currentTab").value<LogWindowTab>(), tab);
        // Both segments are listed whatever is stored, Console first, with only the tab in effect
        // marked chosen.
        QCOMPARE(tabRows(*rig.model->tabs()), (QList<TabRow>{{int(LogWindowTab::Console), "Console", tab == LogWindowTab::Console},
                                                       {int(LogWindowTab::AppLog), "App Log", tab == LogWindowTab::AppLog}}));
        QCOMPARE(rig.model->currentTabTitle(),
                 tab == LogWindowTab::Console ? QStringLiteral("Console") : QStringLiteral("App Log"));
        // Showing a tab never rewrites what is stored.
        QCOMPARE(rig.prefs.text(Preferences::logWindowTabKey), stored);
    }

    void anyWriterOfTheStoredTabSwitchesAnOpenWindow()
    {
        Rig rig(m_settings.path());
        QSignalSpy tabChanged(rig.model.get(), &LogWindowModel::currentTabChanged);
        // Choosing a tab writes its stored text, here console, and switches the empty text to the
        // console's.
        rig.model->chooseTab(LogWindowTab::Console);
        QCOMPARE(rig.prefs.logWindowTab(), QStringLiteral("console"));
        QCOMPARE(rig.model->currentTab(), LogWindowTab::Console);
        QCOMPARE(rig.model->emptyText(), QStringLiteral("No console entries yet."));

        QSignalSpy rowsChanged(rig.model->tabs(), &QAbstractItemModel::dataChanged);
        rig.prefs.setLogWindowTab("appLog"); // the control panel's footer writes it
        QCOMPARE(rig.model->currentTab(), LogWindowTab::AppLog);
        QCOMPARE(tabRows(*rig.model->tabs()).last().chosen, true);
        QCOMPARE(tabRows(*rig.model->tabs()).first().chosen, false);
        QCOMPARE(rowsChanged.count(), 2); // the two rows whose mark moved, and nothing else
        QCOMPARE(rig.model->emptyText(), QStringLiteral("No logs yet."));
        rig.prefs.setLogWindowTab("whatever"); // still App Log: no change to announce
        // Two announcements: the switch to Console and the one back to App Log. The unknown text
        // added none, since it falls back to the tab already in effect.
        QCOMPARE(tabChanged.count(), 2);
    }

    void linesCopyAndClearFollowTheTabInEffect()
    {
        Rig rig(m_settings.path());
        // Added while the model is not shown yet, so the console has not read it before setShown
        // below.
        rig.source.add(rig.now.addSecs(-5), "console line");
        QSignalSpy hasLines(rig.model.get(), &LogWindowModel::hasLinesChanged);
        QVERIFY(!rig.model->hasLines());

        for (const char *line : {"a", "b", "c"})
            rig.state.appendLog(line);
        // App Log lines come straight from AppState, in the order they were appended.
        QCOMPARE(rig.model->lines()->lines(), (QStringList{"a", "b", "c"}));
        QVERIFY(rig.model->hasLines());
        rig.model->copyCurrentLines();
        // Copy joins the current lines with newlines and adds none at the end.
        QCOMPARE(rig.clipboard.text(), QStringLiteral("a\nb\nc"));

        rig.model->chooseTab(LogWindowTab::Console);
        rig.model->setShown(true); // refreshes at once
        QCOMPARE(rig.model->currentLines(), QStringList{lineAt(rig.now.addSecs(-5), "console line")});
        rig.model->copyCurrentLines();
        QCOMPARE(rig.clipboard.text(), lineAt(rig.now.addSecs(-5), "console line"));

        // Clear on the console leaves the App Log alone, and the reverse.
        rig.now = rig.now.addSecs(1);
        rig.model->clearCurrentLines();
        QVERIFY(rig.model->currentLines().isEmpty());
        QVERIFY(!rig.model->hasLines());
        // Clearing the console leaves AppState's three lines untouched.
        QCOMPARE(rig.state.logs().size(), 3);
        rig.source.add(rig.now.addSecs(1), "after the clear");
        // Three seconds is one refresh period, enough for the console to read the new entry.
        rig.scheduler.advance(3s);
        QCOMPARE(rig.model->currentLines(), QStringList{lineAt(rig.now.addSecs(1), "after the clear")});

        rig.model->chooseTab(LogWindowTab::AppLog);
        rig.model->clearCurrentLines();
        // Clearing the App Log empties AppState itself, while the console store keeps its one
        // line.
        QVERIFY(rig.state.logs().isEmpty());
        QVERIFY(!rig.model->hasLines());
        QCOMPARE(rig.model->store().lines().size(), 1);
        rig.state.appendLog("again");
        QVERIFY(rig.model->hasLines());
        // Each flip of the buttons' enabling was announced.
        QCOMPARE(hasLines.count(), 7);
    }

    void consoleRefreshesEvery3sOnlyWhileItsListShows()
    {
        // Reads count refreshes: one at once when shown, one more at each full three seconds, and
        // none while the App Log is chosen or the window is hidden. 2999 ms give none, the next
        // millisecond gives the second read, and six more seconds give two more, making 4.
        Rig rig(m_settings.path(), QStringLiteral("console"));
        QCOMPARE(rig.source.reads, 0); // not on screen yet
        rig.model->setShown(true);
        QCOMPARE(rig.source.reads, 1); // at once
        rig.scheduler.advance(2999ms);
        QCOMPARE(rig.source.reads, 1);
        rig.scheduler.advance(1ms);
        QCOMPARE(rig.source.reads, 2);
        rig.scheduler.advance(6s);
        QCOMPARE(rig.source.reads, 4);

        rig.model->chooseTab(LogWindowTab::AppLog);
        QCOMPARE(rig.scheduler.pendingCount(), size_t(0)); // the next refresh was dropped
        rig.scheduler.advance(30s);
        QCOMPARE(rig.source.reads, 4);

        rig.model->chooseTab(LogWindowTab::Console); // refreshing again, at once
        QCOMPARE(rig.source.reads, 5);
        rig.scheduler.advance(3s);
        QCOMPARE(rig.source.reads, 6);

        rig.model->setShown(false); // the window closed
        rig.scheduler.advance(30s);
        QCOMPARE(rig.source.reads, 6);
        rig.model->setShown(true);
        QCOMPARE(rig.source.reads, 7);

        rig.model.reset(); // the content goes away with a refresh pending
        // Destroying the model takes its pending refresh off the scheduler, so advancing later
        // calls nothing.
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

        // Traced: the first call inserts rows 0..1. The same count of two replaces them in place
        // with one dataChanged and no count change. Four lines insert rows 2..3, the first and
        // last arguments of rowsInserted, and one line removes the other three. countChanged fires
        // three times, once for each call that changes the count, and no call resets the model.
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
        // The window background follows only the system's dark flag, whatever appearance the
        // preference asks for: white when light, #1e1e1e when dark.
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
        test::AppRig rig(m_settings.path(), EnginePaths{}, !systemDark, true);
        rig.prefs.setAppearanceMode(appearance);
        SystemAppearance &system = rig.system;
        KestrivalApp &app = rig.app();
        auto engine = test::makeEngine();
        // The window is created but not shown; its colours are read straight from the items.
        auto root = test::createView(*engine, QStringLiteral("LogWindow.qml"), logWindowProperties(app, *engine));
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        system.setIsDark(systemDark); // followed while open
        QCOMPARE(window->color(), background);
        auto *content = test::findByName(window, "logConsoleView");
        QVERIFY(content);
        // The window and the console view inside it must take the same background.
        QCOMPARE(content->property("color").value<QColor>(), background);
    }

    void newestLineIsWhollyInView_data()
    {
        // event names what happens once the window is open; consoleLines and consoleWraps shape
        // the console store before it opens.
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("consoleLines");
        QTest::addColumn<bool>("consoleWraps"); // every console line long enough to wrap
        QTest::newRow("opening with lines") << "open" << 120 << false;
        QTest::newRow("a new App Log line") << "appLogLine" << 120 << false;
        QTest::newRow("a console refresh with more lines") << "consoleRefresh" << 120 << false;
        QTest::newRow("switching to a longer console") << "toConsole" << 120 << false;
        // Sixty console lines, as many as the App Log holds, but all of them the long wrapping
        // one, so the list's content height changes while its count does not.
        QTest::newRow("switching to as many lines, taller ones") << "toConsole" << 60 << true;
        QTest::newRow("switching back to the App Log") << "toAppLog" << 120 << false;
    }

    void newestLineIsWhollyInView()
    {
        QFETCH(QString, event);
        QFETCH(int, consoleLines);
        QFETCH(bool, consoleWraps);
        WindowRig rig(m_settings.path());
        // The window's console runs on the real clock here, so entries are dated from 200 seconds
        // back, one second apart; even 120 + 70 lines end 11 seconds before now.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        AppState &state = rig.app.state();
        for (int i = 0; i < 60; ++i)
            state.appendLog(sessionLine(i));
        for (int i = 0; i < consoleLines; ++i)
            rig.source.add(now.addSecs(-200 + i), consoleWraps ? sessionLine(3) : sessionLine(i));
        // For these two events the window opens on the console tab, as if it had been stored
        // earlier.
        if (event == "consoleRefresh" || event == "toAppLog")
            rig.prefs.setLogWindowTab("console");
        QVERIFY(rig.open());
        QQuickItem *list = rig.item("logList");
        QVERIFY(list);
        QString why;

        // Each branch first waits for the newest row to show, then makes its change and checks the
        // row count that change brought.
        if (event == "appLogLine") {
            QTRY_VERIFY2(lastRowWhollyShown(list, &why), qPrintable(why));
            state.appendLog(sessionLine(3)); // a long line that wraps
            QCOMPARE(list->property("count").toInt(), 61);
        } else if (event == "consoleRefresh") {
            QTRY_VERIFY2(lastRowWhollyShown(list, &why), qPrintable(why));
            for (int i = consoleLines; i < consoleLines + 70; ++i)
                rig.source.add(now.addSecs(-200 + i), sessionLine(i));
            // Three virtual seconds bring the next console refresh, which reads the 70 new
            // entries.
            rig.scheduler.advance(std::chrono::seconds(3));
            QCOMPARE(list->property("count").toInt(), consoleLines + 70);
        } else if (event == "toConsole") {
            QTRY_VERIFY2(lastRowWhollyShown(list, &why), qPrintable(why));
            rig.model()->chooseTab(LogWindowTab::Console);
            QCOMPARE(list->property("count").toInt(), consoleLines);
        } else if (event == "toAppLog") {
            QTRY_VERIFY2(lastRowWhollyShown(list, &why), qPrintable(why));
            rig.model()->chooseTab(LogWindowTab::AppLog);
            QCOMPARE(list->property("count").toInt(), 60);
        }
        // The newest row is checked again after the change; QTRY waits out the layout the change
        // sets off.
        QTRY_VERIFY2(lastRowWhollyShown(list, &why), qPrintable(why));
        // It stays there: nothing laid out later pushes it out again.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY2(lastRowWhollyShown(list, &why), qPrintable(why));
    }

    void tabChangeIsAnnouncedAfterItsLinesAreIn()
    {
        Rig rig(m_settings.path());
        rig.state.appendLog("app line");
        rig.source.add(rig.now.addSecs(-1), "console line");
        rig.model->setShown(true);
        QStringList seen;
        // The slot copies the lines model's content at the moment the signal fires, which shows
        // what the model held then.
        connect(rig.model.get(), &LogWindowModel::currentTabChanged, this,
                [&] { seen = rig.model->lines()->lines(); });
        rig.model->chooseTab(LogWindowTab::Console);
        QCOMPARE(seen, QStringList{lineAt(rig.now.addSecs(-1), "console line")});
        rig.model->chooseTab(LogWindowTab::AppLog);
        QCOMPARE(seen, QStringList{"app line"});
    }

    void rowsWrapBetweenWordsAndTheBarShowsOnlyWhenNeeded()
    {
        WindowRig rig(m_settings.path());
        const QString prose = QStringLiteral("Reloaded 1 of 512 libraries in 342ms (compile: 48 ms, reload: 157 ms, "
                                             "reassemble: 101 ms); Restarted application in 1,237ms after the change.");
        const QString address = QStringLiteral("The Flutter DevTools debugger and profiler on sdk gphone64 arm64 is "
                                               "available at: http://127.0.0.1:9100?uri=http://127.0.0.1:50300/Xl9vQ2t1ZkE=/");
        rig.app.state().appendLog(prose);
        rig.app.state().appendLog(address);
        QVERIFY(rig.open());
        QQuickItem *list = rig.item("logList");
        QQuickItem *bar = rig.item("logScrollBar");
        QVERIFY(list && bar);

        // Where each row's lines begin, read off the laid-out text.
        auto breaks = [&](int index, const QString &text) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
            QList<int> found;
            if (!row)
                return found;
            auto top = [&](int position) {
                QRectF r;
                // positionToRectangle on the row's text gives each character position's rectangle;
                // a position lying lower than the one before it starts a new visual line, and its
                // index is recorded.
                QMetaObject::invokeMethod(row, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, position));
                return r.y();
            };
            for (int i = 1; i < text.size(); ++i) {
                if (top(i) > top(i - 1))
                    found << i;
            }
            return found;
        };
        QTRY_VERIFY(!breaks(0, prose).isEmpty()); // too long for one row: it wraps
        for (int at : breaks(0, prose))
            QVERIFY2(prose.at(at - 1).isSpace(), qPrintable(prose.mid(at - 8, 16)));
        // An address has no spaces to break at; it may break after a slash or a question mark,
        // never inside a number or a word.
        auto inRun = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char(':'); };
        QVERIFY(!breaks(1, address).isEmpty());
        for (int at : breaks(1, address))
            QVERIFY2(!(inRun(address.at(at - 1)) && inRun(address.at(at))), qPrintable(address.mid(at - 8, 16)));

        QVERIFY(!bar->isVisible()); // nothing to scroll
        // Eighty more lines are more than the list shows at once, so the bar appears; clearing
        // them hides it again.
        for (int i = 0; i < 80; ++i)
            rig.app.state().appendLog(QStringLiteral("line %1").arg(i));
        QTRY_VERIFY(bar->isVisible());
        rig.model()->clearCurrentLines();
        QTRY_VERIFY(!bar->isVisible());
    }

    void everyControlWorksFromTheKeyboard()
    {
        WindowRig rig(m_settings.path());
        for (const char *line : {"a", "b"})
            rig.app.state().appendLog(line);
        rig.source.add(QDateTime::currentDateTimeUtc(), "console line");
        QVERIFY(rig.open());
        rig.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(rig.window));

        // The keys pressed, in order, and the control that has the focus afterwards, its ring shown
        // (the list's ring lies around it). The window opens with the keyboard on the list.
        struct Step
        {
            Qt::Key key;
            const char *focused;
        };
        // Key_unknown presses nothing and only checks where the focus starts. Backtab from the
        // list reaches App Log, then Console, and Right and Left move between the segments. Tab
        // then runs through App Log, the list, copy and clear and wraps back to Console. Backtab
        // walks back to copy, where the keys below start.
        const Step tour[] = {
            {Qt::Key_unknown, "logList"},   {Qt::Key_Backtab, "tab_App Log"}, {Qt::Key_Backtab, "tab_Console"},
            {Qt::Key_Right, "tab_App Log"}, {Qt::Key_Left, "tab_Console"},    {Qt::Key_Tab, "tab_App Log"},
            {Qt::Key_Tab, "logList"},       {Qt::Key_Tab, "copyButton"},      {Qt::Key_Tab, "clearButton"},
            {Qt::Key_Tab, "tab_Console"},   {Qt::Key_Backtab, "clearButton"}, {Qt::Key_Backtab, "copyButton"},
        };
        for (const Step &step : tour) {
            if (step.key != Qt::Key_unknown)
                QTest::keyClick(rig.window, step.key);
            QQuickItem *focused = rig.window->activeFocusItem();
            // The failure message names the key and the item that took the focus instead.
            QVERIFY2(focused && focused->objectName() == QLatin1String(step.focused),
                     qPrintable(QStringLiteral("after key %1: %2").arg(step.key).arg(focused ? focused->objectName() : "nothing")));
            QQuickItem *ring = test::findByName(focused, "focusRing");
            if (!ring && focused->parentItem())
                ring = test::findByName(focused->parentItem(), "focusRing");
            QVERIFY2(ring && ring->isVisible(), step.focused);
        }

        // Return and Space press the focused button.
        QTest::keyClick(rig.window, Qt::Key_Return);
        // Return on the copy button wrote the two App Log lines; Space then writes a second time.
        QCOMPARE(rig.clipboard.text(), std::optional<QString>("a\nb"));
        QTest::keyClick(rig.window, Qt::Key_Space);
        QCOMPARE(rig.clipboard.writes.size(), 2);
        // Tab moves on to the clear button, and Space there empties the App Log in AppState.
        QTest::keyClick(rig.window, Qt::Key_Tab);
        QTest::keyClick(rig.window, Qt::Key_Space);
        QVERIFY(rig.app.state().logs().isEmpty());

        // Space or Return on a segment chooses it.
        test::findByName(rig.window, "tab_Console")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(rig.window, Qt::Key_Space);
        QCOMPARE(rig.prefs.logWindowTab(), QStringLiteral("console"));
        // The console shows its one entry right after it is chosen.
        QCOMPARE(rig.model()->currentLines().size(), 1);
        QTest::keyClick(rig.window, Qt::Key_Right);
        QTest::keyClick(rig.window, Qt::Key_Return);
        QCOMPARE(rig.prefs.logWindowTab(), QStringLiteral("appLog"));

        // A click gives no ring: it marks only where the keyboard is.
        QQuickItem *copy = rig.item("copyButton");
        // The clear emptied the App Log, which disables copy; a new line enables it again, so the
        // click below lands on a working button.
        rig.app.state().appendLog("c");
        QTest::mouseClick(rig.window, Qt::LeftButton, {}, copy->mapToScene(QPointF(copy->width() / 2, copy->height() / 2)).toPoint());
        QVERIFY(!test::findByName(copy, "focusRing")->isVisible());
    }

    void escapeAndCtrlWCloseTheWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }
    void escapeAndCtrlWCloseTheWindow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        WindowRig rig(m_settings.path());
        QVERIFY(rig.open());
        rig.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(rig.window));
        // Also while a control inside has the keyboard.
        QTest::keyClick(rig.window, Qt::Key_Tab);
        QVERIFY(rig.window->activeFocusItem());
        QTest::keyClick(rig.window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!rig.window->isVisible());
        // Closing must also mark the model as not shown, which is what stops console refreshes.
        QVERIFY(!rig.model()->isShown());
    }

    void pageKeysHomeAndEndScrollTheList()
    {
        WindowRig rig(m_settings.path());
        // Two hundred lines are appended; AppState keeps at most maxLogLines, still far more than
        // one page of the list.
        for (int i = 0; i < 200; ++i)
            rig.app.state().appendLog(QStringLiteral("line %1").arg(i));
        QVERIFY(rig.open());
        rig.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(rig.window));
        QQuickItem *list = rig.item("logList");
        QVERIFY(list);
        const auto top = [&] { return list->property("contentY").toReal(); };
        QString why;
        const auto atEnd = [&] { return lastRowWhollyShown(list, &why); };
        const auto atBeginning = [&] {
            QQuickItem *first = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
            // The first row counts as at the beginning when it exists, is visible and starts at or
            // below the list's top, with half a pixel of slack.
            return first && first->isVisible() && first->mapToItem(list, QPointF(0, 0)).y() >= -0.5;
        };
        QTRY_VERIFY2(atEnd(), qPrintable(why)); // opens on the newest line
        // ... and stays there: no later move to the end is still on its way.
        const auto settled = [&] {
            const qreal before = top();
            QCoreApplication::processEvents();
            // qFuzzyCompare cannot compare values against zero, so both sides are shifted by one;
            // without that, a contentY of 0 would never compare equal.
            return qFuzzyCompare(top() + 1, before + 1);
        };
        QTRY_VERIFY(settled());

        // From wherever the keyboard is: nothing focused, then a segment of the tab picker.
        for (bool onSegment : {false, true}) {
            if (onSegment)
                QTest::keyClick(rig.window, Qt::Key_Tab);
            const qreal bottom = top();
            QTest::keyClick(rig.window, Qt::Key_PageUp);
            const qreal pageUp = top();
            // Page Up must move the list by more than half its height and by less than all of it.
            QVERIFY2(pageUp < bottom - list->height() / 2, qPrintable(QStringLiteral("%1 -> %2").arg(bottom).arg(pageUp)));
            QVERIFY(pageUp > bottom - list->height()); // a page, not more: a line of the last page stays
            QTest::keyClick(rig.window, Qt::Key_Home);
            QTRY_VERIFY(atBeginning());
            QTest::keyClick(rig.window, Qt::Key_PageDown);
            QVERIFY(!atBeginning());
            QTest::keyClick(rig.window, Qt::Key_End);
            QTRY_VERIFY2(atEnd(), qPrintable(why));
            const qreal end = top();
            QTest::keyClick(rig.window, Qt::Key_PageDown); // at the end it stays there
            QCOMPARE(top(), end);
        }
    }

    void onlyTheShownTabsLinesAreExposed()
    {
        // Turned on first, so that accessibleTree can read the window's items.
        test::enableAccessibility();
        WindowRig rig(m_settings.path());
        for (int i = 0; i < 60; ++i)
            rig.app.state().appendLog(QStringLiteral("app %1").arg(i));
        rig.source.add(QDateTime::currentDateTimeUtc(), "from the console");
        QVERIFY(rig.open());
        auto exposed = [&](QAccessible::Role role, const QString &prefix) {
            QStringList found;
            for (const test::AccessibleNode &node : test::accessibleTree(rig.window)) {
                // A node counts only when it has the asked role, its name starts with the prefix
                // and it is not marked invisible.
                if (node.role == role && node.name.startsWith(prefix) && !node.state.invisible)
                    found << node.name;
            }
            return found;
        };
        // The newest App Log line, app 59, is exposed once the layout is done.
        QTRY_COMPARE(exposed(QAccessible::StaticText, "app 59"), QStringList{"app 59"});
        // The tab picker is named by what it chooses, not by a key's name.
        QCOMPARE(exposed(QAccessible::PageTabList, ""), QStringList{"Log to show"});
        // The list scrolls: its bar is there, named after the list.
        QCOMPARE(exposed(QAccessible::ScrollBar, ""), QStringList{"App Log"});

        rig.model()->chooseTab(LogWindowTab::Console);
        // Console lines begin with the bracketed time, so a single node starting with [ is the one
        // console entry; no App Log line may stay exposed.
        QTRY_COMPARE(exposed(QAccessible::StaticText, "[").size(), 1);
        QTRY_COMPARE(exposed(QAccessible::StaticText, "app "), QStringList());
        // One line scrolls nothing: no bar to find, named or not.
        QCOMPARE(exposed(QAccessible::ScrollBar, ""), QStringList());
        // With a line shown, the empty text, which begins with No, is not exposed.
        QCOMPARE(exposed(QAccessible::StaticText, "No "), QStringList());
    }

    void windowShowsTheTabAndItsButtonsWork()
    {
        CountingSource source;
        test::AppRig rig(m_settings.path(), EnginePaths{}, false, true);
        // Set before app() builds the application, so the application's console reads this source.
        rig.log = &source;
        Preferences &prefs = rig.prefs;
        VirtualScheduler &scheduler = rig.scheduler;
        FakeClipboard &clipboard = rig.clipboard;
        KestrivalApp &app = rig.app();

        auto engine = test::makeEngine();
        auto root = test::createView(*engine, QStringLiteral("LogWindow.qml"), logWindowProperties(app, *engine));
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Logs"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        auto *consoleTab = test::findByName(window, "tab_Console");
        auto *appLogTab = test::findByName(window, "tab_App Log");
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
        // The picker's middle at x 360 and the button bottom at 480 - 8 take the window's default
        // size to be 720 by 480.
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
        // 150 lines are appended, but the list holds AppState::maxLogLines, so the state keeps
        // only the newest ones.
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
        // The copy holds the newest lines and ends with the last two appended.
        QVERIFY(clipboard.text()->endsWith("line 149\none more"));

        // Choosing Console stores it and refreshes the console at once.
        source.add(QDateTime::currentDateTimeUtc(), "hello");
        QTest::mouseClick(window, Qt::LeftButton, {}, consoleTab->mapToScene(QPointF(consoleTab->width() / 2, consoleTab->height() / 2)).toPoint());
        QCOMPARE(prefs.logWindowTab(), QStringLiteral("console"));
        QVERIFY(consoleTab->property("checked").toBool());
        QVERIFY(!appLogTab->property("checked").toBool());
        // The first read of the source happens at the switch; while the App Log was chosen, the
        // console read nothing.
        QCOMPARE(source.reads, 1);
        QCOMPARE(list->property("count").toInt(), 1);

        QTest::mouseClick(window, Qt::LeftButton, {}, clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint());
        QCOMPARE(list->property("count").toInt(), 0);
        QCOMPARE(empty->property("text").toString(), QStringLiteral("No console entries yet."));
        QVERIFY(!clear->isEnabled());
        // Clearing the console leaves the App Log's lines as they were.
        QCOMPARE(state.logs().size(), AppState::maxLogLines);

        // Closing the window ends the refreshing.
        auto *model = root->property("model").value<LogWindowModel *>();
        QVERIFY(model && model->isShown());
        window->close();
        QTRY_VERIFY(!model->isShown());
        scheduler.advance(30s);
        // Thirty seconds after closing there is still only the one read.
        QCOMPARE(source.reads, 1);
    }
};

QTEST_MAIN(TestLogWindow)
#include "tst_logwindow.moc"
