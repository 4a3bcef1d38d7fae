#include "engine/projects/sdklocator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrival;

namespace {
// Sentinel meaning the argument is absent (std::nullopt), unlike the empty string, which rows pass
// as a present but empty value.
const QString none = QStringLiteral("<none>");

// Turns a table text into an optional argument. The sentinel gives nullopt; any other text has
// each "$T" replaced, so "$T/sdk" with root "/tmp/x" becomes "/tmp/x/sdk", and "" stays a present
// empty string.
std::optional<QString> opt(const QString &text, const QString &root)
{
    if (text == none)
        return std::nullopt;
    // The copy is needed because replace works in place and text is const.
    return QString(text).replace(QLatin1String("$T"), root);
}
} // namespace

class TestSdkLocator : public QObject
{
    Q_OBJECT

private:
    // Created once for the class and emptied by init before every row.
    QTemporaryDir m_root;

    // Resolved, so that a pinned SDK (returned resolved) compares with the texts of the table.
    QString root() const { return QDir(m_root.path()).canonicalPath(); }

    // Home, homebrew and usr-local all lie inside the temporary tree, so a row gives a root an SDK
    // only by listing it in its layout.
    EnginePaths paths() const
    {
        EnginePaths p;
        p.home = root() + QStringLiteral("/home");
        p.homebrewRoot = root() + QStringLiteral("/brew");
        p.usrLocalRoot = root() + QStringLiteral("/local");
        return p;
    }

    // Entries: "a/b/c" makes a file, "a/b/" a folder, "a/link -> target" a symbolic link.
    void build(const QStringList &layout) const
    {
        for (const QString &entry : layout) {
            // The part before " -> " is the entry's own path relative to root; for an entry
            // without an arrow, section returns the whole text.
            const QString path = root() + QLatin1Char('/') + entry.section(QStringLiteral(" -> "), 0, 0);
            // Parents are created first, so a layout never has to list the folders above a file,
            // folder or link.
            QDir().mkpath(QFileInfo(path).path());
            if (entry.contains(QStringLiteral(" -> "))) {
                // The target is passed as written, so a relative target such as "../../pinned"
                // resolves against the link's own folder.
                QVERIFY(QFile::link(entry.section(QStringLiteral(" -> "), 1), path));
            } else if (entry.endsWith(QLatin1Char('/'))) {
                // A trailing slash gives a folder, which rows use for a bin folder with no
                // executable or for a folder sitting at bin/flutter.
                QVERIFY(QDir().mkpath(path));
            } else {
                QFile f(path);
                // Opening for writing creates an empty file; the rows only need it to exist.
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_root.isValid());
        // This removes the temporary root as well; the mkpath below recreates it together with the
        // home folder that paths() names.
        QDir(m_root.path()).removeRecursively();
        QDir().mkpath(m_root.path() + QStringLiteral("/home"));
    }

    void resolve_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("sdk");
        QTest::addColumn<QString>("expected");

        // Every source holds an SDK here, so the first row shows that the project's pinned link
        // outranks the configured SDK and all roots.
        const QStringList everywhere{"pinned/bin/flutter", "proj/.fvm/flutter_sdk -> ../../pinned", "sdk/bin/flutter",
                                     "home/flutter/bin/flutter", "brew/bin/flutter", "local/bin/flutter"};
        // The pinned result is the canonical path through the link, not the path under proj/.fvm.
        QTest::newRow("pinned link wins, resolved") << everywhere << "$T/proj" << "$T/sdk" << "$T/pinned/bin/flutter";
        QTest::newRow("pinned through a chain of links")
            << QStringList{"real/sdk/bin/flutter", "alias -> real/sdk", "proj/.fvm/flutter_sdk -> ../../alias"}
            << "$T/proj" << none << "$T/real/sdk/bin/flutter";
        QTest::newRow("broken pinned link falls through")
            << QStringList{"proj/.fvm/flutter_sdk -> ../../gone", "sdk/bin/flutter"} << "$T/proj" << "$T/sdk"
            << "$T/sdk/bin/flutter";
        QTest::newRow("pinned sdk without flutter falls through")
            << QStringList{"pinned/bin/", "proj/.fvm/flutter_sdk -> ../../pinned", "local/bin/flutter"} << "$T/proj"
            << none << "$T/local/bin/flutter";
        // Present but empty texts are passed over, so the pinned link under proj is never
        // consulted and the last root is found.
        QTest::newRow("empty project and sdk texts skipped")
            << QStringList{"pinned/bin/flutter", "proj/.fvm/flutter_sdk -> ../../pinned", "local/bin/flutter"} << ""
            << "" << "$T/local/bin/flutter";
        QTest::newRow("configured folder") << QStringList{"sdk/bin/flutter", "home/flutter/bin/flutter"} << none
                                           << "$T/sdk" << "$T/sdk/bin/flutter";
        QTest::newRow("configured folder with trailing slash")
            << QStringList{"sdk/bin/flutter"} << none << "$T/sdk/" << "$T/sdk/bin/flutter";
        QTest::newRow("configured executable itself") << QStringList{"sdk/bin/flutter", "home/flutter/bin/flutter"}
                                                      << none << "$T/sdk/bin/flutter" << "$T/sdk/bin/flutter";
        // The configured file is absent, although its bin folder exists, so the lookup falls back
        // to the roots.
        QTest::newRow("configured executable missing: roots")
            << QStringList{"sdk/bin/", "brew/bin/flutter"} << none << "$T/sdk/bin/flutter" << "$T/brew/bin/flutter";
        QTest::newRow("configured path missing: roots") << QStringList{"brew/bin/flutter"} << none << "$T/nothing"
                                                         << "$T/brew/bin/flutter";
        // An empty expected text means no result: the configured path ends in "Bin/Flutter" and is
        // refused, and no root holds an SDK.
        QTest::newRow("suffix is case-sensitive")
            << QStringList{"sdk/Bin/Flutter"} << none << "$T/sdk/Bin/Flutter" << "";
        QTest::newRow("home flutter before homebrew") << QStringList{"home/flutter/bin/flutter", "brew/bin/flutter"}
                                                      << none << none << "$T/home/flutter/bin/flutter";
        QTest::newRow("only usr local") << QStringList{"local/bin/flutter"} << none << none << "$T/local/bin/flutter";
        QTest::newRow("development before fvm default")
            << QStringList{"home/fvm/default/bin/flutter", "home/development/flutter/bin/flutter"} << none << none
            << "$T/home/development/flutter/bin/flutter";
        // Only existence is checked at bin/flutter, so a folder there is accepted.
        QTest::newRow("a folder at bin/flutter passes") << QStringList{"local/bin/flutter/"} << none << none
                                                        << "$T/local/bin/flutter";
        QTest::newRow("nothing anywhere") << QStringList{"home/flutter/"} << "$T/proj" << "$T/sdk" << "";
        // The embedded NUL makes the whole lookup yield nothing, even though sdk/bin/flutter
        // exists.
        QTest::newRow("NUL in configured path refused")
            << QStringList{"sdk/bin/flutter"} << none << QString("$T/sdk") + QChar(0) + "x" << "";
    }
    void resolve()
    {
        QFETCH(QStringList, layout);
        QFETCH(QString, project);
        QFETCH(QString, sdk);
        QFETCH(QString, expected);
        build(layout);
        const auto result = resolveFlutterExecutable(opt(project, root()), opt(sdk, root()), paths());
        // An empty expected text stands for nullopt; any other text gets the same "$T" expansion
        // as the arguments.
        QCOMPARE(result, expected.isEmpty() ? std::nullopt : opt(expected, root()));
    }

    void candidates_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList{"home/flutter/bin/"} << QStringList{};
        QTest::newRow("only usr local") << QStringList{"local/bin/flutter"} << QStringList{"local"};
        // The layout is created in a different order from the expected list, so the result follows
        // the fixed order of the roots, not the order of creation.
        QTest::newRow("all five in order")
            << QStringList{"home/fvm/default/bin/flutter", "local/bin/flutter", "home/development/flutter/bin/flutter",
                           "brew/bin/flutter", "home/flutter/bin/flutter"}
            << QStringList{"home/flutter", "brew", "local", "home/development/flutter", "home/fvm/default"};
        // The linked root is reported under the link's own path, not its target, and the broken
        // brew link is dropped.
        QTest::newRow("link to an sdk counts, broken link does not")
            << QStringList{"sdk/bin/flutter", "home/flutter -> ../sdk", "brew -> gone"} << QStringList{"home/flutter"};
    }
    void candidates()
    {
        QFETCH(QStringList, layout);
        QFETCH(QStringList, expected);
        build(layout);
        // Expected entries are relative to root and are joined here.
        QStringList roots;
        for (const QString &e : expected)
            roots << root() + QLatin1Char('/') + e;
        QCOMPARE(detectSDKCandidates(paths()), roots);
    }

    // Only the text of the paths is involved here, so they need not exist. The unset homebrew and
    // usr-local fields yield /opt/homebrew and /usr/local, and home prefixes the other three
    // roots.
    void rootOrderUsesHome()
    {
        EnginePaths p;
        p.home = QStringLiteral("/Users/dev");
        QCOMPARE(candidateSDKRoots(p), QStringList({"/Users/dev/flutter", "/opt/homebrew", "/usr/local",
                                                    "/Users/dev/development/flutter", "/Users/dev/fvm/default"}));
    }
};

// The GUI-less main provides only a QCoreApplication, which is enough for file-system and event
// work.
QTEST_GUILESS_MAIN(TestSdkLocator)
#include "tst_sdklocator.moc"
