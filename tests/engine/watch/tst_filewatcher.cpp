/*
 * Tests FileWatcher in two layers. The first layer feeds path lists straight to handleEvents and
 * moves a VirtualScheduler by hand, so the debounce is measured exactly and no files are touched.
 * The second layer lets real kernel file events reach the FileEventSource child that the watcher
 * makes when started. Project bundles a temporary folder, a scheduler, the watcher and a log of
 * fired action names. Each real-event test writes files, calls flush so every event has arrived,
 * then advances virtual time past the 300 ms window and compares the log.
 */
#include "engine/core/virtualscheduler.h"
#include "engine/watch/filewatcher.h"
#include "platform/fileeventsource.h"
#include "support/filebatches.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace kestrival;
using namespace std::chrono_literals;

namespace {

// Fails when the file can't be opened or only part of the content is written. Truncate makes each
// call rewrite the file, even when it already exists.
bool writeFile(const QString &path, const QByteArray &content = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Counts this process's descriptors whose link text is "anon_inode:inotify", one per inotify
// instance. This lets tests check that start and stop each add or release exactly one instance; it
// reads /proc, so it only works on Linux.
int openInotifyInstances()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // The link text itself: anonymous inodes have no path to resolve.
    for (const QString &name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // Zeroed and read with one byte to spare; the length n returned by readlink is what
        // delimits the text anyway.
        char target[256] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(name));
        // readlink gives -1 for an entry that can no longer be read, and the n > 0 check skips it.
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, n) == "anon_inode:inotify")
            ++count;
    }
    return count;
}

/// A project folder in a temporary place, a watcher on it, and what its actions were called with.
struct Project
{
    // An empty under puts the project at the temporary root; otherwise mkpath creates the nested
    // subfolder, e.g. "work/build/app", so a test can place the project inside a build folder.
    explicit Project(const QString &under = {})
    {
        folder = under.isEmpty() ? tmp.path() : tmp.filePath(under);
        QDir().mkpath(folder);
    }

    QString path(const QString &relative) const { return QDir(folder).filePath(relative); }

    // The actions capture this. Because scheduler is declared before watcher, the scheduler is
    // destroyed after the watcher.
    void makeWatcher()
    {
        watcher = FileWatcher::forProject(
            folder, [this] { log.append(QStringLiteral("dart")); }, [this] { log.append(QStringLiteral("pubspec")); },
            scheduler);
    }

    // Makes the watcher only on the first call and reuses it afterwards, so a second start or a
    // start after stop acts on the same object.
    void start()
    {
        if (!watcher)
            makeWatcher();
        watcher->start();
    }

    int calls(const QString &kind) const { return int(log.count(kind)); }

    /// Waits until every event caused so far has reached the watcher: a marker file written now is
    /// reported after all of them, since one kernel queue keeps their order.
    bool flush()
    {
        // Returns false if the watcher has no FileEventSource child to listen on.
        auto *source = watcher->findChild<FileEventSource *>();
        if (!source)
            return false;
        // The spy is attached before the marker is written, so the marker's batch can't slip by
        // unrecorded.
        QSignalSpy spy(source, &FileEventSource::batch);
        // The counter gives each marker a new name (flush-1.txt, flush-2.txt, ...), so an earlier
        // marker can't satisfy this wait. The marker needs lib to exist, and a .txt file fires no
        // action.
        const QString marker = path(QStringLiteral("lib/flush-%1.txt").arg(++flushes));
        if (!writeFile(marker))
            return false;
        // qWaitFor runs the event loop until the check holds, or returns false after its default
        // timeout.
        return QTest::qWaitFor([&] {
            // Each spy entry holds one batch signal's arguments; the first is the list of reported
            // paths.
            for (const QList<QVariant> &batch : std::as_const(spy)) {
                if (batch.at(0).toStringList().contains(marker))
                    return true;
            }
            return false;
        });
    }

    QTemporaryDir tmp;
    QString folder;
    VirtualScheduler scheduler;
    std::unique_ptr<FileWatcher> watcher;
    QStringList log;
    int flushes = 0;
};

} // namespace

class TestFileWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rules applied to one batch of paths, without the file system.
    void batchRules_data()
    {
        // The paths go straight to a watcher built for /p/app/lib and /p/app/pubspec.yaml;
        // expected lists the action names in the order they fire.
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("expected");

        const QString lib = QStringLiteral("/p/app/lib/");
        const QString pubspec = QStringLiteral("/p/app/pubspec.yaml");
        QTest::newRow("dart file") << QStringList{lib + "main.dart"} << QStringList{"dart"};
        // Any number of matching paths, duplicates included, still gives one dart call per window.
        QTest::newRow("many dart files, one call") << QStringList{lib + "a.dart", lib + "src/b.dart", lib + "a.dart"}
                                                   << QStringList{"dart"};
        // The .dart match is case-sensitive.
        QTest::newRow("capital extension") << QStringList{lib + "A.DART"} << QStringList{};
        QTest::newRow("other extension") << QStringList{lib + "main.dart.swp", lib + "notes.txt"} << QStringList{};
        QTest::newRow(".dart_tool component") << QStringList{lib + ".dart_tool/gen.dart"} << QStringList{};
        QTest::newRow("build component deep") << QStringList{lib + "a/build/b/x.dart"} << QStringList{};
        QTest::newRow("project inside a build folder")
            << QStringList{"/home/dev/build/app/lib/main.dart"} << QStringList{};
        // Only a whole component named build excludes a path; "builder" and "build.dart" don't.
        QTest::newRow("names that only contain build") << QStringList{lib + "builder/build.dart"} << QStringList{"dart"};
        QTest::newRow("doubled slashes") << QStringList{"/p/app//lib///x.dart"} << QStringList{"dart"};
        QTest::newRow("manifest") << QStringList{pubspec} << QStringList{"pubspec"};
        // Only the exact manifest path counts, not a same-named file in lib or a temporary
        // sibling.
        QTest::newRow("manifest elsewhere") << QStringList{lib + "pubspec.yaml", pubspec + ".tmp"} << QStringList{};
        // The path order in the batch doesn't matter here: both timers end at 300 ms, and dart is
        // expected first.
        QTest::newRow("both: dart first") << QStringList{pubspec, lib + "main.dart"}
                                          << QStringList{"dart", "pubspec"};
        QTest::newRow("empty batch") << QStringList{} << QStringList{};
    }

    void batchRules()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, expected);
        VirtualScheduler scheduler;
        QStringList log;
        FileWatcher watcher(
            QUrl::fromLocalFile("/p/app/lib"), QUrl::fromLocalFile("/p/app/pubspec.yaml"), [&] { log << "dart"; },
            [&] { log << "pubspec"; }, scheduler);
        watcher.handleEvents(paths);
        // Nothing may fire at 299 ms; at 300 ms the actions fire. The extra 10 s checks that each
        // fires once and never repeats.
        scheduler.advance(299ms);
        QVERIFY(log.isEmpty());
        scheduler.advance(1ms);
        QCOMPARE(log, expected);
        scheduler.advance(10s);
        QCOMPARE(log, expected);
    }

    // Each kind keeps its own timer, and only that kind's events restart it.
    void debounceRestartsPerKind()
    {
        VirtualScheduler scheduler;
        QList<std::pair<QString, qint64>> calls;
        // Builds an action that logs its kind with the virtual time in milliseconds at which it
        // ran.
        auto record = [&](const char *kind) {
            return [&, kind] { calls.append({QString::fromLatin1(kind), qint64(scheduler.now() / 1ms)}); };
        };
        FileWatcher watcher(QUrl::fromLocalFile("/p/lib"), QUrl::fromLocalFile("/p/pubspec.yaml"), record("dart"),
                            record("pubspec"), scheduler);
        watcher.handleEvents({"/p/lib/a.dart"});
        scheduler.advance(100ms);
        watcher.handleEvents({"/p/pubspec.yaml"});
        scheduler.advance(100ms);
        watcher.handleEvents({"/p/lib/a.dart"}); // third save within 0.2 s
        scheduler.advance(1s);
        // Trace: dart at 0, pubspec at 100, dart again at 200. Pubspec fires at 100+300=400; the
        // restarted dart timer fires at 200+300=500 instead of 300.
        const QList<std::pair<QString, qint64>> expected{{"pubspec", 400}, {"dart", 500}};
        QCOMPARE(calls, expected);
    }

    // The dart action destroys the watcher from inside its own call. With both kinds due at the
    // same moment, the manifest action must then never run.
    void actionMayDropTheWatcher()
    {
        VirtualScheduler scheduler;
        std::unique_ptr<FileWatcher> watcher;
        int calls = 0;
        watcher = std::make_unique<FileWatcher>(
            QUrl::fromLocalFile("/p/lib"), QUrl::fromLocalFile("/p/pubspec.yaml"),
            [&] {
                ++calls;
                watcher.reset();
            },
            [] {}, scheduler);
        watcher->handleEvents({"/p/lib/a.dart", "/p/pubspec.yaml"});
        scheduler.advance(1s); // the manifest action was dropped with the watcher
        QCOMPARE(calls, 1);
        QVERIFY(!watcher);
    }

    // Real file events from here on.
    void savesUnderLib_data()
    {
        // under places the project; folders are made before start; file is written after start;
        // dart and pubspec are the expected call counts.
        QTest::addColumn<QString>("under");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("dart");
        QTest::addColumn<int>("pubspec");

        QTest::newRow("dart in lib") << QString() << QStringList{} << "lib/main.dart" << 1 << 0;
        QTest::newRow("dart deep in lib") << QString() << QStringList{"lib/src/ui"} << "lib/src/ui/w.dart" << 1 << 0;
        QTest::newRow("capital extension") << QString() << QStringList{} << "lib/A.DART" << 0 << 0;
        // Only lib is watched for Dart files, so a test folder beside it is ignored.
        QTest::newRow("dart outside lib") << QString() << QStringList{"test"} << "test/a_test.dart" << 0 << 0;
        QTest::newRow("in .dart_tool") << QString() << QStringList{"lib/.dart_tool"} << "lib/.dart_tool/g.dart" << 0
                                       << 0;
        QTest::newRow("in build") << QString() << QStringList{"lib/gen/build"} << "lib/gen/build/x.dart" << 0 << 0;
        // The whole project sits below a folder named build, so even lib/main.dart must stay
        // quiet.
        QTest::newRow("project inside build") << "work/build/app" << QStringList{} << "lib/main.dart" << 0 << 0;
        QTest::newRow("manifest") << QString() << QStringList{} << "pubspec.yaml" << 0 << 1;
        QTest::newRow("manifest-named file in lib") << QString() << QStringList{} << "lib/pubspec.yaml" << 0 << 0;
    }

    void savesUnderLib()
    {
        QFETCH(QString, under);
        QFETCH(QStringList, folders);
        QFETCH(QString, file);
        QFETCH(int, dart);
        QFETCH(int, pubspec);

        Project project(under);
        QVERIFY(QDir().mkpath(project.path("lib")));
        for (const QString &folder : folders)
            QVERIFY(QDir().mkpath(project.path(folder)));
        // The manifest exists before start, so the manifest row reports a save of an existing
        // file.
        QVERIFY(writeFile(project.path("pubspec.yaml")));
        project.start();
        QVERIFY(project.watcher->isWatching());

        QVERIFY(writeFile(project.path(file)));
        QVERIFY(project.flush());
        // Virtual time hasn't moved since the write, so at 299 ms nothing may have fired yet.
        project.scheduler.advance(299ms);
        QVERIFY(project.log.isEmpty());
        project.scheduler.advance(1s);
        QCOMPARE(project.calls("dart"), dart);
        QCOMPARE(project.calls("pubspec"), pubspec);
    }

    // Each save lands at virtual 0, 100 and 200 ms and restarts the window. The loop leaves time
    // at 300, and 200 ms more reaches 500, the single end of the window.
    void threeSavesWithinDebounceCallOnce()
    {
        Project project;
        QVERIFY(QDir().mkpath(project.path("lib")));
        project.start();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(writeFile(project.path("lib/main.dart"), QByteArray::number(i)));
            QVERIFY(project.flush());
            project.scheduler.advance(100ms);
        }
        QVERIFY(project.log.isEmpty());
        project.scheduler.advance(200ms);
        QCOMPARE(project.log, QStringList{"dart"});
    }

    void stopDropsPendingAndUndelivered_data()
    {
        QTest::addColumn<bool>("delivered");
        QTest::newRow("after the batch arrived") << true;
        QTest::newRow("before the batch arrived") << false;
    }

    void stopDropsPendingAndUndelivered()
    {
        QFETCH(bool, delivered);
        Project project;
        QVERIFY(QDir().mkpath(project.path("lib")));
        project.start();
        // A second source on the same folder: once it has reported a file written after the stop,
        // the event loop has also had the stopped watcher's events ready, had it still listened.
        FileEventSource witness;
        QVERIFY(witness.start(project.path("lib"), project.path("pubspec.yaml")));
        QSignalSpy witnessed(&witness, &FileEventSource::batch);
        QVERIFY(writeFile(project.path("lib/main.dart")));
        if (delivered) {
            QVERIFY(project.flush());
            project.scheduler.advance(100ms);
            // After 100 ms the dart timer is the one pending task that stop must drop.
            QCOMPARE(project.scheduler.pendingCount(), size_t(1));
        }
        project.watcher->stop();
        project.watcher->stop(); // twice is fine
        QVERIFY(!project.watcher->isWatching());
        const QString after = project.path("lib/after-stop.dart");
        QVERIFY(writeFile(after));
        QVERIFY(QTest::qWaitFor([&] { return test::anyBatchNames(witnessed, after); }));
        // A full second is past any window, so an empty log shows that neither the pending timer
        // nor events written after stop fired an action.
        project.scheduler.advance(1s);
        QVERIFY(project.log.isEmpty());
    }

    void startTwiceKeepsOneWatch()
    {
        Project project;
        QVERIFY(QDir().mkpath(project.path("lib")));
        // Measured before start, so the counts below compare only this watcher's instances.
        const int before = openInotifyInstances();
        project.start();
        project.start();
        QCOMPARE(openInotifyInstances(), before + 1);
        // Besides one kernel instance, start leaves a single FileEventSource child.
        QCOMPARE(project.watcher->findChildren<FileEventSource *>().size(), 1);

        project.watcher->stop();
        // stop alone releases the kernel instance without destroying the watcher.
        QCOMPARE(openInotifyInstances(), before);

        // A stopped watcher starts again with the same folder and actions.
        project.start();
        QVERIFY(writeFile(project.path("lib/main.dart")));
        QVERIFY(project.flush());
        project.scheduler.advance(300ms);
        QCOMPARE(project.log, QStringList{"dart"});
        project.watcher.reset();
        // Destroying a watcher that was restarted leaves no instance behind.
        QCOMPARE(openInotifyInstances(), before);
    }

    // Folders made after start, several levels deep at once, must be picked up: the first save in
    // them is reported, and so is a later one.
    void newSubfolderIsWatched()
    {
        Project project;
        QVERIFY(QDir().mkpath(project.path("lib")));
        project.start();
        // Written at once, before the watcher can have seen the folders.
        QVERIFY(QDir().mkpath(project.path("lib/feature/deep/er")));
        QVERIFY(writeFile(project.path("lib/feature/deep/er/a.dart")));
        QVERIFY(project.flush());
        project.scheduler.advance(300ms);
        QCOMPARE(project.log, QStringList{"dart"});

        // And watched from then on.
        QVERIFY(writeFile(project.path("lib/feature/deep/er/a.dart"), "again"));
        QVERIFY(project.flush());
        project.scheduler.advance(300ms);
        QCOMPARE(project.log, (QStringList{"dart", "dart"}));
    }

    // Two thousand new folders arrive just before the save; the save must still be reported.
    void saveRightAfterManyNewFolders()
    {
        Project project;
        QVERIFY(QDir().mkpath(project.path("lib")));
        QVERIFY(writeFile(project.path("lib/main.dart")));
        project.start();
        // A branch switch or a code generator: thousands of folders at once, and a save behind them.
        for (int i = 0; i < 2000; ++i)
            QVERIFY(QDir().mkdir(project.path(QStringLiteral("lib/d%1").arg(i))));
        QVERIFY(writeFile(project.path("lib/main.dart"), "saved"));
        QVERIFY(project.flush());
        project.scheduler.advance(300ms);
        QCOMPARE(project.log, QStringList{"dart"});
        // 2001 is lib itself plus the 2000 new folders.
        QCOMPARE(project.watcher->findChild<FileEventSource *>()->watchedFolderCount(), 2001);
    }

    // Each save replaces the manifest by rename, so every round brings a new inode at the same
    // path. The count must reach 1, then 2, and the temporary name never fires.
    void manifestReplacedByRename()
    {
        Project project;
        QVERIFY(QDir().mkpath(project.path("lib")));
        QVERIFY(writeFile(project.path("pubspec.yaml")));
        project.start();
        for (int save = 1; save <= 2; ++save) {
            // The way many editors save: a new file renamed over the old one (a new inode each time).
            QVERIFY(writeFile(project.path("pubspec.yaml.tmp"), QByteArray::number(save)));
            // rename returns 0 on success.
            QVERIFY(::rename(QFile::encodeName(project.path("pubspec.yaml.tmp")).constData(),
                             QFile::encodeName(project.path("pubspec.yaml")).constData())
                    == 0);
            QVERIFY(project.flush());
            project.scheduler.advance(300ms);
            QCOMPARE(project.calls("pubspec"), save);
        }
        QCOMPARE(project.calls("dart"), 0);
    }

    // Started before lib exists, the watcher still reports as watching. A lib/src tree made later
    // must then be watched for both a first and a later save.
    void libCreatedAfterStart()
    {
        Project project;
        project.start();
        QVERIFY(project.watcher->isWatching());
        QVERIFY(QDir().mkpath(project.path("lib/src")));
        QVERIFY(writeFile(project.path("lib/src/main.dart")));
        QVERIFY(project.flush());
        project.scheduler.advance(300ms);
        QCOMPARE(project.log, QStringList{"dart"});

        QVERIFY(writeFile(project.path("lib/src/main.dart"), "again"));
        QVERIFY(project.flush());
        project.scheduler.advance(300ms);
        QCOMPARE(project.log, (QStringList{"dart", "dart"}));
    }

    // A project path that doesn't exist must survive start and stop and never call either action.
    void missingProjectFolderStaysQuiet()
    {
        VirtualScheduler scheduler;
        int calls = 0;
        auto watcher = FileWatcher::forProject(QStringLiteral("/nonexistent/kestrival/app"), [&] { ++calls; },
                                               [&] { ++calls; }, scheduler);
        watcher->start();
        watcher->stop();
        scheduler.advance(1s);
        QCOMPARE(calls, 0);
    }
};

// A GUI-free application object still gives the event loop that delivers file events.
QTEST_GUILESS_MAIN(TestFileWatcher)
#include "tst_filewatcher.moc"
