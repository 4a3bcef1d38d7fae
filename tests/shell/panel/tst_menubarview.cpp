/*
 * Drives the control panel's QML view in a real window against a full application rig, checking it
 * through object names, properties, key and mouse events and the accessibility tree. PanelWindow
 * builds the view with the app's panel model, appearance, settings and a theme palette, then shows
 * and activates it. sampleAround records a value over time and deviceFrame snapshots the drawn
 * parts of the devices card, so animations can be checked frame by frame. Each test makes its own
 * AppRig with an ini file in a temporary directory shared by the whole class. Several menus and
 * sheets are created only on first opening, so tests poll for them after the opening input.
 */
#include "support/viewtestsupport.h"
#include "shell/panel/panelrules.h"
#include "shell/hud/hudcontroller.h"
#include "shell/theme/statuscolors.h"
#include "support/apprig.h"
#include "engine/core/virtualscheduler.h"
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "shell/theme/glasstheme.h"

#include <QAccessibleActionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <QPointer>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kestrival;

namespace {
/// The ToolTip attached to `item`, read as the views set it (its own popup opens after a delay).
QObject *toolTipOf(QQmlEngine &engine, QObject *item)
{
    // ToolTip's attached type has no C++ handle here, so a throwaway ToolTip is made from QML and
    // its meta-object chain is walked up to QQuickToolTip, whose meta-object yields the attachment
    // function; passing false asks only for an attachment already there, so an item without a
    // tooltip gives null.
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Controls\nToolTip {}", QUrl());
    std::unique_ptr<QObject> sample(component.create());
    const QMetaObject *type = sample ? sample->metaObject() : nullptr;
    while (type && qstrcmp(type->className(), "QQuickToolTip") != 0)
        type = type->superClass();
    // A component that failed to build, or a chain with no QQuickToolTip in it, leaves no type to
    // look up.
    if (!type)
        return nullptr;
    return qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(item, type), false);
}

/// The control panel of `app` alone in a window of the panel's width, shown and given the keyboard.
struct PanelWindow
{
    // 770 is the width the layout checks measure against; the height defaults to 540, and tests
    // where the devices card must not sit under other parts ask for 700 or 900.
    PanelWindow(QQmlEngine &engine, KestrivalApp &app, int height = 540)
    {
        view = test::createView(engine, QStringLiteral("MenuBarView.qml"),
                                {{QStringLiteral("model"), QVariant::fromValue(app.panel())},
                                 {QStringLiteral("appearance"), QVariant::fromValue(app.appearance())},
                                 {QStringLiteral("settings"), QVariant::fromValue(app.settings())},
                                 {QStringLiteral("theme"), QVariant::fromValue(glass.palette(app.appearance()->isDark()))}});
        root = qobject_cast<QQuickItem *>(view.get());
        // A view that is not a QQuickItem gets no window, and ready() then reports false.
        if (!root)
            return;
        window = test::hostInWindow(root, 770, height);
        window->show();
        window->requestActivate();
    }
    // Ready means the window is active as well, since the keyboard tests need focus inside it.
    bool ready() const { return root && QTest::qWaitForWindowActive(window.get()); }

    // Declared first so it exists when the constructor body asks it for a palette; members are
    // destroyed in reverse order, so the window goes before the view it hosts, and glass goes
    // last.
    Glass glass;
    std::unique_ptr<QObject> view;
    QQuickItem *root = nullptr;
    std::unique_ptr<QQuickWindow> window;
};
/// The distinct values `read` gives from just before `change` until they have stayed put for
/// twice the launch progress duration (an animation of it has ended by then).
QList<qreal> sampleAround(const std::function<qreal()> &read, const std::function<void()> &change)
{
    // The list opens with the value before the change, so its first entry is the starting
    // position.
    QList<qreal> seen{read()};
    change();
    QElapsedTimer total;
    total.start();
    QElapsedTimer still;
    still.start();
    // Stops after 600 ms with no new value, or after 5 s in all, so a value that never settles
    // cannot hang the test.
    while (total.elapsed() < 5000 && still.elapsed() < 600) {
        QTest::qWait(5);
        const qreal now = read();
        // Adding 1 to both sides keeps qFuzzyCompare usable near zero; only changes are kept, so
        // readings 300, 300, 280, 260, 260 give {300, 280, 260}.
        if (!qFuzzyCompare(now + 1, seen.constLast() + 1)) {
            seen << now;
            still.restart();
        }
    }
    return seen;
}

// The device's name is its id plus " name", so its row is found as "deviceRow_<id> name".
DeviceInfo bootedDevice(const QString &id)
{
    return DeviceInfo{id, id + QStringLiteral(" name"), DeviceKind::iosSimulator, true, std::nullopt, true};
}

/// One drawn frame of the devices card: each device row under it by device name, and the group
/// headers and the "+N more devices" line by their object names, as drawn.
struct DeviceFrame
{
    // One drawn part of the card, with its position in the card's coordinates.
    struct Row
    {
        QQuickItem *item; // only to compare: a row taken away while collapsing is gone
        QString name;
        qreal top;
        qreal bottom;
        qreal opacity; // as drawn: the row's own times its parents' up to the card
    };
    // Rows are keyed by device name and other parts by object name; a multimap, so a row drawn
    // twice in one frame shows up as two entries.
    QMultiMap<QString, Row> rows;
};

/// The parts of the devices card under `place` as the next frame draws them; parts wholly clipped
/// away or not drawn are left out.
DeviceFrame deviceFrame(QQuickItem *place)
{
    DeviceFrame frame;
    // Held in a std::function so the lambda can call itself for nested items.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            // An invisible item is skipped with its whole subtree.
            if (!child->isVisible())
                continue;
            const QString name = child->objectName();
            // "deviceRow_" is 10 characters long, which is what mid(10) drops to key a row by its
            // device name.
            const bool row = name.startsWith(QLatin1String("deviceRow_"));
            // A matching part is recorded and not descended into; any other item is walked for
            // parts inside it.
            if (row || name.endsWith(QLatin1String("GroupHeader")) || name == QLatin1String("moreDevicesText")) {
                qreal opacity = 1;
                // Opacities multiply from the part up to, but not including, place, so place's own
                // opacity does not count.
                for (QQuickItem *at = child; at && at != place; at = at->parentItem())
                    opacity *= at->opacity();
                // Top and bottom are in place's coordinates; a part at -30 to -2 lies wholly above
                // the card and is left out.
                const qreal top = child->mapToItem(place, QPointF(0, 0)).y();
                const qreal bottom = top + child->height();
                // A header opening its room is cut to it, so nothing of it shows while it has none.
                if (opacity > 0.01 && bottom > top && bottom > 0 && top < place->height())
                    frame.rows.insert(row ? name.mid(10) : name, {child, name, top, bottom, opacity});
            } else {
                walk(child);
            }
        }
    };
    walk(place);
    return frame;
}
} // namespace

// The control panel's frame as the developer sees it: the header's pill and the appearance menu.
class TestMenuBarView : public QObject
{
    Q_OBJECT

private:
    // Shared by every test in the class; ini files and project folders made in it persist until
    // the class ends.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void pillAndAppearanceMenu()
    {
        // The last two arguments set a dark system and motion not reduced, as the data-driven
        // tests below use them.
        test::AppRig rig(m_dir.filePath(QStringLiteral("view.ini")), test::pathsIn(m_dir), true, false);
        Preferences &prefs = rig.prefs;
        KestrivalApp &app = rig.app();
        PanelWindow shown(*rig.engine, app);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();

        auto *dot = test::findByName(root, QStringLiteral("statusDot"));
        auto *text = test::findByName(root, QStringLiteral("statusText"));
        QVERIFY(dot && text);
        app.state().setStatus(AttachStatus::error(QStringLiteral("Simulator boot timed out")));
        QCOMPARE(text->property("text").toString(), QStringLiteral("Error: Simulator boot timed out"));
        // The dot takes the error colour whatever the message, so statusColor is asked with an
        // empty one.
        QCOMPARE(dot->property("color").value<QColor>(), statusColor(AttachStatus::error(QString())));
        app.state().setStatus(AttachStatus::waitingForDevice());
        QCOMPARE(dot->property("color").value<QColor>(), QColor(0, 122, 255));

        auto *menuTile = test::findByName(root, QStringLiteral("appearanceMenu"));
        auto *symbol = test::findByName(root, QStringLiteral("appearanceSymbol"));
        QVERIFY(menuTile && symbol);
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("circle.lefthalf.filled"));
        auto *popup = test::findByName<QObject>(root, QStringLiteral("appearanceMenuPopup"));
        QVERIFY(popup);
        // Waits until the previous popup has fully closed so the click does not land while it is
        // closing; (15, 15) lies inside the tile.
        auto openMenu = [&] {
            QTRY_VERIFY(!popup->property("visible").toBool());
            QTest::mouseClick(window, Qt::LeftButton, {}, menuTile->mapToScene(QPointF(15, 15)).toPoint());
            QTRY_VERIFY(popup->property("opened").toBool());
        };
        openMenu();

        // Items are searched from the window, because a popup's contents are drawn in the window's
        // overlay, not under the root.
        auto item = [&](const QString &raw) { return test::findByName(window, QStringLiteral("appearanceItem_") + raw); };
        // A missing item or a hidden checkmark both count as unchecked.
        auto checked = [&](const QString &raw) {
            QQuickItem *i = item(raw);
            QQuickItem *mark = i ? test::findByName(i, QStringLiteral("checkmark")) : nullptr;
            return mark && mark->isVisible();
        };
        QVERIFY(item(QStringLiteral("system")) && item(QStringLiteral("dark")) && item(QStringLiteral("light")));
        // A fresh preferences file starts on the system mode.
        QVERIFY(checked(QStringLiteral("system")));
        QVERIFY(!checked(QStringLiteral("light")));

        QQuickItem *light = item(QStringLiteral("light"));
        QTest::mouseClick(window, Qt::LeftButton, {}, light->mapToScene(QPointF(light->width() / 2, light->height() / 2)).toPoint());
        // Polled, since the choice reaches the preferences only after the click is handled; a
        // light choice on this dark system makes the appearance light.
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("light"));
        QVERIFY(!app.appearance()->isDark());
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("sun.max.fill"));
        openMenu();
        QVERIFY(checked(QStringLiteral("light")));
        QVERIFY(!checked(QStringLiteral("system")));

        // A capitalised text is no mode: the system symbol and no checkmark anywhere.
        prefs.setAppearanceMode(QStringLiteral("Dark"));
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("circle.lefthalf.filled"));
        // Changing the mode from code leaves the open popup open, and the loop then finds every
        // checkmark hidden.
        QVERIFY(popup->property("opened").toBool());
        for (const QString &raw : {QStringLiteral("system"), QStringLiteral("dark"), QStringLiteral("light")})
            QVERIFY2(!checked(raw), qPrintable(raw));
    }

    // Each row gives the system's darkness, the stored mode and the darkness the app must end up
    // with.
    void appearanceMenuInThePaletteAndFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark system") << true << "system" << true;
        // An explicit light mode wins over a dark system.
        QTest::newRow("light chosen on a dark system") << true << "light" << false;
        QTest::newRow("light system") << false << "system" << false;
    }

    void appearanceMenuInThePaletteAndFromTheKeyboard()
    {
        QFETCH(bool, systemDark);
        QFETCH(QString, stored);
        QFETCH(bool, dark);
        // The accessibility tree and the action interfaces queried below need accessibility
        // switched on.
        test::enableAccessibility();
        const QString prefsFile = m_dir.filePath(QStringLiteral("appearance-keys.ini"));
        // Removed first because every data row shares this file name; otherwise a row would start
        // from the mode the previous row left stored.
        QFile::remove(prefsFile);
        test::AppRig rig(prefsFile, test::pathsIn(m_dir), systemDark, false);
        Preferences &prefs = rig.prefs;
        prefs.setAppearanceMode(stored);
        KestrivalApp &app = rig.app();
        QCOMPARE(app.appearance()->isDark(), dark);
        PanelWindow shown(*rig.engine, app);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();
        // The palette for the expected darkness; the list's background and titles are compared
        // against it.
        const GlassTheme &theme = GlassTheme::forScheme(dark);

        auto *tile = test::findByName(root, QStringLiteral("appearanceMenu"));
        auto *popup = test::findByName<QObject>(root, QStringLiteral("appearanceMenuPopup"));
        QVERIFY(tile && popup);
        auto item = [&](const QString &raw) { return test::findByName(window, QStringLiteral("appearanceItem_") + raw); };
        auto focused = [&] { return window->activeFocusItem(); };

        // Tab reaches the tile, which shows its ring.
        for (int i = 0; i < 30 && focused() != tile; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        // At most 30 tabs; if the tile is never reached, this compare fails.
        QCOMPARE(focused(), tile);
        QVERIFY(test::findByName(tile, QStringLiteral("focusRing"))->isVisible());

        // The tooltip is up while the pointer rests on the tile, and gives way to the open list.
        const QPoint centre = tile->mapToScene(QPointF(15, 15)).toPoint();
        QObject *tooltip = toolTipOf(*rig.engine, tile);
        QVERIFY(tooltip);
        tooltip->setProperty("delay", 0); // its popup opens at once, not after the resting time
        // The one tooltip the views share, shown for the tile.
        auto tooltipShown = [&] {
            // The attached object's toolTip is the one popup the views share; it counts only while
            // visible and parented to this tile.
            auto *tip = tooltip->property("toolTip").value<QObject *>();
            return tip && tip->property("visible").toBool() && tip->property("parent").value<QQuickItem *>() == tile;
        };
        QTest::mouseMove(window, QPoint(1, 1)); // (a move to where the pointer already is counts for nothing)
        QTest::mouseMove(window, centre);
        QTRY_VERIFY(tooltipShown());

        // Space opens the list on the stored mode; the list is drawn in the current palette.
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTRY_VERIFY(!tooltipShown());
        // An unknown stored text would fall back to the system item; every data row stores a known
        // mode, so focus lands on the stored one.
        const QString current = appearance::fromRaw(stored) ? stored : QStringLiteral("system");
        QCOMPARE(focused(), item(current));
        QVERIFY(test::findByName(item(current), QStringLiteral("focusRing"))->isVisible());
        auto *background = test::findByName(window, QStringLiteral("appearanceMenuBackground"));
        QVERIFY(background);
        // The background uses the material colour and each title the primary text colour of the
        // same palette.
        QCOMPARE(background->property("color").value<QColor>(), theme.materialColor());
        for (const QString &raw : {QStringLiteral("system"), QStringLiteral("dark"), QStringLiteral("light")}) {
            auto *title = test::findByName(item(raw), QStringLiteral("title"));
            QVERIFY(title);
            QCOMPARE(title->property("color").value<QColor>(), theme.textPrimary);
        }

        // Assistive technology reads the choice as a checked state and can press an item.
        QAccessibleInterface *choice = nullptr;
        // Only menu items are checked; each must be checkable, with checked matching the stored
        // mode in lower case, so "light" checks only "Light".
        for (const test::AccessibleNode &node : test::accessibleTree(window)) {
            if (node.role != QAccessible::MenuItem)
                continue;
            QVERIFY2(node.name == "System" || node.name == "Dark" || node.name == "Light", qPrintable(node.name));
            QVERIFY(node.state.checkable);
            QCOMPARE(bool(node.state.checked), node.name.toLower() == stored);
            QVERIFY(node.iface->actionInterface());
            QVERIFY(node.iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            // Kept only to prove that a Dark item was found.
            if (node.name == "Dark")
                choice = node.iface;
        }
        QVERIFY(choice);

        // Escape closes the list and hands the focus back; the choice stays.
        QTest::keyClick(window, Qt::Key_Escape);
        // Closing with Escape returns focus to the tile and leaves the stored mode untouched.
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(focused(), tile);
        QCOMPARE(prefs.appearanceMode(), stored);

        // Down opens it too; the arrows move through the modes and Return chooses one.
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Up);
        QTest::keyClick(window, Qt::Key_Up);
        QCOMPARE(focused(), item(QStringLiteral("system")));
        // Up twice then one Down landing on Dark shows the order System, Dark, Light.
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(focused(), item(QStringLiteral("dark")));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("dark"));
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(focused(), tile);

        // Return opens it again; Space chooses.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(popup->property("opened").toBool());
        // Return reopened the list; Down moves on from Dark to Light, and Space chooses it.
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("light"));

        // The press action of an item chooses it, as a click does.
        QTRY_VERIFY(!popup->property("visible").toBool());
        // Focus came back to the tile after choosing, so Space opens the list again.
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(popup->property("opened").toBool());
        // Pressing System through its action interface must choose it, as a click does.
        for (const test::AccessibleNode &node : test::accessibleTree(window)) {
            if (node.role == QAccessible::MenuItem && node.name == "System")
                node.iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("system"));
    }

    void longOutsideTextIsCutInsideTheWindow()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("long.ini")), test::pathsIn(m_dir));
        // The folder name carries markup characters and is far wider than the project card.
        const QString folder = m_dir.filePath(QStringLiteral("a folder & its <b>very long name that goes on and on "
                                                             "well past the width of the project card, and then some more words"));
        QVERIFY(QDir().mkpath(folder));
        KestrivalApp &app = rig.app();
        QVERIFY(rig.store().add(folder));
        // A name of 120 'W' characters overflows the device row.
        rig.state.setDevices({{QStringLiteral("d"), QString(120, QLatin1Char('W')), DeviceKind::realDevice, true,
                               std::nullopt, true}});
        // The message is repeated three times so it overflows the status pill.
        rig.state.setStatus(AttachStatus::error(QStringLiteral("Error connecting to the service protocol: failed to "
                                                               "connect to http://127.0.0.1:50211/xZ3fQ1aB2cD=/ ")
                                                    .repeated(3)));
        PanelWindow shown(*rig.engine, app);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;

        const auto rightEdge = [&](QQuickItem *item) { return item->mapToItem(root, QPointF(item->width(), 0)).x(); };
        auto *menuTile = test::findByName(root, QStringLiteral("appearanceMenu"));
        auto *pill = test::findByName(root, QStringLiteral("statusText"));
        auto *title = test::findByName(root, QStringLiteral("projectTitle"));
        auto *subtitle = test::findByName(root, QStringLiteral("projectSubtitle"));
        auto *projects = test::findByName(root, QStringLiteral("projectMenu"));
        auto *name = test::findByName(root, QStringLiteral("deviceName"));
        QVERIFY(menuTile && pill && title && subtitle && projects && name);
        // The appearance tile ends 16 px in from the 770 px edge, and the project tile 12 px
        // further in; polled while the layout settles after showing.
        QTRY_COMPARE(rightEdge(menuTile), 770.0 - 16);
        QVERIFY(pill->property("truncated").toBool());
        // The truncated pill must end before the appearance tile begins.
        QVERIFY(rightEdge(pill) < menuTile->mapToItem(root, QPointF(0, 0)).x());
        QCOMPARE(rightEdge(projects), 770.0 - 16 - 12);
        for (QQuickItem *text : {title, subtitle, name}) {
            QVERIFY2(text->property("truncated").toBool(), qPrintable(text->objectName()));
            // Plain text keeps the folder's "<b>" literal, which the last check confirms.
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        }
        QVERIFY(title->property("text").toString().contains(QStringLiteral("<b>very")));
    }

    void projectMenuWorksFromTheKeyboard()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("keys.ini")), test::pathsIn(m_dir));
        KestrivalApp &app = rig.app();
        // Added in order, the second project ends up selected, as the title check shows.
        for (const QString &name : {QStringLiteral("first"), QStringLiteral("second")}) {
            QVERIFY(QDir().mkpath(m_dir.filePath(name)));
            QVERIFY(rig.store().add(m_dir.filePath(name)));
        }
        PanelWindow shown(*rig.engine, app);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();

        auto *tile = test::findByName(root, QStringLiteral("projectMenu"));
        QVERIFY(tile);
        // Made on its first opening, not with the panel.
        QVERIFY(!test::findByName<QObject>(root, QStringLiteral("projectMenuPopup")));
        // At most 20 tabs to reach the tile.
        for (int i = 0; i < 20 && !tile->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(tile->hasActiveFocus());
        QCOMPARE(app.panel()->project()->projectTitle(), QStringLiteral("second"));

        QTest::keyClick(window, Qt::Key_Space);
        QObject *popup = nullptr;
        // The double parentheses mark the assignment inside the condition as intended; the popup
        // exists only after this first opening.
        QTRY_VERIFY((popup = test::findByName<QObject>(root, QStringLiteral("projectMenuPopup"))));
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());

        // Latest first: "second", "first", then "Add Project…". Down moves to "first", Return picks it.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(app.panel()->project()->projectTitle(), QStringLiteral("first"));
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    void logPreviewKeepsTheNewestLineWhollyInView()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("preview.ini")), test::pathsIn(m_dir));
        // Thirty lines are logged before the app is made, so the preview has history when it is
        // first shown.
        for (int i = 1; i <= 30; ++i)
            rig.state.appendLog(QStringLiteral("early line %1").arg(i));
        KestrivalApp &app = rig.app();
        PanelWindow shown(*rig.engine, app);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        auto *box = test::findByName(root, QStringLiteral("logBox"));
        auto *list = test::findByName(root, QStringLiteral("logPreviewList"));
        QVERIFY(box && list);
        // The box is 92 px tall; newestRowInside checks the row of the last log line against it.
        QCOMPARE(box->height(), 92.0);

        // The row of the newest line, and whether it lies wholly inside the box.
        const auto newestRowInside = [&] {
            const QString newest = rig.state.logs().constLast();
            auto *content = list->property("contentItem").value<QQuickItem *>();
            // Hidden delegates are skipped; only a visible row carrying the newest line counts.
            for (QQuickItem *row : content->childItems()) {
                if (!row->isVisible() || row->property("line").toString() != newest)
                    continue;
                const QRectF inBox = row->mapRectToItem(box, QRectF(0, 0, row->width(), row->height()));
                // Wholly inside means top at least 0 and bottom at most the box height, so a row
                // from 80 to 96 fails in the 92 px box.
                return inBox.top() >= 0 && inBox.bottom() <= box->height();
            }
            return false;
        };
        QTRY_VERIFY(newestRowInside()); // on showing, at once
        for (int i = 1; i <= 5; ++i) {
            rig.state.appendLog(QStringLiteral("line %1 of a session").arg(i));
            QTRY_VERIFY(newestRowInside());
        }
        // At the cap a new line drops the oldest: the count stays, the box still follows.
        while (rig.state.logs().size() < AppState::maxLogLines)
            rig.state.appendLog(QStringLiteral("filler"));
        rig.state.appendLog(QStringLiteral("past the cap"));
        // At the cap one more line drops the oldest, so the count stays at maxLogLines.
        QCOMPARE(rig.state.logs().size(), AppState::maxLogLines);
        QTRY_VERIFY(newestRowInside());

        // Clearing through the panel's log preview shows the empty placeholder.
        app.panel()->logPreview()->clearLogs();
        auto *empty = test::findByName(root, QStringLiteral("noLogsText"));
        QTRY_VERIFY(empty && empty->isVisible());
    }

    void footerFollowsTheLaunchProgress_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void footerFollowsTheLaunchProgress()
    {
        QFETCH(bool, reduceMotion);
        // The fourth argument turns reduce motion on or off for the row.
        test::AppRig rig(m_dir.filePath(QStringLiteral("footer.ini")), test::pathsIn(m_dir), true, reduceMotion);
        KestrivalApp &app = rig.app();
        PanelWindow shown(*rig.engine, app);
        QVERIFY(shown.ready());
        auto *footer = test::findByName(shown.root, QStringLiteral("footer"));
        auto *block = test::findByName(shown.root, QStringLiteral("launchProgress"));
        auto *label = test::findByName(shown.root, QStringLiteral("progressLabel"));
        auto *percent = test::findByName(shown.root, QStringLiteral("progressPercent"));
        auto *fill = test::findByName(shown.root, QStringLiteral("progressFill"));
        QVERIFY(footer && block && label && percent && fill);
        // Polled until the footer is laid out; without is its resting top with no progress
        // showing.
        QTRY_VERIFY(footer->y() > 0);
        const qreal without = footer->y();
        const auto top = [&] { return footer->y(); };

        // Between the two ends means strictly between: neither where it was nor where it goes.
        const auto between = [](const QList<qreal> &seen) {
            // Keeps only values more than 0.5 px strictly inside the first-to-last range; for
            // {500, 470, 440, 420} that is {470, 440}.
            QList<qreal> inner;
            for (qreal y : seen) {
                if (y < qMax(seen.constFirst(), seen.constLast()) - 0.5 && y > qMin(seen.constFirst(), seen.constLast()) + 0.5)
                    inner << y;
            }
            return inner;
        };

        // Showing progress grows the block above the footer, so the footer's top must rise by more
        // than 20 px.
        const QList<qreal> appearing = sampleAround(top, [&] {
            app.state().setLaunchProgressLabel(QStringLiteral("Connecting\u2026"));
            app.state().setLaunchProgress(0.5);
        });
        QVERIFY2(appearing.constLast() < without - 20, qPrintable(QStringLiteral("%1 -> %2").arg(without).arg(appearing.constLast())));
        // With reduce motion the footer jumps and leaves no values in between; otherwise at least
        // one value in between shows it animated.
        if (reduceMotion)
            QCOMPARE(between(appearing), QList<qreal>{});
        else
            QVERIFY2(!between(appearing).isEmpty(), qPrintable(QStringLiteral("only %1 values").arg(appearing.size())));

        // Going, the block fades out as it last was: its texts and its bar stay while it fades.
        QList<QString> labelsWhileFading;
        QList<qreal> fillsWhileFading;
        const QList<qreal> going = sampleAround(
            [&] {
                if (block->isVisible() && block->opacity() > 0) {
                    labelsWhileFading << label->property("text").toString() + QLatin1Char(' ')
                            + percent->property("text").toString();
                    fillsWhileFading << fill->width();
                }
                return footer->y();
            },
            [&] {
                // Clearing both the progress and its label starts the block going.
                app.state().setLaunchProgress(std::nullopt);
                app.state().setLaunchProgressLabel(QString());
            });
        // The footer returns exactly to its resting top.
        QCOMPARE(going.constLast(), without);
        if (reduceMotion) {
            QCOMPARE(between(going), QList<qreal>{});
            QVERIFY(!block->isVisible());
        } else {
            QVERIFY2(!between(going).isEmpty(), qPrintable(QStringLiteral("only %1 values").arg(going.size())));
            QVERIFY(!labelsWhileFading.isEmpty());
        }
        // Every recorded text is still the last one shown and every fill width stays positive, so
        // the block does not blank out while fading; with reduce motion nothing may be recorded.
        for (const QString &shownText : labelsWhileFading)
            QCOMPARE(shownText, QStringLiteral("Connecting\u2026 50%"));
        for (qreal width : fillsWhileFading)
            QVERIFY(width > 0);
    }

    void projectMenuListsTheProjectsFirstAndCutsLongPathsInTheMiddle()
    {
        test::enableAccessibility();
        QTemporaryDir own; // a project list of its own
        test::AppRig rig(own.filePath(QStringLiteral("menu.ini")), test::pathsIn(own));
        KestrivalApp &app = rig.app();
        // Four projects under one long parent: only the ends of their paths differ.
        const QString parent = own.filePath(QStringLiteral("a-rather-long-folder-of-client-work/with-a-deep/"
                                                              "structure-that-goes-on-and-on/and-on-still-further"));
        // Four folders, app_1 to app_4, under the same long parent.
        for (int i = 1; i <= 4; ++i) {
            const QString path = parent + QStringLiteral("/app_%1").arg(i);
            QVERIFY(QDir().mkpath(path));
            // On failure the message shows the app's log, which tells why adding failed.
            QVERIFY2(rig.store().add(path), qPrintable(rig.state.logs().join(QLatin1Char('\n'))));
        }
        PanelWindow shown(*rig.engine, app);
        QVERIFY(shown.ready());
        QQuickWindow *window = shown.window.get();
        auto *tile = test::findByName(shown.root, QStringLiteral("projectMenu"));
        QVERIFY(tile);
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(tile));
        QObject *popup = nullptr;
        QTRY_VERIFY((popup = test::findByName<QObject>(shown.root, QStringLiteral("projectMenuPopup"))));

        // Calls the popup's itemAt for each index; a null item reads as "?" so a mismatch stays
        // readable.
        const auto itemNames = [&] {
            QStringList names;
            const int count = popup->property("count").toInt();
            for (int i = 0; i < count; ++i) {
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
                names << (item ? item->objectName() : QStringLiteral("?"));
            }
            return names;
        };
        // Four projects, then the separator, then the add item.
        const QStringList expected{"projectItem_0", "projectItem_1", "projectItem_2", "projectItem_3",
                                   "projectMenuSeparator", "addProjectItem"};
        QCOMPARE(itemNames(), expected);
        QTRY_VERIFY(popup->property("opened").toBool());
        // Wide enough to read most of a path.
        QVERIFY(popup->property("width").toReal() >= 400);
        const QStringList paths = app.panel()->project()->projectPaths();
        for (int i = 0; i < 4; ++i) {
            QQuickItem *item = test::findByName(window, QStringLiteral("projectItem_%1").arg(i));
            QVERIFY(item);
            QCOMPARE(test::accessibleName(item), paths.at(i)); // the whole path for a screen reader
            auto *label = test::findByName(item, QStringLiteral("label"));
            QVERIFY(label);
            // Elided in the middle, so both the start and the differing end of each path stay
            // visible.
            QCOMPARE(label->property("elide").toInt(), int(Qt::ElideMiddle));
            QVERIFY(label->property("truncated").toBool());
            // Elided, not cut: the label ends inside its item.
            const QRectF inItem = label->mapRectToItem(item, QRectF(0, 0, label->width(), label->height()));
            // The label must end within the item's width minus its right padding, with 0.5 px
            // slack.
            QVERIFY2(inItem.right() <= item->width() - item->property("rightPadding").toReal() + 0.5,
                     qPrintable(QStringLiteral("%1 > %2").arg(inItem.right()).arg(item->width())));
            QVERIFY(inItem.right() <= window->width());
        }
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());

        // A project added later goes in with the others, above the divider.
        const QString more = parent + QStringLiteral("/app_5");
        QVERIFY(QDir().mkpath(more));
        QVERIFY(rig.store().add(more));
        QStringList five = expected;
        // The new project takes index 4, just before the separator.
        five.insert(4, QStringLiteral("projectItem_4"));
        QTRY_COMPARE(itemNames(), five);

        // A screen reader reads the open menu as it shows: the projects, the divider, then
        // "Add Project…", and nothing unnamed besides the divider.
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(tile));
        QTRY_VERIFY(popup->property("opened").toBool());
        QStringList read;
        // Each popup menu's children are read in order, a separator as a dash; indexOfChild must
        // agree with each position, so the reader walks them as shown.
        for (const test::AccessibleNode &node : test::accessibleTree(QAccessible::queryAccessibleInterface(window))) {
            if (node.role != QAccessible::PopupMenu)
                continue;
            for (int i = 0; i < node.iface->childCount(); ++i) {
                QAccessibleInterface *entry = node.iface->child(i);
                read << (entry->role() == QAccessible::Separator ? QStringLiteral("—") : entry->text(QAccessible::Name));
                QCOMPARE(node.iface->indexOfChild(entry), i);
            }
        }
        // Expected: the paths as the model lists them, then the dash and "Add Project…".
        QStringList onScreen = app.panel()->project()->projectPaths();
        onScreen << QStringLiteral("—") << QStringLiteral("Add Project\u2026");
        QCOMPARE(read, onScreen);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    void screenReadersAreToldTheStates()
    {
        test::enableAccessibility();
        QTemporaryDir own; // no project: Attach is unavailable
        test::AppRig rig(own.filePath(QStringLiteral("states.ini")), test::pathsIn(own));
        KestrivalApp &app = rig.app();
        QList<DeviceInfo> devices;
        // Ten booted devices, d0 to d9.
        for (int i = 0; i < 10; ++i)
            devices << bootedDevice(QStringLiteral("d%1").arg(i));
        app.state().setDevices(devices);
        app.state().setSelectedDeviceID(QStringLiteral("d1"));
        PanelWindow shown(*rig.engine, app, 900);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();

        // The chosen row is selected; the others are not.
        auto *chosen = test::findByName(root, QStringLiteral("deviceRow_d1 name"));
        auto *other = test::findByName(root, QStringLiteral("deviceRow_d0 name"));
        QVERIFY(chosen && other);
        QVERIFY(test::accessibleState(chosen).selected);
        QVERIFY(!test::accessibleState(other).selected);
        // Selection is read back at once with no polling, so the accessible state follows the
        // model directly.
        app.state().setSelectedDeviceID(QStringLiteral("d0"));
        QVERIFY(test::accessibleState(other).selected);
        QVERIFY(!test::accessibleState(chosen).selected);

        // The devices button is named by what it shows.
        auto *expand = test::findByName(root, QStringLiteral("expandDevicesButton"));
        QVERIFY(expand);
        // The button's name combines its label and the device count.
        QCOMPARE(test::accessibleName(expand), QStringLiteral("Devices 10"));
        QVERIFY(test::accessibleState(expand).expandable);
        QVERIFY(!test::accessibleState(expand).expanded);

        // Drawn disabled, reported disabled: no project yet, no session.
        for (const char *name : {"attachButton", "hotReloadTile", "hotRestartTile", "devToolsTile", "flavorField", "targetField"}) {
            auto *control = test::findByName(root, QString::fromLatin1(name));
            QVERIFY2(control && !control->isEnabled(), name);
            QVERIFY2(test::accessibleState(control).disabled, name);
        }
        QVERIFY(!test::accessibleState(expand).disabled);
        // The expand and refresh buttons stay usable without a project.
        QVERIFY(!test::accessibleState(test::findByName(root, QStringLiteral("refreshDevicesButton"))).disabled);

        // Expanded, the list shows a bar when there are more rows than room, and the rows
        // scrolled out of it are not showing.
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(expand));
        auto *list = test::findByName(root, QStringLiteral("deviceList"));
        auto *bar = test::findByName(root, QStringLiteral("deviceScrollBar"));
        QVERIFY(list && bar);
        QVERIFY(test::accessibleState(expand).expanded);
        // Ten rows exceed the list's room, so the scroll bar shows.
        QVERIFY(bar->isVisible());
        QQuickItem *firstRow = nullptr;
        QQuickItem *lastRow = nullptr;
        // The rows are siblings under the parent of d0's row; the first and last are picked out by
        // name.
        for (QQuickItem *row : test::findByName(list, QStringLiteral("deviceRow_d0 name"))->parentItem()->childItems()) {
            if (row->objectName() == QLatin1String("deviceRow_d0 name"))
                firstRow = row;
            if (row->objectName() == QLatin1String("deviceRow_d9 name"))
                lastRow = row;
        }
        QVERIFY(firstRow && lastRow);
        QVERIFY(!test::accessibleState(firstRow).invisible);
        // d9 lies past the visible area and reports invisible until scrolled to.
        QVERIFY(test::accessibleState(lastRow).invisible);
        // contentY set to contentHeight minus height scrolls to the very end.
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        QTRY_VERIFY(!test::accessibleState(lastRow).invisible);
        QVERIFY(test::accessibleState(firstRow).invisible);

        // The Auto-Reload switch: the model owns its state, whatever flips it.
        auto *toggle = test::findByName(root, QStringLiteral("autoReloadSwitch"));
        QVERIFY(toggle);
        QVERIFY(!app.panel()->autoReloadIsOn());
        // The switch is flipped twice through its toggle action and then twice by clicks, starting
        // from off each time.
        QAccessibleInterface *switchAccess = QAccessible::queryAccessibleInterface(toggle);
        QVERIFY(switchAccess && switchAccess->actionInterface());
        switchAccess->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY(app.panel()->autoReloadIsOn());
        QVERIFY(test::accessibleState(toggle).checked);
        switchAccess->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY(!app.panel()->autoReloadIsOn());
        QVERIFY(!test::accessibleState(toggle).checked);
        // Two clicks from off give on, then off.
        for (bool expected : {true, false}) {
            QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(toggle));
            QTRY_COMPARE(app.panel()->autoReloadIsOn(), expected);
            QCOMPARE(toggle->property("checked").toBool(), expected);
        }
        // Changed elsewhere (the model), the switch follows.
        app.panel()->setAutoReloadIsOn(true);
        QVERIFY(toggle->property("checked").toBool());
        // Put back to off so the switch is left as it started.
        app.panel()->setAutoReloadIsOn(false);

        // The appearance menu's mark is a checked state.
        auto *appearance = test::findByName(root, QStringLiteral("appearanceMenu"));
        auto *appearancePopup = test::findByName<QObject>(root, QStringLiteral("appearanceMenuPopup"));
        QVERIFY(appearance && appearancePopup);
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(appearance));
        QTRY_VERIFY(appearancePopup->property("opened").toBool());
        auto *system = test::findByName(window, QStringLiteral("appearanceItem_system"));
        auto *light = test::findByName(window, QStringLiteral("appearanceItem_light"));
        QVERIFY(system && light);
        // System is the default mode, so only it is checked.
        QVERIFY(test::accessibleState(system).checked);
        QVERIFY(!test::accessibleState(light).checked);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!appearancePopup->property("visible").toBool());
    }

    void escapeGivesTheFocusBackToTheOpener()
    {
        test::enableAccessibility();
        test::AppRig rig(m_dir.filePath(QStringLiteral("escape.ini")), test::pathsIn(m_dir));
        KestrivalApp &app = rig.app();
        PanelWindow shown(*rig.engine, app, 700);
        QVERIFY(shown.ready());
        QQuickWindow *window = shown.window.get();
        auto *pill = test::findByName(shown.root, QStringLiteral("settingsPill"));
        QVERIFY(pill);
        // At most 40 tabs to reach the settings pill.
        for (int i = 0; i < 40 && !pill->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(pill->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = test::findByName<QObject>(shown.root, QStringLiteral("settingsSheet"))));
        QTRY_VERIFY(sheet->property("opened").toBool());
        // A dialog named by its title.
        bool named = false;
        // The sheet must appear in the tree as a dialog named "Settings".
        for (const test::AccessibleNode &node : test::accessibleTree(window))
            named = named || (node.role == QAccessible::Dialog && node.name == QLatin1String("Settings"));
        QVERIFY(named);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // Escape hands focus back to the pill it was opened from.
        QCOMPARE(window->activeFocusItem(), pill);
        // Opened with the pointer, the same.
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(pill));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(window->activeFocusItem(), pill);
    }

    // Expanding and collapsing, the rows in both the preview and the full list are drawn once, in
    // full, never under another row, and move only one way; only what is added fades in.
    void devicesExpandAndCollapseShareTheirRows_data()
    {
        QTest::addColumn<QList<int>>("running");
        QTest::addColumn<bool>("reduceMotion");
        // Both groups in the preview: the full list adds a header above each, one between shared rows.
        QTest::newRow("two groups") << QList<int>{2, 5} << false;
        // One group: the header above it, and further rows below the shared ones.
        QTest::newRow("one group") << QList<int>{} << false;
        // Reduce motion with two groups, so new parts appear without fading.
        QTest::newRow("two groups, reduce motion") << QList<int>{2, 5} << true;
    }
    void devicesExpandAndCollapseShareTheirRows()
    {
        QFETCH(QList<int>, running);
        QFETCH(bool, reduceMotion);
        test::AppRig rig(m_dir.filePath(QStringLiteral("expand.ini")), test::pathsIn(m_dir), true, reduceMotion);
        KestrivalApp &app = rig.app();
        QList<DeviceInfo> devices;
        QStringList preview; // running devices first
        QStringList others;
        // Seven devices; those whose index is in running are booted and go to the preview list
        // first.
        for (int i = 0; i < 7; ++i) {
            DeviceInfo device = bootedDevice(QStringLiteral("d%1").arg(i));
            device.isBooted = running.contains(i);
            (device.isBooted ? preview : others) << device.name;
            devices << device;
        }
        // The preview is the first three of running-then-others: running {2, 5} gives d2, d5, d0;
        // none running gives d0, d1, d2.
        preview = (preview + others).mid(0, 3);
        app.state().setDevices(devices);
        PanelWindow shown(*rig.engine, app, 900);
        QVERIFY(shown.ready());
        QQuickWindow *window = shown.window.get();
        auto *place = test::findByName(shown.root, QStringLiteral("devicePartsPlace"));
        auto *expand = test::findByName(shown.root, QStringLiteral("expandDevicesButton"));
        QVERIFY(place && expand);
        // The collapsed card shows the preview rows and the more line; sorted because QMultiMap
        // keys come out sorted.
        QStringList collapsedParts = preview + QStringList{QStringLiteral("moreDevicesText")};
        collapsedParts.sort();
        QTRY_COMPARE(deviceFrame(place).rows.keys(), collapsedParts);
        // The rows as they came in have faded in.
        QTRY_VERIFY(std::all_of(preview.begin(), preview.end(),
                                [&](const QString &name) { return deviceFrame(place).rows.value(name).opacity > 0.99; }));

        QList<DeviceFrame> frames;
        // Every animation frame is snapshotted, with place as the context object so the connection
        // ends with it.
        const QMetaObject::Connection sampling =
            QObject::connect(window, &QQuickWindow::afterAnimating, place, [&] { frames << deviceFrame(place); });
        // The guard disconnects on every exit, including an early return from a failing check.
        const auto stopSampling = qScopeGuard([&] { QObject::disconnect(sampling); });
        // Records the frame before the click, then waits until place's height and each part's top
        // and opacity have held for 400 ms (10 s at most), and records a final frame.
        const auto toggleAndWatch = [&] {
            frames.clear();
            frames << deviceFrame(place);
            QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(expand));
            // Until nothing has moved or faded for a while.
            QElapsedTimer still;
            still.start();
            QString last;
            // The lambda runs anew on each retry, comparing against the signature it saw last.
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                QString now = QString::number(place->height());
                for (const DeviceFrame::Row &row : deviceFrame(place).rows)
                    now += QStringLiteral(" %1/%2").arg(row.top).arg(row.opacity);
                if (now != last) {
                    last = now;
                    still.restart();
                }
                return still.elapsed() > 400;
            }()), 10000);
            frames << deviceFrame(place);
        };
        const auto check = [&](bool expanding) {
            const DeviceFrame &first = frames.constFirst();
            const DeviceFrame &last = frames.constLast();
            // The full list shows what fits of it, its headers first; the preview its rows and the line.
            const QStringList lastParts = last.rows.keys();
            // Expanded, every preview row remains, the active header appears only with running
            // devices, the bootable header always, and the more line is gone.
            if (expanding) {
                for (const QString &name : preview)
                    QVERIFY2(lastParts.contains(name), qPrintable(name));
                QCOMPARE(lastParts.contains(QStringLiteral("activeGroupHeader")), !running.isEmpty());
                QVERIFY(lastParts.contains(QStringLiteral("bootableGroupHeader")));
                QVERIFY(!lastParts.contains(QStringLiteral("moreDevicesText")));
            } else {
                // Collapsed, the card returns to exactly the collapsed parts.
                QCOMPARE(lastParts, collapsedParts);
            }
            bool sawAFade = false;
            for (qsizetype f = 0; f < frames.size(); ++f) {
                const DeviceFrame &frame = frames.at(f);
                QList<DeviceFrame::Row> drawn = frame.rows.values();
                // Sorted by top, each part must start no higher than 0.5 px above the previous
                // part's bottom, so no part is drawn over another.
                std::sort(drawn.begin(), drawn.end(), [](const auto &a, const auto &b) { return a.top < b.top; });
                for (qsizetype i = 1; i < drawn.size(); ++i) {
                    QVERIFY2(drawn.at(i).top >= drawn.at(i - 1).bottom - 0.5,
                             qPrintable(QStringLiteral("frame %1: %2 drawn over %3 (%4 < %5)")
                                            .arg(f)
                                            .arg(drawn.at(i).name, drawn.at(i - 1).name)
                                            .arg(drawn.at(i).top)
                                            .arg(drawn.at(i - 1).bottom)));
                }
                // Each preview row is drawn once per frame, as the same item as in the first
                // frame, and fully opaque.
                for (const QString &name : preview) {
                    const QList<DeviceFrame::Row> rows = frame.rows.values(name);
                    QVERIFY2(rows.size() == 1, qPrintable(QStringLiteral("frame %1: %2 drawn %3 times").arg(f).arg(name).arg(rows.size())));
                    const DeviceFrame::Row &row = rows.constFirst();
                    QCOMPARE(row.item, first.rows.value(name).item);
                    QVERIFY2(row.opacity > 0.99, qPrintable(QStringLiteral("frame %1: %2 at opacity %3").arg(f).arg(name).arg(row.opacity)));
                    // One way only: down while headers come in above it, up while they go. A sampled frame
                    // may catch the column's layout a few pixels behind its animation (seen once in about
                    // six runs, 4.6 px, at the start of a collapse): a jump back of a row's height is the
                    // fault this guards against.
                    const qreal before = frames.at(qMax<qsizetype>(0, f - 1)).rows.value(name).top;
                    // Before is the previous frame's top, or the first frame's own; 6 px allows
                    // the lag described above but is far short of a row's height.
                    constexpr qreal slack = 6;
                    QVERIFY2(expanding ? row.top >= before - slack : row.top <= before + slack,
                             qPrintable(QStringLiteral("frame %1: %2 from %3 to %4").arg(f).arg(name).arg(before).arg(row.top)));
                }
                // A fade counts only for parts outside the preview, such as headers or the extra
                // rows.
                for (auto part = frame.rows.cbegin(); part != frame.rows.cend(); ++part)
                    sawAFade = sawAFade || (part->opacity < 0.99 && !preview.contains(part.key()));
            }
            // The rows added while expanding fade in, or with reduce motion simply appear.
            if (expanding)
                QCOMPARE(sawAFade, !reduceMotion);
        };

        toggleAndWatch();
        QVERIFY(app.panel()->devices()->expanded());
        check(true);
        // A failed expansion leaves nothing sound to collapse from, so the collapse is skipped.
        if (QTest::currentTestFailed())
            return;
        toggleAndWatch();
        QVERIFY(!app.panel()->devices()->expanded());
        check(false);
    }

    void deviceRowsStayAcrossARefresh()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("rows.ini")), test::pathsIn(m_dir));
        KestrivalApp &app = rig.app();
        // Two devices to start with, b and c.
        app.state().setDevices({bootedDevice(QStringLiteral("b")), bootedDevice(QStringLiteral("c"))});
        PanelWindow shown(*rig.engine, app, 900); // tall enough that the devices card is not under the log preview
        QVERIFY(shown.ready());
        // A QPointer turns null if the row is deleted, so the check after the refresh catches a
        // row rebuilt in its place.
        QPointer<QQuickItem> row = test::findByName(shown.root, QStringLiteral("deviceRow_b name"));
        QVERIFY(row);
        row->forceActiveFocus(Qt::TabFocusReason);
        // A refresh that brings a new device first: the row of "b" is the same item, and keeps the keyboard.
        app.state().setDevices({bootedDevice(QStringLiteral("a")), bootedDevice(QStringLiteral("b")),
                                bootedDevice(QStringLiteral("c"))});
        QTRY_VERIFY(test::findByName(shown.root, QStringLiteral("deviceRow_a name")));
        QVERIFY(row);
        // The same item answers to b's name after the refresh.
        QCOMPARE(test::findByName(shown.root, QStringLiteral("deviceRow_b name")), row.data());
        QVERIFY(row->hasActiveFocus());
        // Pressed, the row gives way as a glass button does.
        auto *press = test::findByName(row, QStringLiteral("devicePressArea"));
        QVERIFY(press);
        const qreal resting = row->opacity();
        // Pressing lowers the row's opacity; release restores it and selects b.
        QTest::mousePress(shown.window.get(), Qt::LeftButton, {}, test::centreOf(row));
        QTRY_VERIFY(row->opacity() < resting);
        QTest::mouseRelease(shown.window.get(), Qt::LeftButton, {}, test::centreOf(row));
        QTRY_COMPARE(row->opacity(), resting);
        QCOMPARE(app.state().selectedDeviceID(), std::optional<QString>(QStringLiteral("b")));
    }

    void hudTileAndSettingsPillOpenTheirWindows()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("doors.ini")), test::pathsIn(m_dir));
        KestrivalApp &app = rig.app();
        PanelWindow shown(*rig.engine, app, 700);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();

        auto *settingsPill = test::findByName(root, QStringLiteral("settingsPill"));
        QVERIFY(settingsPill);
        // Made on its first opening, not with the panel.
        QVERIFY(!test::findByName<QObject>(root, QStringLiteral("settingsSheet")));
        QCOMPARE(test::accessibleName(settingsPill), QStringLiteral("Settings"));
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(settingsPill));
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = test::findByName<QObject>(root, QStringLiteral("settingsSheet"))));
        QTRY_VERIFY(sheet->property("opened").toBool());
        // The model's showSettings follows the sheet, on while it is open and off after Escape.
        QVERIFY(app.panel()->showSettings());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(!app.panel()->showSettings());
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(settingsPill));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QCOMPARE(test::findByName<QObject>(root, QStringLiteral("settingsSheet")), sheet); // kept
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());

        // The log pills choose the tab, stored as its text, and ask for the Logs window.
        QSignalSpy logWindowAsked(&app, &KestrivalApp::logWindowRequested);
        // Each click stores its tab name in the preferences at once and asks for the Logs window,
        // so two clicks give two requests.
        for (const auto &[pill, stored] : {std::pair{"consolePill", "console"}, std::pair{"appLogPill", "appLog"}}) {
            auto *item = test::findByName(root, QString::fromLatin1(pill));
            QVERIFY(item);
            QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(item));
            QCOMPARE(rig.prefs.logWindowTab(), QString::fromLatin1(stored));
        }
        QCOMPARE(logWindowAsked.count(), 2);

        auto *hud = test::findByName(root, QStringLiteral("hudTile"));
        QVERIFY(hud);
        QCOMPARE(test::accessibleName(hud), QStringLiteral("HUD"));
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(hud));
        // The controller is made on the first click and shown.
        const HUDController *controller = app.panel()->hudController();
        QVERIFY(controller && controller->isVisible());
        // While the HUD is visible the tile's accessible name becomes "Hide"; polled since the
        // name follows asynchronously.
        QTRY_COMPARE(test::accessibleName(hud), QStringLiteral("Hide"));
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(hud));
        QVERIFY(!controller->isVisible());
        QTRY_COMPARE(test::accessibleName(hud), QStringLiteral("HUD"));
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(hud));
        QCOMPARE(app.panel()->hudController(), controller); // made once
        QVERIFY(controller->isVisible());
    }
};

QTEST_MAIN(TestMenuBarView)
#include "tst_menubarview.moc"
