#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

/// The environment of a Kestrival of its own under `home`, on no display.
QProcessEnvironment isolated(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No X display: the instances must not grab the global hot keys of the test server.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartExitsAtOnce()
    {
        QTemporaryDir home;
        const QProcessEnvironment env = isolated(home);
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

    void dataFolderThatCannotBeMadeIsNamed()
    {
        // A file where the data folder's parent should be: no lock can be made, and no other
        // Kestrival is to blame.
        QTemporaryDir home;
        QProcessEnvironment env = isolated(home);
        const QString inTheWay = home.filePath(QStringLiteral("data"));
        QFile file(inTheWay);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QProcess kestrival;
        kestrival.setProcessEnvironment(env);
        kestrival.start(QStringLiteral(KESTRIVAL_BINARY), {});
        QVERIFY(kestrival.waitForFinished(10000));
        QCOMPARE(kestrival.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kestrival.exitCode(), 1);
        const QByteArray said = kestrival.readAllStandardError();
        QVERIFY2(!said.contains("already running"), said.constData());
        QVERIFY2(said.contains("Kestrival cannot use its data folder " + QFile::encodeName(inTheWay)
                               + "/Kestrival: Not a directory\n"),
                 said.constData());
    }

    void settingsFileThatIsNotAFileDoesNotHoldUpTheStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("place"); // under the config folder
        QTest::addColumn<bool>("movedAside");
        QTest::newRow("a FIFO") << "fifo" << "Kestrival/Kestrival.conf" << true;
        QTest::newRow("a folder") << "folder" << "Kestrival/Kestrival.conf" << true;
        // Where Qt would look for settings shared by the organisation's applications: not
        // Kestrival's file, so neither read nor moved.
        QTest::newRow("a FIFO at the organisation's file") << "fifo" << "Kestrival.conf" << false;
    }
    void settingsFileThatIsNotAFileDoesNotHoldUpTheStart()
    {
        QFETCH(QString, kind);
        QFETCH(QString, place);
        QFETCH(bool, movedAside);
        QTemporaryDir home;
        const QString settings = home.filePath(QStringLiteral("config/") + place);
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(settings));
        const mode_t type = kind == "fifo" ? S_IFIFO : S_IFDIR;

        QProcess kestrival;
        QProcessEnvironment env = isolated(home);
        // The quit key is set up with the windows, once the settings are read.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestrival.quit.debug=true"));
        kestrival.setProcessEnvironment(env);
        kestrival.start(QStringLiteral(KESTRIVAL_BINARY), {});
        QVERIFY(kestrival.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += kestrival.readAllStandardError()).contains("quit key:"), 30000);
        struct stat info {};
        if (movedAside) {
            QVERIFY2(said.contains("The settings file " + QFile::encodeName(settings) + " could not be read"),
                     said.constData());
            QVERIFY2(said.contains("it was moved to " + QFile::encodeName(settings) + ".bak. Kestrival starts with the "
                                                                                      "default settings."),
                     said.constData());
            QCOMPARE(::lstat(QFile::encodeName(settings + ".bak").constData(), &info), 0);
        } else {
            QVERIFY2(!said.contains("could not be read"), said.constData());
            QCOMPARE(::lstat(QFile::encodeName(settings).constData(), &info), 0);
        }
        QCOMPARE(info.st_mode & S_IFMT, type);
        QCOMPARE(kestrival.state(), QProcess::Running);
        kestrival.terminate();
        QVERIFY(kestrival.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
