#include "engine/core/virtualscheduler.h"
#include "engine/process/terminalcommandrunner.h"
#include "engine/process/terminalprocess.h"
#include "engine/projects/projectstore.h"
#include "engine/state/appstate.h"
#include "platform/autostart.h"
#include "platform/bookmark.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace kestrival;

namespace {

// Larger than none of the files below: each write reaches the limit and the kernel refuses the rest
// with EFBIG, as a full disk refuses it with ENOSPC. The limit holds for regular files only; the
// test's own output and the sanitizers' shadow memory are not files.
constexpr rlim_t roomLeft = 16;
const QString systemReason = QStringLiteral("File too large");

/// @brief While alive, this process can write no regular file beyond `roomLeft` bytes; a write
/// past it fails instead of ending the process.
class FullDisk
{
public:
    FullDisk()
    {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{roomLeft, m_before.rlim_max};
        m_ok = m_ok && m_oldHandler != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk() { lift(); }
    bool ok() const { return m_ok; }
    void lift()
    {
        if (m_lifted)
            return;
        m_lifted = true;
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_before{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_ok = false;
    bool m_lifted = false;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size();
}

// Every file left under `dir`, so that no temporary file is left behind either.
QStringList filesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Whatever Kestrival writes while the disk is full, the file it replaces stays as it was, and the
    // user learns which file was not written and why.
    void aWriteThatDoesNotFitKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("project list") << "list";
        QTest::newRow("copy of an unreadable list") << "bak";
        QTest::newRow("autostart entry") << "autostart";
        QTest::newRow("terminal script") << "script";
    }
    void aWriteThatDoesNotFitKeepsTheOldFile()
    {
        QFETCH(QString, writer);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString dataDir = tmp.filePath(QStringLiteral("data/Kestrival"));
        const QString listPath = dataDir + QStringLiteral("/projects.json");
        const QString project = tmp.filePath(QStringLiteral("projects/one"));
        const QString other = tmp.filePath(QStringLiteral("projects/two"));
        QVERIFY(QDir().mkpath(project) && QDir().mkpath(other));
        LocalBookmarkService bookmarks;
        AppState state;

        if (writer == "list" || writer == "bak") {
            // A list of one project, or one that cannot be decoded and must be kept aside first.
            QByteArray old = "this is no list of projects, and it is kept";
            if (writer == "list") {
                ProjectInfo info{QUuid::createUuid(), *bookmarks.create(project), project, {}, {}, 1.0};
                old = ProjectStore::encode({info});
            }
            QVERIFY(writeFile(listPath, old));
            if (writer == "bak")
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("project list could not be read"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(systemReason)));
            ProjectStore store(state, dataDir, bookmarks, [] { return 2.0; });
            const QStringList filesBefore = filesUnder(tmp.path());
            {
                FullDisk full;
                QVERIFY(full.ok());
                QVERIFY(store.add(other));
            }
            QCOMPARE(readFile(listPath), old);
            QCOMPARE(filesUnder(tmp.path()), filesBefore);
            // The list the user sees keeps the change; the log names the file and the reason.
            QCOMPARE(state.projects().size(), writer == "list" ? 2 : 1);
            QCOMPARE(state.logs().size(), 1);
            const QString logged = state.logs().constFirst();
            QVERIFY2(logged.contains(writer == "list" ? listPath : listPath + ".bak") && logged.contains(systemReason),
                     qPrintable(logged));

            // With room again, the next save writes it all.
            store.select(state.projects().constLast().id);
            if (writer == "bak")
                QCOMPARE(readFile(listPath + ".bak"), old);
            const auto saved = ProjectStore::decode(readFile(listPath));
            QVERIFY(saved);
            QCOMPARE(saved->size(), state.projects().size());
        } else if (writer == "autostart") {
            const QString folder = tmp.filePath(QStringLiteral("config/autostart"));
            const QByteArray old = "[Desktop Entry]\nType=Application\nName=Kestrival\nExec=/old/kestrival\n";
            QVERIFY(writeFile(folder + "/kestrival.desktop", old));
            XdgAutostart autostart(folder, QStringLiteral("/usr/bin/kestrival"));
            std::optional<QString> failure;
            {
                FullDisk full;
                QVERIFY(full.ok());
                failure = autostart.setEnabled(true);
            }
            QCOMPARE(readFile(folder + "/kestrival.desktop"), old);
            QCOMPARE(filesUnder(folder), QStringList{"kestrival.desktop"});
            QVERIFY(failure);
            QCOMPARE(*failure, "Could not write " + folder + "/kestrival.desktop: " + systemReason);
        } else {
            // No session starts on a script that is not there whole.
            VirtualScheduler scheduler;
            EnginePaths paths;
            paths.home = tmp.path();
            paths.appDataDir = dataDir;
            paths.terminalLauncher = {QStringLiteral("/bin/true")};
            TerminalCommandRunner mode(scheduler, paths);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("run\\.command.*" + systemReason));
            std::unique_ptr<TerminalSession> session;
            {
                FullDisk full;
                QVERIFY(full.ok());
                session = mode.startSession(QStringLiteral("flutter"), {QStringLiteral("attach")}, std::nullopt,
                                            [](const QByteArray &) {});
            }
            QVERIFY(!session);
            const QStringList scripts = filesUnder(dataDir).filter(QStringLiteral("run.command"));
            QVERIFY2(scripts.isEmpty(), qPrintable(scripts.join(' ')));
        }
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
