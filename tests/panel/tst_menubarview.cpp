/*
 * Drives the MenuBarView control panel through real mouse, keyboard and accessibility input, and
 * reads back the panel's items and the app's preferences. Each slot first builds an AppRig on its
 * own ini file inside the shared temporary folder, then takes the app from it and makes an engine.
 * PanelWindow then loads the view with the app's panel model, appearance, settings and a palette,
 * and hosts it in a 770-wide window that ready() waits to become active. After that the slot finds
 * items by object name and checks the status pill, the appearance and project menus, how long text
 * is cut, how the log preview scrolls, and the settings sheet and HUD toggles. toolTipOf reaches
 * the ToolTip object attached to an item, so a test can cut its delay to zero and watch it.
 */
#include "support/viewtestsupport.h"
#include "panel/panelrules.h"
#include "shell/hud/hudcontroller.h"
#include "shell/theme/statuscolors.h"
#include "support/apprig.h"
#include "engine/core/virtualscheduler.h"
#include "platform/preferences.h"
#include "platform/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "shell/theme/glasstheme.h"

#include <QAccessibleActionInterface>
#include <QDir>
#include <QQmlComponent>
#include <QTemporaryDir>

using namespace kestrival;

namespace {
/// The ToolTip attached to `item`, read as the views set it (its own popup opens after a delay).
QObject *toolTipOf(QQmlEngine &engine, QObject *item)
{
    // Creates a throwaway ToolTip from inline QML only to get at its metaobject. The component is
    // not kept.
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Controls\nToolTip {}", QUrl());
    std::unique_ptr<QObject> sample(component.create());
    const QMetaObject *type = sample ? sample->metaObject() : nullptr;
    // Walks up the superclasses to the C++ QQuickToolTip type, because that type owns the
    // attached-properties function. A null sample, or no match, gives nullptr.
    while (type && qstrcmp(type->className(), "QQuickToolTip") != 0)
        type = type->superClass();
    if (!type)
        return nullptr;
    // Passing false only looks up an attached object that already exists. An item with no ToolTip
    // attached therefore gives nullptr, and no new one is made.
    return qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(item, type), false);
}

/// The control panel of `app` alone in a window of the panel's width, shown and given the keyboard.
struct PanelWindow
{
    // Height defaults to 540, and the width is fixed at 770 because the layout checks measure
    // right edges against 770. If the created view is not a QQuickItem, root stays null and no
    // window is made, so ready() returns false instead of crashing.
    PanelWindow(QQmlEngine &engine, KestrivalApp &app, int height = 540)
    {
        view = test::createView(engine, QStringLiteral("MenuBarView.qml"),
                                {{QStringLiteral("model"), QVariant::fromValue(app.panel())},
                                 {QStringLiteral("appearance"), QVariant::fromValue(app.appearance())},
                                 {QStringLiteral("settings"), QVariant::fromValue(app.settings())},
                                 {QStringLiteral("theme"), QVariant::fromValue(glass.palette(app.appearance()->isDark()))}});
        root = qobject_cast<QQuickItem *>(view.get());
        if (!root)
            return;
        window = test::hostInWindow(root, 770, height);
        window->show();
        window->requestActivate();
    }
    // Checks root first, so that qWaitForWindowActive is never called on a window that was never
    // made.
    bool ready() const { return root && QTest::qWaitForWindowActive(window.get()); }

    // Declared first, so it is destroyed last, after the view and window that were given its
    // palette.
    Glass glass;
    std::unique_ptr<QObject> view;
    QQuickItem *root = nullptr;
    // Declared after view, so it is destroyed first: the window goes away before the item it
    // hosts.
    std::unique_ptr<QQuickWindow> window;
};
} // namespace

// The control panel's frame as the developer sees it: the header's pill and the appearance menu.
class TestMenuBarView : public QObject
{
    Q_OBJECT

private:
    // One folder serves every slot. Each slot gives AppRig a different ini name inside it, and
    // test::pathsIn(m_dir) points the rig's other paths there too.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void pillAndAppearanceMenu()
    {
        // The third argument is the system's dark flag, the same one the data-driven slot below
        // passes as systemDark.
        test::AppRig rig(m_dir.filePath(QStringLiteral("view.ini")), test::pathsIn(m_dir), true, false);
        Preferences &prefs = rig.prefs;
        KestrivalApp &app = rig.app();
        auto engine = test::makeEngine();
        PanelWindow shown(*engine, app);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();

        auto *dot = test::findByName(root, QStringLiteral("statusDot"));
        auto *text = test::findByName(root, QStringLiteral("statusText"));
        QVERIFY(dot && text);
        app.state().setStatus(AttachStatus::error(QStringLiteral("Simulator boot timed out")));
        // The pill prefixes the error's message with "Error: ".
        QCOMPARE(text->property("text").toString(), QStringLiteral("Error: Simulator boot timed out"));
        // The expected colour comes from statusColor of an error with an empty message, so the
        // dot's colour depends on the kind of status and not on its text.
        QCOMPARE(dot->property("color").value<QColor>(), statusColor(AttachStatus::error(QString())));
        app.state().setStatus(AttachStatus::waitingForDevice());
        // The waiting status is compared with a fixed RGB value rather than with statusColor.
        QCOMPARE(dot->property("color").value<QColor>(), QColor(0, 122, 255));

        auto *menuTile = test::findByName(root, QStringLiteral("appearanceMenu"));
        auto *symbol = test::findByName(root, QStringLiteral("appearanceSymbol"));
        QVERIFY(menuTile && symbol);
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("circle.lefthalf.filled"));
        auto *popup = test::findByName<QObject>(root, QStringLiteral("appearanceMenuPopup"));
        QVERIFY(popup);
        // Waits for the popup to be fully hidden first, because a choice that just closed it may
        // still be animating. It then clicks 15,15 inside the tile and waits for the popup to be
        // opened.
        auto openMenu = [&] {
            QTRY_VERIFY(!popup->property("visible").toBool());
            QTest::mouseClick(window, Qt::LeftButton, {}, menuTile->mapToScene(QPointF(15, 15)).toPoint());
            QTRY_VERIFY(popup->property("opened").toBool());
        };
        openMenu();

        // Items are searched from the window, not from root, so they are found even outside the
        // panel root's subtree.
        auto item = [&](const QString &raw) { return test::findByName(window, QStringLiteral("appearanceItem_") + raw); };
        // A missing item or missing checkmark counts as unchecked, so this returns false instead
        // of dereferencing null.
        auto checked = [&](const QString &raw) {
            QQuickItem *i = item(raw);
            QQuickItem *mark = i ? test::findByName(i, QStringLiteral("checkmark")) : nullptr;
            return mark && mark->isVisible();
        };
        QVERIFY(item(QStringLiteral("system")) && item(QStringLiteral("dark")) && item(QStringLiteral("light")));
        QVERIFY(checked(QStringLiteral("system")));
        QVERIFY(!checked(QStringLiteral("light")));

        QQuickItem *light = item(QStringLiteral("light"));
        // Clicks the centre of the Light row. The preference is written after the event is
        // handled, which is why the next line uses QTRY_COMPARE.
        QTest::mouseClick(window, Qt::LeftButton, {}, light->mapToScene(QPointF(light->width() / 2, light->height() / 2)).toPoint());
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("light"));
        QVERIFY(!app.appearance()->isDark());
        // The tile's symbol follows the stored mode: light gives the sun symbol, and system gives
        // the half-filled circle.
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("sun.max.fill"));
        // Choosing an item closed the list, so it is opened again to read the marks.
        openMenu();
        QVERIFY(checked(QStringLiteral("light")));
        QVERIFY(!checked(QStringLiteral("system")));

        // A capitalised text is no mode: the system symbol and no checkmark anywhere.
        prefs.setAppearanceMode(QStringLiteral("Dark"));
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("circle.lefthalf.filled"));
        // A change made from outside leaves the open list open; only its marks change.
        QVERIFY(popup->property("opened").toBool());
        for (const QString &raw : {QStringLiteral("system"), QStringLiteral("dark"), QStringLiteral("light")})
            QVERIFY2(!checked(raw), qPrintable(raw));
    }

    void appearanceMenuInThePaletteAndFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dark");
        // Columns: the system's dark flag, the stored mode, and the expected resolved dark flag.
        // The second row shows a stored "light" overriding a dark system.
        QTest::newRow("dark system") << true << "system" << true;
        QTest::newRow("light chosen on a dark system") << true << "light" << false;
        QTest::newRow("light system") << false << "system" << false;
    }

    void appearanceMenuInThePaletteAndFromTheKeyboard()
    {
        QFETCH(bool, systemDark);
        QFETCH(QString, stored);
        QFETCH(bool, dark);
        // Accessibility is switched on before any window exists, so that the accessible tree can
        // be walked later.
        test::enableAccessibility();
        const QString prefsFile = m_dir.filePath(QStringLiteral("appearance-keys.ini"));
        // The same file name is reused by every data row, so it is deleted to give each row fresh
        // preferences.
        QFile::remove(prefsFile);
        test::AppRig rig(prefsFile, test::pathsIn(m_dir), systemDark, false);
        Preferences &prefs = rig.prefs;
        // The mode is stored before the app is fetched. The next check expects the app's
        // appearance to have resolved it already.
        prefs.setAppearanceMode(stored);
        KestrivalApp &app = rig.app();
        auto engine = test::makeEngine();
        QCOMPARE(app.appearance()->isDark(), dark);
        PanelWindow shown(*engine, app);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();
        // The theme for the resolved scheme, used as the expected menu colours.
        const GlassTheme &theme = GlassTheme::forScheme(dark);

        auto *tile = test::findByName(root, QStringLiteral("appearanceMenu"));
        auto *popup = test::findByName<QObject>(root, QStringLiteral("appearanceMenuPopup"));
        QVERIFY(tile && popup);
        auto item = [&](const QString &raw) { return test::findByName(window, QStringLiteral("appearanceItem_") + raw); };
        auto focused = [&] { return window->activeFocusItem(); };

        // Tab reaches the tile, which shows its ring.
        for (int i = 0; i < 30 && focused() != tile; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        // Up to 30 Tab presses are tried; if the tile is still not focused after that, this
        // comparison fails.
        QCOMPARE(focused(), tile);
        QVERIFY(test::findByName(tile, QStringLiteral("focusRing"))->isVisible());

        // The tooltip is up while the pointer rests on the tile, and gives way to the open list.
        const QPoint centre = tile->mapToScene(QPointF(15, 15)).toPoint();
        QObject *tooltip = toolTipOf(*engine, tile);
        QVERIFY(tooltip);
        tooltip->setProperty("delay", 0); // its popup opens at once, not after the resting time
        // The one tooltip the views share, shown for the tile.
        auto tooltipShown = [&] {
            // The attached object's toolTip property is the shared ToolTip instance. Its parent
            // must be the tile, so a tip shown for another item does not count.
            auto *tip = tooltip->property("toolTip").value<QObject *>();
            return tip && tip->property("visible").toBool() && tip->property("parent").value<QQuickItem *>() == tile;
        };
        QTest::mouseMove(window, QPoint(1, 1)); // (a move to where the pointer already is counts for nothing)
        QTest::mouseMove(window, centre);
        QTRY_VERIFY(tooltipShown());

        // Space opens the list on the stored mode; the list is drawn in the current palette.
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(popup->property("opened").toBool());
        // Opening the list has to dismiss the tooltip that was shown for the tile.
        QTRY_VERIFY(!tooltipShown());
        // An unreadable stored mode falls back to System. All three rows store valid modes, so for
        // example "light" stays "light".
        const QString current = appearance::fromRaw(stored) ? stored : QStringLiteral("system");
        QCOMPARE(focused(), item(current));
        // Focus lands on the row of the current mode, and that row shows its focus ring.
        QVERIFY(test::findByName(item(current), QStringLiteral("focusRing"))->isVisible());
        auto *background = test::findByName(window, QStringLiteral("appearanceMenuBackground"));
        QVERIFY(background);
        // Both the background and each title must come from the palette of the resolved scheme.
        QCOMPARE(background->property("color").value<QColor>(), theme.materialColor());
        for (const QString &raw : {QStringLiteral("system"), QStringLiteral("dark"), QStringLiteral("light")}) {
            auto *title = test::findByName(item(raw), QStringLiteral("title"));
            QVERIFY(title);
            QCOMPARE(title->property("color").value<QColor>(), theme.textPrimary);
        }

        // Assistive technology reads the choice as a checked state and can press an item.
        QAccessibleInterface *choice = nullptr;
        // Every accessible MenuItem must be one of the three modes and be checkable. Only the
        // stored mode reads as checked: with "light" stored, only Light matches "light" after
        // toLower.
        for (const test::AccessibleNode &node : test::accessibleTree(window)) {
            if (node.role != QAccessible::MenuItem)
                continue;
            QVERIFY2(node.name == "System" || node.name == "Dark" || node.name == "Light", qPrintable(node.name));
            QVERIFY(node.state.checkable);
            QCOMPARE(bool(node.state.checked), node.name.toLower() == stored);
            QVERIFY(node.iface->actionInterface());
            // Each item must offer the press action that the last step of this slot uses.
            QVERIFY(node.iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            if (node.name == "Dark")
                choice = node.iface;
        }
        QVERIFY(choice);

        // Escape closes the list and hands the focus back; the choice stays.
        QTest::keyClick(window, Qt::Key_Escape);
        // Escape closes the list without choosing, so the stored mode is unchanged.
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(focused(), tile);
        QCOMPARE(prefs.appearanceMode(), stored);

        // Down opens it too; the arrows move through the modes and Return chooses one.
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Up);
        QTest::keyClick(window, Qt::Key_Up);
        QCOMPARE(focused(), item(QStringLiteral("system")));
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(focused(), item(QStringLiteral("dark")));
        // Return on Dark stores "dark", closes the list and hands the focus back to the tile.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("dark"));
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(focused(), tile);

        // Return opens it again; Space chooses.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("light"));

        // The press action of an item chooses it, as a click does.
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(popup->property("opened").toBool());
        for (const test::AccessibleNode &node : test::accessibleTree(window)) {
            if (node.role == QAccessible::MenuItem && node.name == "System")
                node.iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("system"));
    }

    void longOutsideTextIsCutInsideTheWindow()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("long.ini")), test::pathsIn(m_dir));
        // The folder name holds & and <b> so that the check on plain-text format can be seen to
        // show markup literally.
        const QString folder = m_dir.filePath(QStringLiteral("a folder & its <b>very long name that goes on and on "
                                                             "well past the width of the project card, and then some more words"));
        QVERIFY(QDir().mkpath(folder));
        KestrivalApp &app = rig.app();
        QVERIFY(rig.store().add(folder));
        // A device name of 120 W characters, which is too wide for the card.
        rig.state.setDevices({{QStringLiteral("d"), QString(120, QLatin1Char('W')), DeviceKind::realDevice, true,
                               std::nullopt, true}});
        // A long error message, repeated three times, makes the pill overflow.
        rig.state.setStatus(AttachStatus::error(QStringLiteral("Error connecting to the service protocol: failed to "
                                                               "connect to http://127.0.0.1:50211/xZ3fQ1aB2cD=/ ")
                                                    .repeated(3)));
        auto engine = test::makeEngine();
        PanelWindow shown(*engine, app);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();

        const auto rightEdge = [&](QQuickItem *item) { return item->mapToItem(root, QPointF(item->width(), 0)).x(); };
        auto *menuTile = test::findByName(root, QStringLiteral("appearanceMenu"));
        auto *pill = test::findByName(root, QStringLiteral("statusText"));
        auto *title = test::findByName(root, QStringLiteral("projectTitle"));
        auto *subtitle = test::findByName(root, QStringLiteral("projectSubtitle"));
        auto *projects = test::findByName(root, QStringLiteral("projectMenu"));
        auto *name = test::findByName(root, QStringLiteral("deviceName"));
        QVERIFY(menuTile && pill && title && subtitle && projects && name);
        // The menu tile ends 16 pixels from the window's edge (754), and the project menu ends 12
        // pixels further in (742).
        QTRY_COMPARE(rightEdge(menuTile), 770.0 - 16);
        QVERIFY(pill->property("truncated").toBool());
        // The pill is cut before it reaches the tile's left edge, so the two never overlap.
        QVERIFY(rightEdge(pill) < menuTile->mapToItem(root, QPointF(0, 0)).x());
        QCOMPARE(rightEdge(projects), 770.0 - 16 - 12);
        for (QQuickItem *text : {title, subtitle, name}) {
            QVERIFY2(text->property("truncated").toBool(), qPrintable(text->objectName()));
            // The title, subtitle and device name are all cut and shown as plain text, so the
            // folder's "<b>" shows up literally in the title, as the next check confirms.
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        }
        QVERIFY(title->property("text").toString().contains(QStringLiteral("<b>very")));
    }

    void projectMenuWorksFromTheKeyboard()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("keys.ini")), test::pathsIn(m_dir));
        KestrivalApp &app = rig.app();
        // "second" is added last, and the check below expects it to be the current project once
        // the panel is up.
        for (const QString name : {QStringLiteral("first"), QStringLiteral("second")}) {
            QVERIFY(QDir().mkpath(m_dir.filePath(name)));
            QVERIFY(rig.store().add(m_dir.filePath(name)));
        }
        auto engine = test::makeEngine();
        PanelWindow shown(*engine, app);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();

        auto *tile = test::findByName(root, QStringLiteral("projectMenu"));
        auto *popup = test::findByName<QObject>(root, QStringLiteral("projectMenuPopup"));
        QVERIFY(tile && popup);
        // Up to 20 Tab presses are tried to reach the project tile.
        for (int i = 0; i < 20 && !tile->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(tile->hasActiveFocus());
        QCOMPARE(app.panel()->project()->projectTitle(), QStringLiteral("second"));

        // Space opens the list and Escape closes it, without changing the project.
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());

        // Latest first: "second", "first", then "Add Project…". Down moves to "first", Return picks it.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Down);
        // Return on the second row picks "first" and closes the list.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(app.panel()->project()->projectTitle(), QStringLiteral("first"));
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    void logPreviewKeepsTheNewestLineWhollyInView()
    {
        test::AppRig rig(m_dir.filePath(QStringLiteral("preview.ini")), test::pathsIn(m_dir));
        // Thirty lines exist before the app is built, so the preview starts out already
        // overflowing its box.
        for (int i = 1; i <= 30; ++i)
            rig.state.appendLog(QStringLiteral("early line %1").arg(i));
        KestrivalApp &app = rig.app();
        auto engine = test::makeEngine();
        PanelWindow shown(*engine, app);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();
        auto *box = test::findByName(root, QStringLiteral("logBox"));
        auto *list = test::findByName(root, QStringLiteral("logPreviewList"));
        QVERIFY(box && list);
        // The box is 92 pixels tall, which is less than the lines already present.
        QCOMPARE(box->height(), 92.0);

        // The row of the newest line, and whether it lies wholly inside the box.
        const auto newestRowInside = [&] {
            const QString newest = rig.state.logs().constLast();
            auto *content = list->property("contentItem").value<QQuickItem *>();
            for (QQuickItem *row : content->childItems()) {
                if (!row->isVisible() || row->property("line").toString() != newest)
                    continue;
                const QRectF inBox = row->mapRectToItem(box, QRectF(0, 0, row->width(), row->height()));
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
        // Appending at the cap drops the oldest line, so the count stays at maxLogLines.
        QCOMPARE(rig.state.logs().size(), AppState::maxLogLines);
        QTRY_VERIFY(newestRowInside());

        // Clearing goes through the panel's log preview, and the empty-state text takes the list's
        // place.
        app.panel()->logPreview()->clearLogs();
        auto *empty = test::findByName(root, QStringLiteral("noLogsText"));
        QTRY_VERIFY(empty && empty->isVisible());
    }

    void hudTileAndSettingsPillOpenTheirWindows()
    {
        // The engine first: the floating panel it loads lives as long as the application.
        auto engine = test::makeEngine();
        test::AppRig rig(m_dir.filePath(QStringLiteral("doors.ini")), test::pathsIn(m_dir));
        KestrivalApp &app = rig.app();
        // Uses a taller window, 700 instead of the default 540.
        PanelWindow shown(*engine, app, 700);
        QVERIFY(shown.ready());
        QQuickItem *root = shown.root;
        QQuickWindow *window = shown.window.get();

        auto *settingsPill = test::findByName(root, QStringLiteral("settingsPill"));
        auto *sheet = test::findByName<QObject>(root, QStringLiteral("settingsSheet"));
        QVERIFY(settingsPill && sheet);
        // The pill's accessible name is "Settings". A click opens the sheet and sets the panel's
        // showSettings flag; Escape closes the sheet and clears the flag.
        QCOMPARE(test::accessibleName(settingsPill), QStringLiteral("Settings"));
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(settingsPill));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(app.panel()->showSettings());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(!app.panel()->showSettings());
        // Opening the sheet a second time shows it can be reopened after Escape.
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(settingsPill));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());

        auto *hud = test::findByName(root, QStringLiteral("hudTile"));
        QVERIFY(hud);
        QCOMPARE(test::accessibleName(hud), QStringLiteral("HUD"));
        // The first click creates the HUD controller and shows it. The visibility check does not
        // wait, so it must already be true when the click returns.
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(hud));
        const HUDController *controller = app.panel()->hudController();
        QVERIFY(controller && controller->isVisible());
        // The tile's accessible name flips between "HUD" and "Hide" with the HUD's visibility.
        QTRY_COMPARE(test::accessibleName(hud), QStringLiteral("Hide"));
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(hud));
        QVERIFY(!controller->isVisible());
        QTRY_COMPARE(test::accessibleName(hud), QStringLiteral("HUD"));
        QTest::mouseClick(window, Qt::LeftButton, {}, test::centreOf(hud));
        // A third click shows the same controller again instead of making a new one.
        QCOMPARE(app.panel()->hudController(), controller); // made once
        QVERIFY(controller->isVisible());
    }
};

// QTEST_MAIN sets up a GUI application for the test, which the windows and QML views need.
QTEST_MAIN(TestMenuBarView)
#include "tst_menubarview.moc"
