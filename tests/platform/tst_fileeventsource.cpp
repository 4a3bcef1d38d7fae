/*
 * Drives FileEventSource against real changes in a temporary folder; the source watches a folder
 * tree and one file and emits batch signals carrying lists of paths. Each test builds a Watched,
 * which owns the folder, a source over its lib tree and its watched file, and a spy that records
 * every batch. The test changes the file system, then waits with waitFor or settle until a known
 * path is reported, so that every earlier event has been handled. It then compares
 * watchedFolders() with listing(), the folders as they really are, and checks which paths were or
 * were not reported.
 */
#include "platform/fileeventsource.h"
#include "support/filebatches.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

using namespace kestrival;

namespace {

// True only when the file opened, was emptied and took every byte of content.
bool writeFile(const QString &path, const QByteArray &content = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// POSIX rename in one call, which also replaces a file already at the target, as the
// save-by-rename test needs.
bool renamePath(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

/// A source over `<tmp>/lib` and `<tmp>/pubspec.yaml`, with every path it reported.
struct Watched
{
    // The spy is built on source, which is declared before it and so already exists; members are
    // destroyed in reverse, so the source goes before the temporary folder is removed.
    Watched() : spy(&source, &FileEventSource::batch) {}

    QString path(const QString &relative) const { return QDir(tmp.path()).filePath(relative); }
    bool start() { return source.start(path("lib"), path("pubspec.yaml")); }

    // Joins the first argument of every recorded batch, a list of paths, in arrival order, keeping
    // repeats.
    QStringList reported() const
    {
        QStringList all;
        for (const QList<QVariant> &batch : spy)
            all += batch.at(0).toStringList();
        return all;
    }
    /// Waits until `path` was reported; every event caused before it has been handled by then.
    bool waitFor(const QString &path)
    {
        return QTest::qWaitFor([&] { return reported().contains(path); });
    }
    /// Writes a marker file (in the tree, or the watched file when the tree is away) and waits for it.
    bool settle()
    {
        // Each marker gets a new number, so it is a fresh file that must be reported; with the
        // tree gone nothing in it can be reported, so the watched file is written instead.
        const QString marker = QDir(path("lib")).exists() ? path(QStringLiteral("lib/marker-%1").arg(++markers))
                                                          : path("pubspec.yaml");
        // Clearing drops only batches already delivered: events from earlier changes that were not
        // yet handled arrive during the wait and are kept, so the checks that follow a settle
        // still see them.
        spy.clear();
        return writeFile(marker) && waitFor(marker);
    }
    /// The tree's folders as the file system has them now, sorted.
    QStringList listing() const
    {
        QStringList folders;
        // QFileInfo::isDir follows a link, so a tree that is a link to a folder is listed through
        // the link's path.
        if (!QFileInfo(path("lib")).isDir())
            return folders;
        folders << path("lib");
        QDirIterator it(path("lib"), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            folders << it.next();
        // Sorted because the tests compare it with watchedFolders() as whole lists; since every
        // path starts with the tree's own path, the tree itself comes first.
        folders.sort();
        return folders;
    }
    /// Writes a file into every folder of the tree and waits until each was reported under its path.
    bool everyFolderReports()
    {
        spy.clear();
        QStringList expected;
        for (const QString &folder : listing()) {
            expected << QDir(folder).filePath(QStringLiteral("probe-%1.dart").arg(++markers));
            if (!writeFile(expected.last()))
                return false;
        }
        // Succeeds only once every probe is among the reported paths; on timeout each missing
        // probe is logged to show which folder lost its watch.
        const bool all = QTest::qWaitFor([&] {
            const QStringList seen = reported();
            return std::all_of(expected.cbegin(), expected.cend(), [&](const QString &p) { return seen.contains(p); });
        });
        if (!all) {
            for (const QString &p : std::as_const(expected)) {
                if (!reported().contains(p))
                    qWarning() << "never reported:" << p;
            }
        }
        return all;
    }
    bool reportedUnder(const QString &folder) const
    {
        for (const QString &reportedPath : reported()) {
            // The trailing slash keeps a sibling from matching: a report of lib.old/b.dart does
            // not start with lib/, so it is not counted as under lib.
            if (reportedPath.startsWith(folder + '/'))
                return true;
        }
        return false;
    }

    QTemporaryDir tmp;
    FileEventSource source;
    QSignalSpy spy;
    int markers = 0;
};

} // namespace

class TestFileEventSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renamedFolderKeepsReportingUnderItsNewPath()
    {
        Watched w;
        QVERIFY(QDir().mkpath(w.path("lib/old/inner")));
        QVERIFY(w.start());
        // Three folders: lib, lib/old and lib/old/inner; the watched file is not counted.
        QCOMPARE(w.source.watchedFolderCount(), 3);

        QVERIFY(renamePath(w.path("lib/old"), w.path("lib/new")));
        QVERIFY(writeFile(w.path("lib/new/inner/a.dart")));
        QVERIFY(w.waitFor(w.path("lib/new/inner/a.dart")));
        // Nothing may be reported under the old name once the folder has moved.
        QVERIFY(!w.reportedUnder(w.path("lib/old")));
        // Still three: the moved folders keep their watches under the new path instead of being
        // counted twice or dropped.
        QCOMPARE(w.source.watchedFolderCount(), 3);

        // Renamed again, now below another folder of the tree.
        QVERIFY(QDir().mkpath(w.path("lib/other")));
        QVERIFY(renamePath(w.path("lib/new"), w.path("lib/other/moved")));
        QVERIFY(writeFile(w.path("lib/other/moved/inner/b.dart")));
        QVERIFY2(w.waitFor(w.path("lib/other/moved/inner/b.dart")), qPrintable(w.reported().join(' ')));
    }

    void folderMadeJustBeforeItsParentMoved_data()
    {
        // The folder is made and its parent moved right after, with no event handled in between, as a
        // script would do it.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("movedTo");
        QTest::addColumn<QString>("saved");
        QTest::newRow("renamed in place") << "lib/feature" << "lib/feature/widgets" << "lib/ui" << "lib/ui/widgets/a.dart";
        QTest::newRow("two levels made") << "lib/feature" << "lib/feature/a/b" << "lib/ui" << "lib/ui/a/b/a.dart";
        QTest::newRow("moved below a sibling")
            << "lib/feature" << "lib/feature/widgets" << "lib/other/ui" << "lib/other/ui/widgets/a.dart";
        // In this row lib/feature/widgets exists at the start, tiles is made inside it,
        // lib/feature becomes lib/ui, and the save lands in lib/ui/widgets/tiles, two levels below
        // the moved folder.
        QTest::newRow("made deeper down")
            << "lib/feature/widgets" << "lib/feature/widgets/tiles" << "lib/ui" << "lib/ui/widgets/tiles/a.dart";
    }
    void folderMadeJustBeforeItsParentMoved()
    {
        QFETCH(QString, before);
        QFETCH(QString, made);
        QFETCH(QString, movedTo);
        QFETCH(QString, saved);
        Watched w;
        QVERIFY(QDir().mkpath(w.path(before)));
        // Made before start so that the row moving a folder below lib/other has a target parent
        // that is already watched.
        QVERIFY(QDir().mkpath(w.path("lib/other")));
        QVERIFY(w.start());
        QVERIFY(QDir().mkpath(w.path(made)));
        // No event has been handled between making the folder and the move, so the source learns
        // of the new folder only after its parent has a different path.
        QVERIFY(renamePath(w.path("lib/feature"), w.path(movedTo)));
        QVERIFY(writeFile(w.path(saved)));
        QVERIFY2(w.waitFor(w.path(saved)), qPrintable(w.reported().join(' ')));
        // After the save is seen the watched set must match the tree exactly, with no folder left
        // under its old path.
        QCOMPARE(w.source.watchedFolders(), w.listing());
    }

    void randomFolderChurnLeavesEveryFolderWatched_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 7") << 7u;
        QTest::newRow("seed 2024") << 2024u;
    }
    void randomFolderChurnLeavesEveryFolderWatched()
    {
        // Folders made, renamed, moved below others, moved out of the tree and back, and removed, many
        // at a time with no event handled in between; then the watched folders must be the tree's.
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        Watched w;
        QVERIFY(QDir().mkpath(w.path("lib")));
        QVERIFY(QDir().mkpath(w.path("away")));
        QVERIFY(w.start());
        int names = 0;
        // bounded(n) gives 0 to n-1, so pick returns any element of a non-empty list.
        const auto pick = [&](const QStringList &from) { return from.at(random.bounded(int(from.size()))); };
        for (int round = 0; round < 4; ++round) {
            for (int step = 0; step < 25; ++step) {
                const QStringList folders = w.listing();
                const QStringList below = folders.mid(1); // all but "lib" itself
                const QString name = QStringLiteral("d%1").arg(++names);
                // Six actions: 0 and 1 make a folder, 2 and 3 move one within the tree, 4 moves
                // one out to away or back, 5 removes one; with only lib present the sole choice is
                // to make a folder.
                const int action = below.isEmpty() ? 0 : random.bounded(6);
                if (action <= 1) {
                    QVERIFY(QDir().mkpath(QDir(pick(folders)).filePath(name)));
                } else if (action <= 3) {
                    const QString moved = pick(below);
                    QString target = pick(folders);
                    // A folder cannot be moved into itself or below itself: moving lib/d3 into
                    // lib/d3/d7 would fail, so the target becomes lib instead.
                    if (target == moved || target.startsWith(moved + '/'))
                        target = w.path("lib");
                    QVERIFY(renamePath(moved, QDir(target).filePath(name)));
                } else if (action == 4) {
                    const QStringList outside = QDir(w.path("away")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
                    // Half the time, when away holds something, a folder comes back in under a new
                    // name; otherwise a folder of the tree leaves for away.
                    if (!outside.isEmpty() && random.bounded(2))
                        QVERIFY(renamePath(w.path("away/" + pick(outside)), QDir(pick(folders)).filePath(name)));
                    else
                        QVERIFY(renamePath(pick(below), w.path("away/" + name)));
                } else {
                    QVERIFY(QDir(pick(below)).removeRecursively());
                }
                // Now and then the events so far are handled in the middle of the churn.
                if (random.bounded(4) == 0)
                    QCoreApplication::processEvents();
            }
            // After each round of 25 steps the source is let catch up; four rounds give 100 steps
            // per seed.
            QVERIFY(w.settle());
            QCOMPARE(w.source.watchedFolders(), w.listing());
            // Matching lists do not show that events arrive; the probes check that each folder
            // reports under its present path.
            QVERIFY(w.everyFolderReports());
        }
    }

    void folderMovedOutIsDroppedAndPickedUpWhenBack()
    {
        Watched w;
        QVERIFY(QDir().mkpath(w.path("lib/feature")));
        QVERIFY(w.start());

        QVERIFY(renamePath(w.path("lib/feature"), w.path("attic")));
        QVERIFY(writeFile(w.path("attic/a.dart")));
        QVERIFY(w.settle());
        QVERIFY(!w.reportedUnder(w.path("lib/feature")));
        QVERIFY(!w.reportedUnder(w.path("attic")));
        // Only lib is left; the folder moved out lost its watch.
        QCOMPARE(w.source.watchedFolderCount(), 1);

        // Back in under a new name: what it holds is reported, and it is watched again.
        QVERIFY(renamePath(w.path("attic"), w.path("lib/back")));
        // a.dart was written while the folder was outside; it is expected to be reported on the
        // folder's return, under its new path.
        QVERIFY(w.waitFor(w.path("lib/back/a.dart")));
        QVERIFY(writeFile(w.path("lib/back/b.dart")));
        QVERIFY(w.waitFor(w.path("lib/back/b.dart")));
    }

    void linkedFoldersAreNotFollowed()
    {
        Watched w;
        QVERIFY(QDir().mkpath(w.path("lib/sub")));
        QVERIFY(QDir().mkpath(w.path("outside")));
        // A link back up to the project (a cycle) and a link to a folder outside the tree.
        QVERIFY(QFile::link(w.tmp.path(), w.path("lib/sub/loop")));
        QVERIFY(QFile::link(w.path("outside"), w.path("lib/ext")));
        QVERIFY(w.start());
        // Two: lib and lib/sub; neither link is watched.
        QCOMPARE(w.source.watchedFolderCount(), 2);

        // outside is reachable through the lib/ext link, yet writing there must give no report
        // under either path.
        QVERIFY(writeFile(w.path("outside/x.dart")));
        QVERIFY(w.settle());
        QVERIFY(!w.reportedUnder(w.path("lib/ext")));
        QVERIFY(!w.reportedUnder(w.path("outside")));
    }

    void treeThatIsALinkIsFollowed()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir().mkpath(tmp.filePath("shared/lib")));
        QVERIFY(QDir().mkpath(tmp.filePath("app")));
        QVERIFY(QFile::link(tmp.filePath("shared/lib"), tmp.filePath("app/lib")));
        FileEventSource source;
        QSignalSpy spy(&source, &FileEventSource::batch);
        // Here the tree itself is a link; reports are expected under the link's path, app/lib, not
        // under shared/lib where the file is written.
        QVERIFY(source.start(tmp.filePath("app/lib"), tmp.filePath("app/pubspec.yaml")));
        QVERIFY(writeFile(tmp.filePath("shared/lib/a.dart")));
        QVERIFY(QTest::qWaitFor([&] {
            return !spy.isEmpty() && spy.constLast().at(0).toStringList().contains(tmp.filePath("app/lib/a.dart"));
        }));
    }

    void treeReplacedByALinkIsFollowed_data()
    {
        QTest::addColumn<bool>("movedAside");
        QTest::newRow("folder deleted, link made") << false;
        QTest::newRow("folder moved aside, link to it made") << true;
    }
    void treeReplacedByALinkIsFollowed()
    {
        QFETCH(bool, movedAside);
        Watched w;
        QVERIFY(QDir().mkpath(w.path("lib")));
        QVERIFY(QDir().mkpath(w.path("shared")));
        QVERIFY(w.start());
        QVERIFY(writeFile(w.path("lib/a.dart")));
        QVERIFY(w.waitFor(w.path("lib/a.dart")));

        // Either the tree is moved aside and the link points at it, or the tree is deleted and the
        // link points at shared.
        const QString target = movedAside ? w.path("lib.real") : w.path("shared");
        if (movedAside)
            QVERIFY(renamePath(w.path("lib"), target));
        else
            QVERIFY(QDir(w.path("lib")).removeRecursively());
        QVERIFY(QFile::link(target, w.path("lib")));
        QVERIFY(writeFile(w.path("lib/b.dart")));
        QVERIFY(w.waitFor(w.path("lib/b.dart")));
        // The tree is one watched folder under the link's path; the target's path does not appear.
        QCOMPARE(w.source.watchedFolders(), QStringList{w.path("lib")});

        // The link gone, its folder is no longer the tree.
        QVERIFY(QFile::remove(w.path("lib")));
        QVERIFY(writeFile(QDir(target).filePath("c.dart")));
        QVERIFY(w.settle());
        // c.dart is written in the former target after the link is removed; it must not be
        // reported under the tree's path.
        QVERIFY(!w.reported().contains(w.path("lib/c.dart")));
        QCOMPARE(w.source.watchedFolderCount(), 0);
    }

    void treeAppearsLeavesAndComesBack()
    {
        Watched w;
        QVERIFY(w.start());
        QCOMPARE(w.source.watchedFolderCount(), 0);

        QVERIFY(QDir().mkpath(w.path("lib")));
        QVERIFY(writeFile(w.path("lib/a.dart")));
        QVERIFY(w.waitFor(w.path("lib/a.dart")));

        QVERIFY(renamePath(w.path("lib"), w.path("lib.old")));
        QVERIFY(writeFile(w.path("lib.old/b.dart")));
        QVERIFY(w.settle());
        QVERIFY(!w.reportedUnder(w.path("lib")));
        QVERIFY(!w.reportedUnder(w.path("lib.old")));
        QCOMPARE(w.source.watchedFolderCount(), 0);

        QVERIFY(QDir().mkpath(w.path("lib")));
        // With the tree back, settle writes its marker inside it, so once the marker is seen the
        // new tree is watched.
        QVERIFY(w.settle());
        QVERIFY(writeFile(w.path("lib/c.dart")));
        QVERIFY(w.waitFor(w.path("lib/c.dart")));
    }

    void fileSavedByRenameIsSeenEachTime()
    {
        Watched w;
        QVERIFY(QDir().mkpath(w.path("lib")));
        QVERIFY(writeFile(w.path("pubspec.yaml")));
        QVERIFY(w.start());
        for (int save = 0; save < 3; ++save) {
            w.spy.clear();
            // Each save writes a side file and renames it over the watched file; every replacement
            // must be reported under the watched name, and the side file, outside the tree, never.
            QVERIFY(writeFile(w.path("pubspec.yaml.new"), QByteArray::number(save)));
            QVERIFY(renamePath(w.path("pubspec.yaml.new"), w.path("pubspec.yaml")));
            QVERIFY(w.waitFor(w.path("pubspec.yaml")));
        }
        QVERIFY(!w.reported().contains(w.path("pubspec.yaml.new")));
    }

    void lostEventsStillLeaveNewFoldersWatched()
    {
        Watched w;
        QVERIFY(QDir().mkpath(w.path("lib")));
        QVERIFY(w.start());

        // More events than the kernel queue holds (16384 by default) while nothing reads it; the
        // creation of "late" is among those lost.
        const int fdA = ::open(QFile::encodeName(w.path("lib/a.txt")).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const int fdB = ::open(QFile::encodeName(w.path("lib/b.txt")).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fdA >= 0 && fdB >= 0);
        for (int i = 0; i < 12000; ++i) {
            QCOMPARE(::write(fdA, "a", 1), ssize_t(1));
            QCOMPARE(::write(fdB, "b", 1), ssize_t(1));
        }
        ::close(fdA);
        ::close(fdB);
        QVERIFY(QDir().mkpath(w.path("lib/late")));

        // Once the overflow is read the tree is watched afresh, "late" included.
        QVERIFY(QTest::qWaitFor([&] { return w.source.watchedFolderCount() == 2; }));
        QVERIFY(writeFile(w.path("lib/late/x.dart")));
        QVERIFY(w.waitFor(w.path("lib/late/x.dart")));
    }

    void stopEndsDelivery()
    {
        Watched w;
        QVERIFY(QDir().mkpath(w.path("lib")));
        QVERIFY(w.start());
        QVERIFY(w.source.isRunning());
        // A second source on the same tree: once it has reported a file written after the stop, the
        // event loop has also had the stopped source's events ready, had it still listened.
        FileEventSource witness;
        QVERIFY(witness.start(w.path("lib"), w.path("pubspec.yaml")));
        QSignalSpy witnessed(&witness, &FileEventSource::batch);
        QVERIFY(writeFile(w.path("lib/a.dart")));
        w.source.stop();
        // Calling stop a second time is expected to leave the source simply stopped.
        w.source.stop();
        QVERIFY(!w.source.isRunning());
        const QString after = w.path("lib/after-stop.dart");
        QVERIFY(writeFile(after));
        QVERIFY(QTest::qWaitFor([&] { return test::anyBatchNames(witnessed, after); }));
        // a.dart was written before the stop but no event was handled before it, so not even that
        // file may arrive.
        QVERIFY(w.spy.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileEventSource)
#include "tst_fileeventsource.moc"
