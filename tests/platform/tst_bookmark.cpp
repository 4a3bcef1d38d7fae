/*
 * Checks LocalBookmarkService round trips. A record made by create for an existing folder resolves
 * back to that path unchanged. It resolves to nothing once the folder has left, and resolves as
 * stale once another folder or a file sits at the path. The data-driven cases check that create
 * refuses paths that are missing, name a file, cannot be encoded or are empty, and that resolve
 * refuses records that are empty, cut short, extended or of another version.
 */
#include "platform/bookmark.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrival;

class TestBookmark : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolvesTheSameFolder()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QString::fromUtf8("my 'app' ✓"));
        QVERIFY(QDir().mkpath(path));
        LocalBookmarkService service;
        const auto bookmark = service.create(path);
        QVERIFY(bookmark);
        // The flag is false for the very folder that was bookmarked; the cases below expect true
        // once something else holds the path.
        QCOMPARE(service.resolve(*bookmark), std::optional(BookmarkResolution{path, false}));
        QVERIFY(service.startAccessing(path));
        service.stopAccessing(path);
    }

    void anotherFolderAtThePathIsStaleAndAGoneOneFails()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("app");
        QVERIFY(QDir().mkpath(path));
        LocalBookmarkService service;
        const auto bookmark = service.create(path);
        QVERIFY(bookmark);

        // The old folder still exists elsewhere, so the new one cannot reuse its inode.
        QVERIFY(QDir().rename(path, tmp.filePath("moved")));
        // With nothing at the path, resolve gives no result at all rather than a stale one.
        QVERIFY(!service.resolve(*bookmark));
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(service.resolve(*bookmark), std::optional(BookmarkResolution{path, true}));

        QVERIFY(QDir(path).removeRecursively());
        // A plain file in the folder's place resolves too, and is marked stale just like a new
        // folder.
        QVERIFY(writeFileAt(path));
        QCOMPARE(service.resolve(*bookmark), std::optional(BookmarkResolution{path, true}));
    }

    void createRefuses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("a file") << QStringLiteral("file");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800));
        QTest::newRow("embedded NUL") << QStringLiteral("dir") + QChar(0) + QStringLiteral("x");
        QTest::newRow("empty") << QString();
    }

    void createRefuses()
    {
        QFETCH(QString, path);
        QTemporaryDir tmp;
        QVERIFY(QDir().mkpath(tmp.filePath("dir")));
        QVERIFY(writeFileAt(tmp.filePath("file")));
        LocalBookmarkService service;
        // The empty row is passed unjoined, because filePath with an empty name gives the
        // temporary folder itself, which exists.
        QVERIFY(!service.create(path.isEmpty() ? path : tmp.filePath(path)));
    }

    void malformedRecordsDoNotResolve_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTemporaryDir tmp; // removed at once: only its path is used
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("bm:/tmp");
        QByteArray good = LocalBookmarkService::encode(QStringLiteral("/tmp"), 1, 2);
        QTest::newRow("truncated") << good.left(good.size() - 1);
        QTest::newRow("trailing bytes") << good + "x";
        QByteArray otherVersion = good;
        otherVersion[4] = char(2);
        QTest::newRow("other version") << otherVersion;
    }

    void malformedRecordsDoNotResolve()
    {
        QFETCH(QByteArray, record);
        LocalBookmarkService service;
        QVERIFY(!service.resolve(record));
    }

private:
    static bool writeFileAt(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    }
};

QTEST_GUILESS_MAIN(TestBookmark)
#include "tst_bookmark.moc"
