#include "engine/core/virtualscheduler.h"
#include "platform/preferences.h"
#include "platform/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "viewtestsupport.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

using namespace kestrival;

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    EnginePaths paths() const
    {
        EnginePaths p;
        p.home = m_dir.path();
        p.appDataDir = m_dir.filePath(QStringLiteral("data"));
        return p;
    }

private Q_SLOTS:
    void mainWindowIsTitledAndLogWindowIsOne()
    {
        Preferences prefs(m_dir.filePath(QStringLiteral("p.ini")));
        VirtualScheduler scheduler;
        SystemAppearance system(true, true);
        KestrivalApp app(prefs, system, scheduler, paths());
        auto engine = test::makeEngine();
        auto root = test::createView(*engine, QStringLiteral("Main.qml"), {{QStringLiteral("app"), QVariant::fromValue(&app)}});
        QVERIFY(root);
        auto *window = qobject_cast<QWindow *>(root.get());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Kestrival"));

        auto logWindows = [] {
            QList<QWindow *> found;
            for (QWindow *w : QGuiApplication::topLevelWindows())
                if (w->objectName() == QStringLiteral("logWindow"))
                    found.append(w);
            return found;
        };
        QVERIFY(logWindows().isEmpty()); // not opened at launch
        app.openLogWindow();
        QTRY_COMPARE(logWindows().size(), 1);
        QWindow *logs = logWindows().constFirst();
        QCOMPARE(logs->title(), QStringLiteral("Logs"));
        QCOMPARE(logs->size(), QSize(720, 480));
        QVERIFY(logs->isVisible());
        logs->hide();
        app.openLogWindow();
        QCOMPARE(logWindows().size(), 1);
        QCOMPARE(logWindows().constFirst(), logs);
        QVERIFY(logs->isVisible());
    }

    void storedSdkPathIsLoadedIntoState_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("absent") << QVariant() << std::optional<QString>();
        QTest::newRow("empty text counts") << QVariant(QString()) << std::optional<QString>(QString());
        QTest::newRow("path") << QVariant(QStringLiteral("/opt/flutter")) << std::optional<QString>(QStringLiteral("/opt/flutter"));
    }
    void storedSdkPathIsLoadedIntoState()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<QString>, expected);
        const QString file = m_dir.filePath(QStringLiteral("sdk.ini"));
        QFile::remove(file);
        Preferences prefs(file);
        if (stored.isValid())
            prefs.setValue(Preferences::sdkPathKey, stored);
        VirtualScheduler scheduler;
        SystemAppearance system(true, true);
        KestrivalApp app(prefs, system, scheduler, paths());
        QCOMPARE(app.state().sdkPath(), expected);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
