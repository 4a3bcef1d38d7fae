#include "../shell/viewtestsupport.h"
#include "engine/core/virtualscheduler.h"
#include "platform/preferences.h"
#include "platform/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "shell/theme/glasstheme.h"

#include <QAccessibleActionInterface>
#include <QQmlComponent>
#include <QTemporaryDir>

using namespace kestrival;

namespace {
/// The ToolTip attached to `item`, read as the views set it (its own popup opens after a delay).
QObject *toolTipOf(QQmlEngine &engine, QObject *item)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Controls\nToolTip {}", QUrl());
    std::unique_ptr<QObject> sample(component.create());
    const QMetaObject *type = sample ? sample->metaObject() : nullptr;
    while (type && qstrcmp(type->className(), "QQuickToolTip") != 0)
        type = type->superClass();
    if (!type)
        return nullptr;
    return qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(item, type), false);
}
} // namespace

// The control panel's frame as the developer sees it: the header's pill and the appearance menu.
class TestMenuBarView : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void pillAndAppearanceMenu()
    {
        Preferences prefs(m_dir.filePath(QStringLiteral("view.ini")));
        VirtualScheduler scheduler;
        SystemAppearance system(true, false);
        KestrivalApp app(prefs, system, scheduler, test::pathsIn(m_dir));
        auto engine = test::makeEngine();
        Glass glass;
        auto view = test::createView(*engine, QStringLiteral("MenuBarView.qml"),
                                     {{QStringLiteral("app"), QVariant::fromValue(&app)},
                                      {QStringLiteral("theme"), QVariant::fromValue(glass.palette(app.appearance()->isDark()))}});
        QVERIFY(view);
        auto *root = qobject_cast<QQuickItem *>(view.get());
        auto window = test::hostInWindow(root, 770, 540);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        auto *dot = test::findByName(root, QStringLiteral("statusDot"));
        auto *text = test::findByName(root, QStringLiteral("statusText"));
        QVERIFY(dot && text);
        app.state().setStatus(AttachStatus::error(QStringLiteral("Simulator boot timed out")));
        QCOMPARE(text->property("text").toString(), QStringLiteral("Error: Simulator boot timed out"));
        QCOMPARE(dot->property("color").value<QColor>(), statusColor(AttachStatus::error(QString())));
        app.state().setStatus(AttachStatus::waitingForDevice());
        QCOMPARE(dot->property("color").value<QColor>(), QColor(0, 122, 255));

        auto *menuTile = test::findByName(root, QStringLiteral("appearanceMenu"));
        auto *symbol = test::findByName(root, QStringLiteral("appearanceSymbol"));
        QVERIFY(menuTile && symbol);
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("circle.lefthalf.filled"));
        auto *popup = test::findByName<QObject>(root, QStringLiteral("appearanceMenuPopup"));
        QVERIFY(popup);
        auto openMenu = [&] {
            QTRY_VERIFY(!popup->property("visible").toBool());
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, menuTile->mapToScene(QPointF(15, 15)).toPoint());
            QTRY_VERIFY(popup->property("opened").toBool());
        };
        openMenu();

        auto item = [&](const QString &raw) { return test::findByName(window.get(), QStringLiteral("appearanceItem_") + raw); };
        auto checked = [&](const QString &raw) {
            QQuickItem *i = item(raw);
            QQuickItem *mark = i ? test::findByName(i, QStringLiteral("checkmark")) : nullptr;
            return mark && mark->isVisible();
        };
        QVERIFY(item(QStringLiteral("system")) && item(QStringLiteral("dark")) && item(QStringLiteral("light")));
        QVERIFY(checked(QStringLiteral("system")));
        QVERIFY(!checked(QStringLiteral("light")));

        QQuickItem *light = item(QStringLiteral("light"));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, light->mapToScene(QPointF(light->width() / 2, light->height() / 2)).toPoint());
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("light"));
        QVERIFY(!app.appearance()->isDark());
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("sun.max.fill"));
        openMenu();
        QVERIFY(checked(QStringLiteral("light")));
        QVERIFY(!checked(QStringLiteral("system")));

        // A capitalised text is no mode: the system symbol and no checkmark anywhere.
        prefs.setAppearanceMode(QStringLiteral("Dark"));
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("circle.lefthalf.filled"));
        QVERIFY(popup->property("opened").toBool());
        for (const QString &raw : {QStringLiteral("system"), QStringLiteral("dark"), QStringLiteral("light")})
            QVERIFY2(!checked(raw), qPrintable(raw));
    }

    void appearanceMenuInThePaletteAndFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark system") << true << "system" << true;
        QTest::newRow("light chosen on a dark system") << true << "light" << false;
        QTest::newRow("light system") << false << "system" << false;
    }

    void appearanceMenuInThePaletteAndFromTheKeyboard()
    {
        QFETCH(bool, systemDark);
        QFETCH(QString, stored);
        QFETCH(bool, dark);
        test::enableAccessibility();
        const QString prefsFile = m_dir.filePath(QStringLiteral("keys.ini"));
        QFile::remove(prefsFile);
        Preferences prefs(prefsFile);
        prefs.setAppearanceMode(stored);
        VirtualScheduler scheduler;
        SystemAppearance system(systemDark, false);
        KestrivalApp app(prefs, system, scheduler, test::pathsIn(m_dir));
        auto engine = test::makeEngine();
        Glass glass;
        QCOMPARE(app.appearance()->isDark(), dark);
        auto view = test::createView(*engine, QStringLiteral("MenuBarView.qml"),
                                     {{QStringLiteral("app"), QVariant::fromValue(&app)},
                                      {QStringLiteral("theme"), QVariant::fromValue(glass.palette(dark))}});
        QVERIFY(view);
        auto *root = qobject_cast<QQuickItem *>(view.get());
        auto window = test::hostInWindow(root, 770, 540);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const GlassTheme &theme = GlassTheme::forScheme(dark);

        auto *tile = test::findByName(root, QStringLiteral("appearanceMenu"));
        auto *popup = test::findByName<QObject>(root, QStringLiteral("appearanceMenuPopup"));
        QVERIFY(tile && popup);
        auto item = [&](const QString &raw) { return test::findByName(window.get(), QStringLiteral("appearanceItem_") + raw); };
        auto focused = [&] { return window->activeFocusItem(); };

        // Tab reaches the tile, which shows its ring.
        for (int i = 0; i < 30 && focused() != tile; ++i)
            QTest::keyClick(window.get(), Qt::Key_Tab);
        QCOMPARE(focused(), tile);
        QVERIFY(test::findByName(tile, QStringLiteral("focusRing"))->isVisible());

        // The tooltip is up while the pointer rests on the tile, and gives way to the open list.
        const QPoint centre = tile->mapToScene(QPointF(15, 15)).toPoint();
        QObject *tooltip = toolTipOf(*engine, tile);
        QVERIFY(tooltip);
        tooltip->setProperty("delay", 0); // its popup opens at once, not after the resting time
        // The one tooltip the views share, shown for the tile.
        auto tooltipShown = [&] {
            auto *tip = tooltip->property("toolTip").value<QObject *>();
            return tip && tip->property("visible").toBool() && tip->property("parent").value<QQuickItem *>() == tile;
        };
        QTest::mouseMove(window.get(), QPoint(1, 1)); // (a move to where the pointer already is counts for nothing)
        QTest::mouseMove(window.get(), centre);
        QTRY_VERIFY(tooltipShown());

        // Space opens the list on the stored mode; the list is drawn in the current palette.
        QTest::keyClick(window.get(), Qt::Key_Space);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTRY_VERIFY(!tooltipShown());
        const QString current = appearance::fromRaw(stored) ? stored : QStringLiteral("system");
        QCOMPARE(focused(), item(current));
        QVERIFY(test::findByName(item(current), QStringLiteral("focusRing"))->isVisible());
        auto *background = test::findByName(window.get(), QStringLiteral("appearanceMenuBackground"));
        QVERIFY(background);
        QCOMPARE(background->property("color").value<QColor>(), theme.materialColor());
        for (const QString &raw : {QStringLiteral("system"), QStringLiteral("dark"), QStringLiteral("light")}) {
            auto *title = test::findByName(item(raw), QStringLiteral("title"));
            QVERIFY(title);
            QCOMPARE(title->property("color").value<QColor>(), theme.textPrimary);
        }

        // Assistive technology reads the choice as a checked state and can press an item.
        QAccessibleInterface *choice = nullptr;
        for (const test::AccessibleNode &node : test::accessibleTree(window.get())) {
            if (node.role != QAccessible::MenuItem)
                continue;
            QVERIFY2(node.name == "System" || node.name == "Dark" || node.name == "Light", qPrintable(node.name));
            QVERIFY(node.state.checkable);
            QCOMPARE(bool(node.state.checked), node.name.toLower() == stored);
            QVERIFY(node.iface->actionInterface());
            QVERIFY(node.iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            if (node.name == "Dark")
                choice = node.iface;
        }
        QVERIFY(choice);

        // Escape closes the list and hands the focus back; the choice stays.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(focused(), tile);
        QCOMPARE(prefs.appearanceMode(), stored);

        // Down opens it too; the arrows move through the modes and Return chooses one.
        QTest::keyClick(window.get(), Qt::Key_Down);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(window.get(), Qt::Key_Up);
        QTest::keyClick(window.get(), Qt::Key_Up);
        QCOMPARE(focused(), item(QStringLiteral("system")));
        QTest::keyClick(window.get(), Qt::Key_Down);
        QCOMPARE(focused(), item(QStringLiteral("dark")));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("dark"));
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(focused(), tile);

        // Return opens it again; Space chooses.
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(window.get(), Qt::Key_Down);
        QTest::keyClick(window.get(), Qt::Key_Space);
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("light"));

        // The press action of an item chooses it, as a click does.
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTest::keyClick(window.get(), Qt::Key_Space);
        QTRY_VERIFY(popup->property("opened").toBool());
        for (const test::AccessibleNode &node : test::accessibleTree(window.get())) {
            if (node.role == QAccessible::MenuItem && node.name == "System")
                node.iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTRY_COMPARE(prefs.appearanceMode(), QStringLiteral("system"));
    }
};

QTEST_MAIN(TestMenuBarView)
#include "tst_menubarview.moc"
