#include "platform/preferences.h"
#include "platform/outsidefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace kestrival;

namespace {

/// Puts something that is not a settings file at `path`; the descriptor of a socket goes to `fd`.
bool makeUnfit(const QString &kind, const QString &path, int *fd)
{
    const QByteArray native = QFile::encodeName(path);
    if (kind == "fifo")
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == "folder")
        return QDir().mkpath(path + "/inside");
    if (kind == "socket") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(native.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        *fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return *fd >= 0 && ::bind(*fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    if (kind == "huge") { // sparse: just past the largest settings file that is read
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(1024 * 1024 + 1);
    }
    return false;
}

/// The name of the set-aside after `earlier` ones: "Kestrival.conf.bak", then ".bak.1", ".bak.2", …
QString keptName(const QString &file, int earlier)
{
    return file + ".bak" + (earlier ? "." + QString::number(earlier) : QString());
}

QByteArray rescueText(int i)
{
    return "[earlier]\nrescue=" + QByteArray::number(i) + "\n";
}

/// Leaves `count` earlier set-asides of `file`, each with its own bytes, for a later one to keep.
bool makeEarlierRescues(const QString &file, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile rescue(keptName(file, i));
        if (!rescue.open(QIODevice::WriteOnly) || rescue.write(rescueText(i)) != rescueText(i).size())
            return false;
    }
    return true;
}

bool earlierRescuesKept(const QString &file, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile rescue(keptName(file, i));
        if (!rescue.open(QIODevice::ReadOnly) || rescue.readAll() != rescueText(i))
            return false;
    }
    return true;
}

mode_t typeAt(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

} // namespace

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

    void unfitFileIsMovedAsideBeforeItIsOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("earlier"); // set-asides already there
        QTest::newRow("a FIFO") << "fifo" << "it is a named pipe, not a file" << 0;
        QTest::newRow("a folder") << "folder" << "it is a folder, not a file" << 0;
        QTest::newRow("a socket") << "socket" << "it is a socket, not a file" << 0;
        QTest::newRow("larger than the bound") << "huge" << "it is larger than 1048576 bytes" << 0;
        // An earlier rescue is never replaced: the file takes the next free name.
        QTest::newRow("a FIFO, one earlier set-aside") << "fifo" << "it is a named pipe, not a file" << 1;
        QTest::newRow("larger than the bound, two earlier set-asides") << "huge" << "it is larger than 1048576 bytes" << 2;
    }
    void unfitFileIsMovedAsideBeforeItIsOpened()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(int, earlier);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kestrival.conf"));
        int socketFd = -1;
        QVERIFY(makeUnfit(kind, path, &socketFd));
        QVERIFY(makeEarlierRescues(path, earlier));
        const QString kept = keptName(path, earlier);
        const mode_t type = typeAt(path);

        // Should the FIFO be opened after all, a writer that comes and goes lets the open end, so that
        // the fault shows as a failed check rather than a test that never ends.
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (cv.wait_for(lock, std::chrono::seconds(5), [&] { return done; }) || kind != "fifo")
                return;
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(
                                               "The settings file " + path + " could not be read (" + reason
                                               + "); it was moved to " + kept + ". Kestrival starts with the default "
                                                 "settings.")));
        {
            Preferences p(path);
            {
                std::lock_guard lock(mutex);
                done = true;
            }
            cv.notify_one();
            watchdog.join();
            QCOMPARE(typeAt(kept), type);
            QCOMPARE(typeAt(path), mode_t(0));
            QVERIFY(earlierRescuesKept(path, earlier));
            QCOMPARE(p.appearanceMode(), QStringLiteral("system"));
            p.setAppearanceMode(QStringLiteral("dark"));
            p.sync();
        }
        // A fresh file took its place; what stood there is kept as it was.
        QCOMPARE(typeAt(path), mode_t(S_IFREG));
        QCOMPARE(Preferences(path).appearanceMode(), QStringLiteral("dark"));
        if (kind == "folder")
            QVERIFY(QFileInfo(kept + "/inside").isDir());
        if (kind == "huge")
            QCOMPARE(QFileInfo(kept).size(), 1024 * 1024 + 1);
        if (socketFd >= 0)
            ::close(socketFd);
    }

    void fileThatCannotBeMovedAsideIsNotWrittenOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kestrival.conf"));
        int unused = -1;
        QVERIFY(makeUnfit(QStringLiteral("huge"), path, &unused));
        // Every name a set-aside may take is taken, the first by a folder with something in it.
        QVERIFY(makeUnfit(QStringLiteral("folder"), path + ".bak", &unused));
        for (int i = 1; i <= OutsideFile::maxBackupNumber; ++i)
            QVERIFY(makeUnfit(QStringLiteral("folder"), keptName(path, i), &unused));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(
                                               "nor moved to " + path + ".bak (")));
        {
            Preferences p(path);
            QCOMPARE(p.appearanceMode(), QStringLiteral("system"));
            p.setAppearanceMode(QStringLiteral("dark"));
            QCOMPARE(p.appearanceMode(), QStringLiteral("dark")); // kept for this run
            p.sync();
        }
        QCOMPARE(QFileInfo(path).size(), 1024 * 1024 + 1);
    }

    // Kestrival reads its own settings file only: a FIFO where Qt would look for settings shared by
    // an organisation's applications ($XDG_CONFIG_HOME/Kestrival.conf) must not hold up the start.
    void onlyItsOwnFileIsOpened()
    {
        QTemporaryDir config;
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const QString shared = config.filePath(QStringLiteral("Kestrival.conf"));
        int unused = -1;
        QVERIFY(makeUnfit(QStringLiteral("fifo"), shared, &unused));

        // Should the FIFO be opened after all (Qt opens it at every read and sync), a writer that comes
        // and goes lets each open end, and says that a reader was waiting.
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        bool readerWaited = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            while (!cv.wait_for(lock, std::chrono::seconds(1), [&] { return done; })) {
                const int fd = ::open(QFile::encodeName(shared).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    readerWaited = true;
                    ::close(fd);
                }
            }
        });
        {
            Preferences p;
            p.setAppearanceMode(QStringLiteral("dark"));
            p.sync();
        }
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        cv.notify_one();
        watchdog.join();
        qputenv("XDG_CONFIG_HOME", before);
        QVERIFY2(!readerWaited, "the start waited on the organisation's settings file");
        QCOMPARE(typeAt(shared), mode_t(S_IFIFO)); // not Kestrival's to move
        QCOMPARE(Preferences(config.filePath(QStringLiteral("Kestrival/Kestrival.conf"))).appearanceMode(),
                 QStringLiteral("dark"));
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
