/*
 * Checks XdgAutostart, which keeps a kestrival.desktop entry in a user autostart folder. The
 * static functions are tested with a supplied environment and program path: userFolder picks the
 * folder, execValue quotes the program path, and entryText builds the file's text. An XdgAutostart
 * bound to a folder and program path writes or removes the entry through setEnabled. That call
 * returns nullopt on success, or a message that names the failing path. isEnabled reports an entry
 * that exists and is not marked Hidden in its Desktop Entry group. writeFile and readFile let
 * tests plant or inspect entries directly.
 */
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrival;

namespace {

// A failed open is recorded as a test failure and returns from this helper only; the calling slot
// carries on.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A file that cannot be opened reads as empty bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userFolder_data()
    {
        QTest::addColumn<QString>("configHome"); // "-" for unset
        QTest::addColumn<QString>("folder");
        QTest::newRow("XDG_CONFIG_HOME") << "/srv/cfg" << "/srv/cfg/autostart";
        QTest::newRow("trailing slash") << "/srv/cfg/" << "/srv/cfg/autostart";
        // An unset, empty or relative XDG_CONFIG_HOME falls back to HOME/.config/autostart. A
        // trailing slash on an absolute value is dropped.
        QTest::newRow("unset") << "-" << "/home/dev/.config/autostart";
        QTest::newRow("empty") << "" << "/home/dev/.config/autostart";
        QTest::newRow("relative is ignored") << "cfg" << "/home/dev/.config/autostart";
    }
    void userFolder()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, folder);
        // An empty environment rather than the process's own, so the result does not depend on the
        // machine running the test.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/dev"));
        if (configHome != QLatin1String("-"))
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        QCOMPARE(XdgAutostart::userFolder(environment), folder);
    }

    // The Exec value a desktop reads back as the one argument `program`.
    void execValueQuotesThePath_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/kestrival" << "\"/usr/bin/kestrival\"";
        QTest::newRow("space") << "/opt/My Apps/kestrival" << "\"/opt/My Apps/kestrival\"";
        QTest::newRow("double quote") << "/opt/a\"b/kestrival" << "\"/opt/a\\\\\"b/kestrival\"";
        QTest::newRow("backslash") << "/opt/a\\b/kestrival" << "\"/opt/a\\\\\\\\b/kestrival\"";
        QTest::newRow("dollar") << "/opt/$HOME/kestrival" << "\"/opt/\\\\$HOME/kestrival\"";
        QTest::newRow("backtick") << "/opt/`id`/kestrival" << "\"/opt/\\\\`id\\\\`/kestrival\"";
        // % is doubled so the desktop does not read %u as a field code.
        QTest::newRow("percent is not a field code") << "/opt/100%u/kestrival" << "\"/opt/100%%u/kestrival\"";
        // Inside the double quotes these characters pass through unchanged.
        QTest::newRow("single quote and shell marks") << "/opt/it's;&|<>~*?#()/k" << "\"/opt/it's;&|<>~*?#()/k\"";
        // Newline and tab are written as the two-character escapes \n and \t, which keeps the Exec
        // value on one line.
        QTest::newRow("newline and tab") << "/opt/a\nb\tc/k" << "\"/opt/a\\nb\\tc/k\"";
        QTest::newRow("non-ASCII") << "/opt/Prüfung/kestrival" << "\"/opt/Prüfung/kestrival\"";
    }
    void execValueQuotesThePath()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostart::execValue(program), exec);
        // One line in the file, whatever the path holds.
        const QByteArray entry = XdgAutostart::entryText(program);
        // The Exec value must be framed by newlines, so it forms a whole line of its own.
        QVERIFY(entry.contains("\nExec=" + exec.toUtf8() + "\n"));
    }

    void onWritesTheEntryAndOffRemovesIt()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("config/autostart")); // made on first use
        XdgAutostart item(folder, QStringLiteral("/opt/Kestrival App/kestrival"));
        // The entry's file is always named kestrival.desktop inside the given folder.
        QCOMPARE(item.entryPath(), folder + QStringLiteral("/kestrival.desktop"));
        QVERIFY(!item.isEnabled());
        // Switching off when no entry exists counts as success.
        QCOMPARE(item.setEnabled(false), std::nullopt); // nothing to remove

        QCOMPARE(item.setEnabled(true), std::nullopt);
        QVERIFY(item.isEnabled());
        const QByteArray entry = readFile(item.entryPath());
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nType=Application\n"));
        QVERIFY(entry.contains("\nExec=\"/opt/Kestrival App/kestrival\"\n"));
        // The written entry carries no Hidden key at all.
        QVERIFY(!entry.contains("Hidden"));
        QCOMPARE(item.setEnabled(true), std::nullopt); // again: still one entry, still on
        QVERIFY(item.isEnabled());

        QCOMPARE(item.setEnabled(false), std::nullopt);
        // Switching off deletes the file rather than marking it Hidden.
        QVERIFY(!QFile::exists(item.entryPath()));
        QVERIFY(!item.isEnabled());
    }

    void anEntryCountsWhenItExistsAndIsNotHidden_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=kestrival\n") << true;
        QTest::newRow("Hidden=true") << QByteArray("[Desktop Entry]\nExec=kestrival\nHidden=true\n") << false;
        // Only Hidden=true in the Desktop Entry group disables the entry, and spaces around = are
        // accepted. Hidden=false, a Hidden under an action group, or a commented line leave it
        // enabled.
        QTest::newRow("spaced Hidden = true") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
        QTest::newRow("Hidden=false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        QTest::newRow("Hidden of an action") << QByteArray("[Desktop Entry]\nExec=k\n[Desktop Action x]\nHidden=true\n") << true;
        QTest::newRow("commented out") << QByteArray("[Desktop Entry]\n#Hidden=true\n") << true;
    }
    void anEntryCountsWhenItExistsAndIsNotHidden()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        QTemporaryDir folder;
        XdgAutostart item(folder.path(), QStringLiteral("/usr/bin/kestrival"));
        writeFile(item.entryPath(), text);
        QCOMPARE(item.isEnabled(), enabled);
        // Turning it on makes it a plain entry of ours again.
        QCOMPARE(item.setEnabled(true), std::nullopt);
        QVERIFY(item.isEnabled());
    }

    // The folder cannot be made: its parent is a regular file (also as root, unlike permissions).
    void aFailureTellsWhy()
    {
        QTemporaryDir home;
        writeFile(home.filePath(QStringLiteral("config")), "not a folder");
        XdgAutostart item(home.filePath(QStringLiteral("config/autostart")), QStringLiteral("/usr/bin/kestrival"));
        const std::optional<QString> failure = item.setEnabled(true);
        QVERIFY(failure);
        // The message names the path that blocked the mkdir, along with the system's "Not a
        // directory" text.
        QVERIFY2(failure->contains(home.filePath(QStringLiteral("config"))), qPrintable(*failure));
        QVERIFY2(failure->contains(QStringLiteral("Not a directory")), qPrintable(*failure));
        QVERIFY(!item.isEnabled());
        // Nothing was written, so switching off still succeeds.
        QCOMPARE(item.setEnabled(false), std::nullopt); // nothing there to remove

        // An entry path taken by a folder of files can be neither written nor removed.
        QTemporaryDir other;
        XdgAutostart blocked(other.path(), QStringLiteral("/usr/bin/kestrival"));
        // A non-empty folder now sits at the entry path.
        QVERIFY(QDir().mkpath(blocked.entryPath() + QStringLiteral("/inside")));
        // A folder at the entry path does not count as an entry.
        QVERIFY(!blocked.isEnabled());
        // A message is returned because the file cannot be written over the folder.
        QVERIFY(blocked.setEnabled(true));
        const std::optional<QString> removal = blocked.setEnabled(false);
        QVERIFY(removal);
        // Removal fails too, and its message starts with "Could not remove " followed by the entry
        // path.
        QVERIFY2(removal->startsWith(QStringLiteral("Could not remove ") + blocked.entryPath()), qPrintable(*removal));
    }
};

// Only a core application is set up, because no windows are needed.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
