#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartExitsAtOnce()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No X display: the instances must not grab the global hot keys of the test server.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const QString lock = home.filePath(QStringLiteral("data/Kestrival/kestrival.lock"));

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(KESTRIVAL_BINARY), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 10000);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(KESTRIVAL_BINARY), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().contains("Kestrival is already running."));
        QCOMPARE(first.state(), QProcess::Running); // the first one is untouched

        first.terminate();
        QVERIFY(first.waitForFinished(10000));

        // With the first one gone (its lock released or left behind by a dead process), a new
        // start goes ahead.
        QProcess third;
        third.setProcessEnvironment(env);
        third.start(QStringLiteral(KESTRIVAL_BINARY), {});
        QVERIFY(third.waitForStarted());
        // It holds the lock (the lock file names its holder's process on its first line) and runs on.
        const auto lockHolder = [&lock] {
            QFile file(lock);
            return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), third.processId(), 10000);
        QCOMPARE(third.state(), QProcess::Running);
        third.terminate();
        QVERIFY(third.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
