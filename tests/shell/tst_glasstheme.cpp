/*
 * Tests the appearance setting and the glass-styled QML items. Mode strings are parsed by exact
 * text; any other text counts as no mode and makes the main window follow the system.
 * MainAppearance joins a Preferences file with a SystemAppearance, emits its change signals and
 * keeps a three-row menu model in step. The view tests load inline QML or a view file through the
 * test support helpers and host the item in a window. After waiting for exposure, they check
 * properties, send mouse events or compare grabbed pixels against palette colours and an image
 * rendered directly by SoftShadow.
 */
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/theme/glasstheme.h"
#include "shell/theme/mainappearance.h"
#include "shell/theme/softshadow.h"
#include "support/viewtestsupport.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kestrival;

class TestGlassTheme : public QObject
{
    Q_OBJECT

private:
    // Holds the ini files that each Preferences instance writes; each test uses its own file name
    // inside it.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Only the exact lowercase strings are modes. Capitalised, empty or padded text yields no mode
    // and behaves like "system": dark only when the system is dark.
    void appearanceModes_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("darkWhenSystemLight");
        QTest::addColumn<bool>("darkWhenSystemDark");
        QTest::newRow("system") << "system" << true << "System" << "circle.lefthalf.filled" << false << true;
        QTest::newRow("dark") << "dark" << true << "Dark" << "moon.fill" << true << true;
        QTest::newRow("light") << "light" << true << "Light" << "sun.max.fill" << false << false;
        QTest::newRow("capitalised is other") << "Dark" << false << "" << "" << false << true;
        QTest::newRow("empty") << "" << false << "" << "" << false << true;
        QTest::newRow("padded") << " light" << false << "" << "" << false << true;
    }
    void appearanceModes()
    {
        QFETCH(QString, raw);
        QFETCH(bool, known);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(bool, darkWhenSystemLight);
        QFETCH(bool, darkWhenSystemDark);
        const auto mode = appearance::fromRaw(raw);
        QCOMPARE(mode.has_value(), known);
        if (mode) {
            QCOMPARE(appearance::raw(*mode), raw);
            QCOMPARE(appearance::title(*mode), title);
            QCOMPARE(appearance::symbolName(*mode), symbol);
        }
        QCOMPARE(appearance::mainWindowIsDark(raw, false), darkWhenSystemLight);
        QCOMPARE(appearance::mainWindowIsDark(raw, true), darkWhenSystemDark);
    }

    // The order system, dark, light is also the row order the menu tests rely on: 0, 1 and 2.
    void modeOrder()
    {
        const QList<AppearanceMode> expected{AppearanceMode::system, AppearanceMode::dark, AppearanceMode::light};
        QCOMPARE(appearance::allModes(), expected);
    }

    // Pressing an enabled button gives opacity 0.82 and scale 0.98, with the shrink skipped under
    // reduce motion. A disabled button sits at 0.6 and 1.0 whether or not it is held.
    void buttonLook_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("scale");
        QTest::newRow("idle") << true << false << false << 1.0 << 1.0;
        QTest::newRow("pressed") << true << true << false << 0.82 << 0.98;
        QTest::newRow("pressed, reduce motion") << true << true << true << 0.82 << 1.0;
        QTest::newRow("disabled") << false << false << false << 0.6 << 1.0;
        QTest::newRow("disabled, held") << false << true << false << 0.6 << 1.0;
    }
    void buttonLook()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, pressed);
        QFETCH(bool, reduceMotion);
        QFETCH(double, opacity);
        QFETCH(double, scale);
        QCOMPARE(GlassButtonLook::opacity(enabled, pressed), opacity);
        QCOMPARE(GlassButtonLook::scale(enabled, pressed, reduceMotion), scale);
    }

    void mainAppearanceFollowsStoreAndSystem()
    {
        // With no stored key the mode reads as "system", and the first SystemAppearance argument
        // makes the system dark, as the isDark check below shows.
        Preferences prefs(m_dir.filePath(QStringLiteral("a.ini")));
        SystemAppearance system(true, false);
        MainAppearance main(prefs, system);
        QSignalSpy raw(&main, &MainAppearance::appearanceRawChanged);
        QSignalSpy dark(&main, &MainAppearance::isDarkChanged);
        QSignalSpy systemDark(&main, &MainAppearance::systemIsDarkChanged);
        QSignalSpy chosen(main.menuItems(), &QAbstractItemModel::dataChanged);

        QCOMPARE(main.appearanceRaw(), QStringLiteral("system")); // key absent
        QVERIFY(main.isDark());
        // Choosing light writes "light" to the preferences and emits one raw change and one dark
        // change. It marks row 2, and the menu's dataChanged fires twice: once for the row losing
        // the mark and once for the row gaining it.
        main.setAppearance(AppearanceMode::light);
        QCOMPARE(prefs.appearanceMode(), QStringLiteral("light"));
        QVERIFY(!main.isDark());
        QVERIFY(main.systemIsDark()); // other windows stay with the system
        QCOMPARE(raw.count(), 1);
        QCOMPARE(dark.count(), 1);
        QCOMPARE(systemDark.count(), 0);
        QCOMPARE(main.menuItems()->chosenRow(), 2);
        QCOMPARE(chosen.count(), 2); // the mark leaves one row for another

        // The system turns light while the main window is forced light, so isDark keeps its value
        // and only systemIsDarkChanged fires.
        system.setIsDark(false);
        prefs.setAppearanceMode(QStringLiteral("Dark")); // written elsewhere, not a mode
        QVERIFY(!main.isDark());
        // Under the unknown text "Dark" the main window follows the system, so a dark system makes
        // it dark; this is the second isDark change.
        system.setIsDark(true);
        QVERIFY(main.isDark());
        QCOMPARE(raw.count(), 2);
        QCOMPARE(dark.count(), 2); // the light system under "Dark" changed nothing
        QCOMPARE(systemDark.count(), 2);
        QCOMPARE(main.menuItems()->chosenRow(), -1);
        QCOMPARE(chosen.count(), 3);
    }

    // The stored text is matched exactly. Anything else keeps the system symbol and checks no row,
    // while the model still lists all three titles.
    void menuSymbolAndCheckmarkByExactText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("checkedIndex");
        QTest::newRow("system") << "system" << "circle.lefthalf.filled" << 0;
        QTest::newRow("dark") << "dark" << "moon.fill" << 1;
        QTest::newRow("light") << "light" << "sun.max.fill" << 2;
        QTest::newRow("Dark") << "Dark" << "circle.lefthalf.filled" << -1;
        QTest::newRow("junk") << "blue" << "circle.lefthalf.filled" << -1;
    }
    void menuSymbolAndCheckmarkByExactText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, symbol);
        QFETCH(int, checkedIndex);
        Preferences prefs(m_dir.filePath(QStringLiteral("m.ini")));
        prefs.setAppearanceMode(stored);
        SystemAppearance system(false, false);
        MainAppearance main(prefs, system);
        QCOMPARE(main.menuSymbol(), symbol);
        const AppearanceChoicesModel *items = main.menuItems();
        QCOMPARE(items->rowCount(), 3);
        QCOMPARE(items->chosenRow(), checkedIndex);
        const QStringList titles{QStringLiteral("System"), QStringLiteral("Dark"), QStringLiteral("Light")};
        for (int i = 0; i < 3; ++i) {
            const QModelIndex row = items->index(i);
            QCOMPARE(row.data(AppearanceChoicesModel::TitleRole).toString(), titles.at(i));
            QCOMPARE(row.data(AppearanceChoicesModel::ChosenRole).toBool(), i == checkedIndex);
        }
    }

    // Of these values only 1u counts as dark; 0u, 2u and an invalid QVariant all read as light.
    void portalSchemeValues()
    {
        QVERIFY(SystemAppearance::isDarkScheme(QVariant(1u)));
        QVERIFY(!SystemAppearance::isDarkScheme(QVariant(0u)));
        QVERIFY(!SystemAppearance::isDarkScheme(QVariant(2u)));
        QVERIFY(!SystemAppearance::isDarkScheme(QVariant()));
    }

    // A live GlassButton must show the same opacity and scale as GlassButtonLook, and the scale
    // must react to reduceMotion while the press is held.
    void buttonStyleInTheView()
    {
        auto engine = test::makeEngine();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Kestrival\nItem { width: 200; height: 100\n"
                          "  GlassButton { objectName: 'button'; text: 'Go'; width: 80; height: 30; property int clicks: 0; onClicked: clicks++ }\n"
                          "}",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto window = test::hostInWindow(qobject_cast<QQuickItem *>(root.get()), 200, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *button = test::findByName(root.get(), QStringLiteral("button"));
        QVERIFY(button);
        // The point (40, 15) is the middle of the 80×30 button; mapToScene turns it into window
        // coordinates for the mouse events.
        const QPoint centre = button->mapToScene(QPointF(40, 15)).toPoint();

        QCOMPARE(button->opacity(), 1.0);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(button->opacity(), 0.82);
        QCOMPARE(button->scale(), 0.98);
        button->setProperty("reduceMotion", true);
        QCOMPARE(button->scale(), 1.0);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(button->opacity(), 1.0);
        QCOMPARE(button->property("clicks").toInt(), 1);

        // Once disabled, a press dims the button to 0.6 without shrinking it, and the release adds
        // no click.
        button->setEnabled(false);
        button->setProperty("reduceMotion", false);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(button->opacity(), 0.6);
        QCOMPARE(button->scale(), 1.0);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(button->property("clicks").toInt(), 1);
    }

    // Only the shadow opacity differs between the two palettes; padding, radii, blur and offset
    // are checked as equal.
    void cardGeometryIsTheSameInBothPalettes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("shadowOpacity");
        QTest::newRow("dark") << true << 0.22;
        QTest::newRow("light") << false << 0.10;
    }
    void cardGeometryIsTheSameInBothPalettes()
    {
        QFETCH(bool, dark);
        QFETCH(double, shadowOpacity);
        auto engine = test::makeEngine();
        Glass glass;
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Kestrival\nGlassCard {\n"
                          "  Rectangle { objectName: 'content'; width: 100; height: 40 }\n}",
                          QUrl());
        std::unique_ptr<QObject> card(component.createWithInitialProperties(
            {{QStringLiteral("theme"), QVariant::fromValue(glass.palette(dark))}}));
        QVERIFY2(card, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(card.get());
        QCOMPARE(item->implicitWidth(), 124.0); // 12 of padding on each side
        QCOMPARE(item->implicitHeight(), 64.0);
        auto *content = test::findByName(item, QStringLiteral("content"));
        // The content starts at the padding, so its origin maps to (12, 12) inside the card.
        QCOMPARE(content->mapToItem(item, QPointF(0, 0)), QPointF(12, 12));
        auto *fill = test::findByName(item, QStringLiteral("cardFill"));
        QCOMPARE(fill->property("radius").toDouble(), 14.0);
        // The fill colour must come from the GlassTheme for the same scheme as the palette passed
        // in.
        QCOMPARE(fill->property("color").value<QColor>(), GlassTheme::forScheme(dark).cardFill);
        auto *shadow = test::findByName(item, QStringLiteral("cardShadow"));
        QCOMPARE(shadow->property("shadowOpacity").toDouble(), shadowOpacity);
        QCOMPARE(shadow->property("blurRadius").toDouble(), 8.0);
        QCOMPARE(shadow->property("offsetY").toDouble(), 2.0);
        QCOMPARE(shadow->property("cornerRadius").toDouble(), 14.0);
    }

    // The 770×1080 window puts the centre at (385, 540). The corner at (5, 5) must match the dark
    // material colour within 2 on red and blue.
    void backgroundDrawsTheBlobsWhereTheyBelong()
    {
        auto engine = test::makeEngine();
        Glass glass;
        auto view = test::createView(*engine, QStringLiteral("GlassBackground.qml"),
                                     {{QStringLiteral("theme"), QVariant::fromValue(glass.dark())}});
        QVERIFY(view);
        auto window = test::hostInWindow(qobject_cast<QQuickItem *>(view.get()), 770, 1080);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QImage image = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        const QPoint centre(385, 540);
        const QColor material = GlassTheme::dark().materialColor();
        const QColor corner = image.pixelColor(5, 5);
        QVERIFY(qAbs(corner.red() - material.red()) <= 2 && qAbs(corner.blue() - material.blue()) <= 2);
        // The violet blob right of and above the centre, the cyan one left of and below it.
        const QColor violet = image.pixelColor(centre + QPoint(150, -190));
        const QColor cyan = image.pixelColor(centre + QPoint(-170, 210));
        QVERIFY2(violet.blue() > material.blue() + 60 && violet.red() > material.red() + 20, qPrintable(violet.name()));
        QVERIFY2(cyan.green() > material.green() + 60 && cyan.blue() > material.blue() + 40, qPrintable(cyan.name()));
        // Half-way, the first blob is at full strength; far out it has faded away.
        QVERIFY(image.pixelColor(centre + QPoint(150, -190 + 100)).blue() > material.blue() + 50);
        const QColor faded = image.pixelColor(centre + QPoint(150, -190 + 260));
        QVERIFY2(qAbs(faded.blue() - material.blue()) <= 3, qPrintable(faded.name()));
    }

    void backgroundRedrawsInPlaceWhenTheAppearanceChanges()
    {
        // Placed away from the window's corner, as the settings sheet's is: switching the palette
        // redraws it where it stands, as one made for the light palette.
        auto engine = test::makeEngine();
        Glass glass;
        // Returns a null image if creation, lookup or exposure fails, which the QVERIFY after the
        // calls reports. With a second palette, it grabs once under the first palette before
        // switching, so the second grab shows a redraw rather than a first draw.
        auto grab = [&](GlassPalette *first, GlassPalette *then) {
            QQmlComponent component(engine.get());
            component.setData("import QtQuick\nimport Kestrival\nRectangle { color: 'white'\n"
                              "  GlassBackground { objectName: 'backdrop'; x: 165; y: 30; width: 440; height: 516 }\n}",
                              QUrl());
            std::unique_ptr<QObject> root(component.create());
            auto *backdrop = root ? test::findByName(root.get(), QStringLiteral("backdrop")) : nullptr;
            if (!backdrop)
                return QImage();
            backdrop->setProperty("theme", QVariant::fromValue(first));
            auto window = test::hostInWindow(qobject_cast<QQuickItem *>(root.get()), 770, 580);
            window->show();
            if (!QTest::qWaitForWindowExposed(window.get()))
                return QImage();
            if (then) {
                window->grabWindow();
                backdrop->setProperty("theme", QVariant::fromValue(then));
            }
            return window->grabWindow().convertToFormat(QImage::Format_RGB32);
        };
        const QImage switched = grab(glass.dark(), glass.light());
        const QImage light = grab(glass.light(), nullptr);
        QVERIFY(!switched.isNull() && !light.isNull());
        // A backdrop switched from dark to light must match, pixel for pixel, one created light.
        QCOMPARE(switched, light);
        // And the blobs are there: the violet one right of and above the backdrop's centre.
        const QColor material = GlassTheme::light().materialColor();
        // The backdrop's centre is (165 + 220, 30 + 258) = (385, 288). The violet blob at +150,
        // -190 lands at (535, 98), and 60 pixels further down is (535, 158), where red must fall
        // more than 10 below the light material.
        QVERIFY(light.pixelColor(165 + 220 + 150, 30 + 258 - 190 + 60).red() < material.red() - 10);
        // x = 100 is left of the backdrop, which starts at x = 165, so the white Rectangle shows
        // there.
        QCOMPARE(light.pixelColor(100, 300), QColor(Qt::white));
    }

    void shadowDrawsTheWholeBlurredShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("cornerRadius");
        QTest::addColumn<double>("blurRadius");
        QTest::addColumn<double>("offsetY");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QColor>("color");
        // A card's, the attach button's glow (too low to stretch), the settings sheet's, and small
        // in both directions.
        QTest::newRow("card") << QSize(770, 140) << 20.0 << 14.0 << 8.0 << 2.0 << 0.22 << QColor(Qt::black);
        QTest::newRow("glow") << QSize(300, 74) << 16.0 << 12.0 << 10.0 << 3.0 << 0.35 << QColor(255, 176, 32);
        QTest::newRow("sheet") << QSize(500, 420) << 24.0 << 10.0 << 12.0 << 4.0 << 0.45 << QColor(Qt::black);
        QTest::newRow("small") << QSize(70, 60) << 20.0 << 8.0 << 8.0 << 2.0 << 0.6 << QColor(Qt::black);
    }
    void shadowDrawsTheWholeBlurredShape()
    {
        QFETCH(QSize, size);
        QFETCH(double, margin);
        QFETCH(double, cornerRadius);
        QFETCH(double, blurRadius);
        QFETCH(double, offsetY);
        QFETCH(double, opacity);
        QFETCH(QColor, color);
        auto engine = test::makeEngine();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Kestrival\nRectangle { color: 'white'\n"
                          "  SoftShadow { objectName: 'shadow'; x: 10; y: 10 }\n}",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *shadow = test::findByName(root.get(), QStringLiteral("shadow"));
        QVERIFY(shadow);
        // The size is set first, then each property by name from the list, before the window shows
        // the shadow.
        shadow->setSize(size);
        for (const auto &[name, value] :
             {std::pair{"margin", QVariant(margin)}, {"cornerRadius", cornerRadius}, {"blurRadius", blurRadius},
              {"offsetY", offsetY}, {"shadowOpacity", opacity}, {"color", color}})
            shadow->setProperty(name, value);
        auto window = test::hostInWindow(qobject_cast<QQuickItem *>(root.get()), size.width() + 20,
                                         size.height() + 20);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QImage shown = window->grabWindow().convertToFormat(QImage::Format_RGB32);

        // What the shadow drawn whole, in one image, looks like on the same ground.
        QImage expected(shown.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter p(&expected);
            p.drawImage(QPointF(10, 10 + offsetY), static_cast<SoftShadow *>(shadow)->render(size));
        }
        // The loop tracks the largest channel difference and where it occurs, for the failure
        // message, plus the darkest blue value shown.
        int largest = 0;
        QPoint where;
        int darkest = 255;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                const int d = std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
                if (d > largest) {
                    largest = d;
                    where = QPoint(x, y);
                }
                darkest = std::min(darkest, qBlue(a));
            }
        }
        QVERIFY2(largest <= 1, qPrintable(QStringLiteral("differs by %1 at %2,%3").arg(largest).arg(where.x()).arg(where.y())));
        // And there is a shadow to see: nothing covers it here.
        QVERIFY2(darkest < 255 - 40 * opacity, qPrintable(QString::number(darkest)));
    }

    // GlassHover lies over the tile's MouseArea: it must track the pointer and tint its
    // "hoverTint" child, yet let the click reach the MouseArea underneath.
    void hoverOverlayPassesClicks()
    {
        auto engine = test::makeEngine();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Kestrival\nItem { width: 200; height: 100\n"
                          "  Rectangle { objectName: 'tile'; width: 100; height: 50; property int clicks: 0\n"
                          "    MouseArea { anchors.fill: parent; onClicked: parent.clicks++ }\n"
                          "    GlassHover { objectName: 'hover'; tint: '#20ffffff'; radius: 8 } }\n"
                          "}",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto window = test::hostInWindow(qobject_cast<QQuickItem *>(root.get()), 200, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *tile = test::findByName(root.get(), QStringLiteral("tile"));
        auto *hover = test::findByName(root.get(), QStringLiteral("hover"));
        auto *tint = test::findByName(root.get(), QStringLiteral("hoverTint"));
        QVERIFY(tile && hover && tint);

        // The pointer starts at (190, 95), outside the 100×50 tile, so hovering begins false.
        // QTRY_VERIFY waits because hover updates do not arrive at once.
        QTest::mouseMove(window.get(), QPoint(190, 95));
        QTRY_VERIFY(!hover->property("hovered").toBool());
        // When not hovered the tint is fully transparent; when hovered it takes the given colour
        // exactly.
        QCOMPARE(tint->property("color").value<QColor>().alpha(), 0);
        QTest::mouseMove(window.get(), QPoint(50, 25));
        QTRY_VERIFY(hover->property("hovered").toBool());
        QCOMPARE(tint->property("color").value<QColor>(), QColor(QStringLiteral("#20ffffff")));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(50, 25));
        QCOMPARE(tile->property("clicks").toInt(), 1);
        QTest::mouseMove(window.get(), QPoint(150, 80));
        QTRY_VERIFY(!hover->property("hovered").toBool());
        QCOMPARE(tint->property("color").value<QColor>().alpha(), 0);
    }
};

// A full GUI main is needed here because the tests open windows and grab them.
QTEST_MAIN(TestGlassTheme)
#include "tst_glasstheme.moc"
