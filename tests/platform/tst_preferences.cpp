#include "platform/preferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrival;

class TestPreferences : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString file() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private Q_SLOTS:
    void init() { QFile::remove(file()); }

    void defaultsWhenAbsent()
    {
        Preferences p(file());
        QCOMPARE(p.appearanceMode(), QStringLiteral("system"));
        QCOMPARE(p.logWindowTab(), QStringLiteral("appLog"));
        QCOMPARE(p.sdkPath(), std::nullopt);
        QCOMPARE(p.sdkBookmark(), std::nullopt);
    }

    void eachKeySignalsOncePerChange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("sdkPath") << Preferences::sdkPathKey << QByteArray(SIGNAL(sdkPathChanged()));
        QTest::newRow("appearanceMode") << Preferences::appearanceModeKey << QByteArray(SIGNAL(appearanceModeChanged()));
        QTest::newRow("logWindowTab") << Preferences::logWindowTabKey << QByteArray(SIGNAL(logWindowTabChanged()));
        QTest::newRow("sdkBookmark") << Preferences::sdkBookmarkKey << QByteArray(SIGNAL(sdkBookmarkChanged()));
    }
    void eachKeySignalsOncePerChange()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, signal);
        Preferences p(file());
        QSignalSpy own(&p, signal.constData());
        QSignalSpy any(&p, &Preferences::valueChanged);
        p.setValue(key, QStringLiteral("a"));
        p.setValue(key, QStringLiteral("a")); // unchanged: no signal
        p.setValue(key, QStringLiteral("b"));
        p.remove(key);
        p.remove(key); // already absent
        QCOMPARE(own.count(), 3);
        QCOMPARE(any.count(), 3);
        QCOMPARE(any.at(0).at(0).toString(), key);
        QVERIFY(!p.contains(key));
    }

    void otherKeysDoNotTouchTheTypedSignals()
    {
        Preferences p(file());
        QSignalSpy appearance(&p, &Preferences::appearanceModeChanged);
        p.setValue(QStringLiteral("KestrivalHUD"), QStringLiteral("0 0 200 100"));
        QCOMPARE(appearance.count(), 0);
    }

    void storedTextsSurviveARestartExactly()
    {
        {
            Preferences p(file());
            p.setSdkPath(QString()); // an empty path is still a value
            p.setAppearanceMode(QStringLiteral("Dark"));
            p.setSdkBookmark(QByteArray("\x00\x01bookmark", 10));
        }
        Preferences p(file());
        QCOMPARE(p.sdkPath(), std::optional<QString>(QString()));
        QCOMPARE(p.appearanceMode(), QStringLiteral("Dark")); // stored as written, no folding
        QCOMPARE(p.sdkBookmark(), std::optional<QByteArray>(QByteArray("\x00\x01bookmark", 10)));
        p.setSdkPath(std::nullopt);
        QCOMPARE(p.sdkPath(), std::nullopt);
    }

    void nonTextValueIsNoText()
    {
        Preferences p(file());
        p.setValue(Preferences::sdkPathKey, QByteArray("raw"));
        QCOMPARE(p.sdkPath(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
