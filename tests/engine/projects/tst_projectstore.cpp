/*
 * Tests ProjectStore, which loads the JSON project list from a data folder into AppState, keeps
 * the list latest first with the newest selected, and writes it back after add, select and
 * updateSelected. Each test gets a fresh temporary data folder from init and may seed the list
 * file, either through ProjectStore::encode or as hand-written bytes. It then builds the store
 * through makeStore, with the FakeBookmarks member and a clock that returns m_now. Checks cover
 * AppState's projects, selection, logs and signals, and the bytes and file kinds left on disk.
 * FifoWatchdog keeps a list file that would block a read from hanging a test. One test forks a
 * child that may drop to another user, so that an unreadable file stays unreadable even under
 * root.
 */
#include "engine/projects/projectstore.h"
#include "platform/outsidefile.h"
#include "engine/state/appstate.h"
#include "platform/bookmark.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace kestrival;

namespace {

/// Bookmarks as plain "bm:<path>" bytes; what each one resolves to is set by the test.
class FakeBookmarks : public BookmarkService
{
public:
    // Counts every call, refused ones too, so tests can prove no bookmark was made. Paths in
    // `refuse` get nullopt. Any other path gets "bm:" plus its UTF-8 bytes, so "/a" becomes
    // "bm:/a".
    std::optional<QByteArray> create(const QString &path) override
    {
        ++created;
        if (refuse.contains(path))
            return std::nullopt;
        return QByteArray("bm:") + path.toUtf8();
    }
    // An entry in `resolutions` wins, even one that holds nullopt, which makes a bookmark
    // unresolvable. With no entry, a "bm:" bookmark resolves to its own path, not stale: "bm:/p"
    // gives "/p", false. Bytes without that prefix resolve to nothing.
    std::optional<BookmarkResolution> resolve(const QByteArray &bookmark) override
    {
        const auto it = resolutions.find(bookmark);
        if (it == resolutions.end()) {
            if (!bookmark.startsWith("bm:"))
                return std::nullopt;
            // mid(3) drops the three prefix bytes "bm:".
            return BookmarkResolution{QString::fromUtf8(bookmark.mid(3)), false};
        }
        return it->second;
    }
    // Access is always granted. Every start and stop is logged in call order, so a test can check
    // that they come in pairs and which paths were touched.
    bool startAccessing(const QString &path) override
    {
        accessLog << QStringLiteral("start ") + path;
        return true;
    }
    void stopAccessing(const QString &path) override { accessLog << QStringLiteral("stop ") + path; }

    // Number of create calls since init, including refused ones.
    int created = 0;
    // Paths for which create fails, as if no bookmark could be made.
    QStringList refuse;
    // Per-bookmark overrides of resolve. A present key holding nullopt means the bookmark does not
    // resolve.
    std::map<QByteArray, std::optional<BookmarkResolution>> resolutions;
    // Lines of the form "start <path>" or "stop <path>", in call order.
    QStringList accessLog;
};

// Builds a project whose bookmark is what FakeBookmarks::create would make for `path`, so the fake
// resolves it back to the same path unless a test overrides it. Flavor and target stay unset.
ProjectInfo project(const QString &uuid, const QString &path, double lastUsed)
{
    ProjectInfo p;
    p.id = QUuid::fromString(uuid);
    p.pathBookmark = QByteArray("bm:") + path.toUtf8();
    p.path = path;
    p.lastUsed = lastUsed;
    return p;
}

// Fixed ids in bare canonical form, so tests can select projects and compare selections by value.
const QString idA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString idB = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString idC = QStringLiteral("33333333-3333-4333-8333-333333333333");
const QString idD = QStringLiteral("44444444-4444-4444-8444-444444444444");
const QString idE = QStringLiteral("55555555-5555-4555-8555-555555555555");

// Gives an empty array when the file cannot be opened, so a missing file reads like an empty one.
// Tests that must tell these apart use QFile::exists or nodeKind.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates an existing file. The result is true only when the open succeeds and every
// byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Paths in the order AppState holds them, which the tests expect to be latest first.
QStringList paths(const AppState &state)
{
    QStringList out;
    for (const ProjectInfo &p : state.projects())
        out << p.path;
    return out;
}

// Gives an empty string when there are no logs, so startsWith and endsWith checks fail instead of
// touching an empty list.
QString lastLog(const AppState &state) { return state.logs().isEmpty() ? QString() : state.logs().last(); }

/// What is at `path`, without following a link: "fifo", "folder", "link", "file" or "none".
QString nodeKind(const QString &path)
{
    // lstat, not stat, so a symlink is reported as "link" and not as the kind of its target.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("none");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    // Anything else, such as a socket or a device, is "other". No test expects that kind.
    return S_ISREG(info.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
}

/// Puts something other than a regular file at `path`.
bool makeNode(const QString &kind, const QString &path)
{
    // POSIX calls take the file-system encoding of the path.
    const QByteArray native = QFile::encodeName(path);
    if (kind == "fifo")
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == "folder")
        return QDir().mkpath(path) && writeFile(path + "/inside", "kept");
    if (kind == "link") // to a FIFO beside it: a link to a real device would be written through by a fault
        return makeNode("fifo", path + ".target") && QFile::link(path + ".target", path);
    // resize only extends the file, so it takes almost no disk space. 1024 * 1024 + 1 is one byte
    // past the 1048576 bound named in the expected log.
    if (kind == "huge") { // sparse: just past the largest list that is read
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(1024 * 1024 + 1);
    }
    // An unknown kind fails, so a misspelt row fails its QVERIFY.
    return false;
}

/// The name of the set-aside after `earlier` ones: "projects.json.bak", then ".bak.1", ".bak.2", …
QString keptName(const QString &file, int earlier)
{
    return file + ".bak" + (earlier ? "." + QString::number(earlier) : QString());
}

/// Leaves `count` earlier set-asides of `file`, each with its own bytes, for a later one to keep.
bool makeEarlierRescues(const QString &file, int count)
{
    // Each set-aside gets its own numbered text, so earlierRescuesKept can spot any one that was
    // written over or renamed.
    for (int i = 0; i < count; ++i) {
        if (!writeFile(keptName(file, i), "earlier rescue " + QByteArray::number(i)))
            return false;
    }
    return true;
}

// True only when every earlier set-aside still holds exactly the bytes makeEarlierRescues wrote.
bool earlierRescuesKept(const QString &file, int count)
{
    for (int i = 0; i < count; ++i) {
        if (readFile(keptName(file, i)) != "earlier rescue " + QByteArray::number(i))
            return false;
    }
    return true;
}

/// Ends a blocking open of the FIFO at `path` should the code under test make one, so that a fault
/// shows as a failed check rather than a test that never ends.
class FifoWatchdog
{
public:
    // The thread starts at once and waits up to five seconds for finish. After that it opens the
    // FIFO's write end without blocking. A reader stuck in open can then go on, and closing at
    // once gives that reader end-of-file. With no reader the open fails and nothing happens. For
    // kinds other than a FIFO, the watchdog only fires when the watched code takes longer than
    // five seconds.
    explicit FifoWatchdog(QString path)
        : m_thread([this, path = std::move(path)] {
            std::unique_lock lock(m_mutex);
            // The predicate covers spurious wakeups and a finish that came before the wait began.
            // A true result means the watched code ended in time.
            if (m_done.wait_for(lock, std::chrono::seconds(5), [this] { return m_finished; }))
                return;
            // Set under the lock. finish reads it only after join.
            m_fired = true;
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        })
    {
    }
    /// True when the watched code was blocked and had to be let go.
    bool finish()
    {
        {
            // The flag is set under the lock, so the waiting thread cannot check the predicate,
            // miss the flag and then sleep the full five seconds.
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
        // Read after join, so the watchdog thread's write is complete and visible.
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    // Declared last so the mutex, condition variable and flags are constructed before the thread,
    // which uses them at once. Members are built in declaration order.
    std::thread m_thread;
};

} // namespace

// Every member is reset in init before each test, so no test sees state left by another.
class TestProjectStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_dataDir;
    QString m_file;
    FakeBookmarks m_bookmarks;
    // Fixed clock value returned through makeStore, so lastUsed compares exactly. Tests change it
    // to force equal dates or a newer one.
    double m_now = 800000000.5;

    // The lambda reads m_now at each call, so a change after construction is seen by later add and
    // select calls.
    std::unique_ptr<ProjectStore> makeStore(AppState &state)
    {
        return std::make_unique<ProjectStore>(state, m_dataDir, m_bookmarks, [this] { return m_now; });
    }

    // The folder is made here because no store exists yet to make it. Seeding with encode writes
    // the same format the store itself writes.
    void seed(const QList<ProjectInfo> &projects)
    {
        QDir().mkpath(m_dataDir);
        QVERIFY(writeFile(m_file, ProjectStore::encode(projects)));
    }

private Q_SLOTS:
    void init()
    {
        // A new temporary directory for each test. Replacing the previous one lets QTemporaryDir
        // remove it.
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // A nested path that does not exist yet, so tests see that the store makes the folder with
        // its parents.
        m_dataDir = m_tmp->filePath(QStringLiteral("share/Kestrival"));
        m_file = m_dataDir + QStringLiteral("/projects.json");
        // Clears the created count, refusals, resolutions and access log left by the previous
        // test.
        m_bookmarks = FakeBookmarks();
        m_now = 800000000.5;
    }

    // Constructing the store makes the folder but no file. Select with an unknown id and
    // updateSelected with nothing selected write nothing. The first add writes the file, selects
    // the new project and stamps it with the clock.
    void firstLaunchMakesTheFolderButNoFileUntilTheFirstAdd()
    {
        AppState state;
        auto store = makeStore(state);
        QVERIFY(QFileInfo(m_dataDir).isDir());
        QVERIFY(!QFile::exists(m_file));
        QVERIFY(state.projects().isEmpty());
        QVERIFY(!state.selectedProjectID());

        store->updateSelected(QStringLiteral("dev"), std::nullopt); // nothing to update
        store->select(QUuid::fromString(idA));
        QVERIFY(!QFile::exists(m_file));

        QVERIFY(store->add(QStringLiteral("/home/dev/app")));
        QCOMPARE(state.projects().size(), 1);
        const ProjectInfo added = state.projects().first();
        QCOMPARE(state.selectedProjectID(), added.id);
        QCOMPARE(added.path, QStringLiteral("/home/dev/app"));
        QCOMPARE(added.pathBookmark, QByteArray("bm:/home/dev/app"));
        QCOMPARE(added.lastUsed, m_now);
        QVERIFY(!added.flavor && !added.target);
        // decode yields an optional list, which compares equal to the plain list when decoding
        // worked.
        QCOMPARE(ProjectStore::decode(readFile(m_file)), QList<ProjectInfo>{added});
    }

    // encode output is pinned byte for byte. Keys are sorted, the id is upper-case without braces,
    // and lastUsed keeps all its digits. Quotes in the path are escaped, and the bookmark is
    // padded standard base64. An empty flavor is written as "", while an unset target is left out.
    void writesTheCompactFileFormat()
    {
        ProjectInfo p = project(idA.toLower(), QStringLiteral("/home/dev/my \"app\""), 787654321.123456);
        // Binary bytes, including a zero, whose base64 uses the "+" and "/" characters.
        p.pathBookmark = QByteArray("\x00\x01\xfe\xff", 4);
        p.flavor = QString();
        const QByteArray expected = "[{\"flavor\":\"\",\"id\":\"" + idA.toUpper().toLatin1()
            + "\",\"lastUsed\":787654321.123456,\"path\":\"/home/dev/my \\\"app\\\"\",\"pathBookmark\":\"AAH+/w==\"}]";
        QCOMPARE(ProjectStore::encode({p}), expected);
    }

    void roundTripIsExact()
    {
        // Dates with full double precision must compare equal after a save and a load.
        ProjectInfo a = project(idA, QString::fromUtf8("/home/dév/äpp"), 787654321.1234567);
        a.flavor = QStringLiteral("prod");
        a.target = QStringLiteral("lib/main_prod.dart");
        // b has an empty bookmark and a sum that is not exactly 0.3, so a shortened number would
        // not come back equal. c has a tiny negative date, and a has a non-ASCII path and both
        // optional fields.
        ProjectInfo b = project(idB, QStringLiteral("/tmp/b"), 0.1 + 0.2);
        b.pathBookmark.clear();
        ProjectInfo c = project(idC, QStringLiteral("/tmp/c"), -3.5e-7);
        const QList<ProjectInfo> list{a, b, c};
        QCOMPARE(ProjectStore::decode(ProjectStore::encode(list)), list);
    }

    // The file lists projects oldest first; the store holds them latest first and selects the
    // newest. 3e2 is 300, newer than 200.25 and 100.
    void loadsOldestFirstFileLatestFirst()
    {
        // Keys in another order, white space, escapes, lower-case ids, null and unknown keys.
        const QByteArray json = "[\n"
                                "  {\"lastUsed\": 100, \"path\": \"\\/old\", \"id\": \"" + idA.toLower().toLatin1()
            + "\", \"pathBookmark\": \"YQ==\", \"flavor\": null, \"extra\": [1]},\n"
              "  {\"id\": \"" + idB.toLatin1() + "\", \"pathBookmark\": \"\", \"path\": \"/mid\", \"lastUsed\": 200.25, \"target\": \"lib/x.dart\"},\n"
              "  {\"id\": \"" + idC.toLatin1() + "\", \"pathBookmark\": \"YWI=\", \"path\": \"/new\", \"lastUsed\": 3e2, \"target\": null}\n"
              "]";
        QDir().mkpath(m_dataDir);
        QVERIFY(writeFile(m_file, json));

        AppState state;
        auto store = makeStore(state);
        QCOMPARE(paths(state), (QStringList{"/new", "/mid", "/old"}));
        QCOMPARE(state.selectedProjectID(), QUuid::fromString(idC));
        QCOMPARE(state.projects().at(0).pathBookmark, QByteArray("ab"));
        QCOMPARE(state.projects().at(1).target, std::optional<QString>(QStringLiteral("lib/x.dart")));
        QCOMPARE(state.projects().at(1).lastUsed, 200.25);
        // A JSON null flavor reads as absent.
        QVERIFY(!state.projects().at(2).flavor);
        // Decoding then re-encoding would change these bytes, so equality shows the load did not
        // write.
        QCOMPARE(readFile(m_file), json); // reading never rewrites the file
    }

    // Each row breaks one rule, and the whole file is rejected. In the first row, the one good
    // element is lost with the bad one.
    void undecodableFileGivesEmptyListAndIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("earlier"); // set-asides already there
        const QByteArray good = "\"id\":\"" + idA.toLatin1() + "\",\"pathBookmark\":\"YQ==\",\"path\":\"/p\"";
        QTest::newRow("object without lastUsed") << "[{" + good + ",\"lastUsed\":1},{" + good + "}]" << 0;
        QTest::newRow("lastUsed as string") << "[{" + good + ",\"lastUsed\":\"1\"}]" << 0;
        // Only the bare id form is accepted. Braces, as QUuid can also print them, make the file
        // undecodable.
        QTest::newRow("braced id") << "[{\"id\":\"{" + idA.toLatin1() + "}\",\"pathBookmark\":\"\",\"path\":\"/p\",\"lastUsed\":1}]" << 0;
        QTest::newRow("short id") << QByteArray("[{\"id\":\"1234\",\"pathBookmark\":\"\",\"path\":\"/p\",\"lastUsed\":1}]") << 0;
        // Bookmark base64 is decoded strictly: missing padding, the URL-safe alphabet and white
        // space each reject the file.
        QTest::newRow("unpadded base64") << "[{\"id\":\"" + idA.toLatin1() + "\",\"pathBookmark\":\"YQ\",\"path\":\"/p\",\"lastUsed\":1}]" << 0;
        QTest::newRow("url-safe base64") << "[{\"id\":\"" + idA.toLatin1() + "\",\"pathBookmark\":\"_-8=\",\"path\":\"/p\",\"lastUsed\":1}]" << 0;
        QTest::newRow("base64 with space") << "[{\"id\":\"" + idA.toLatin1() + "\",\"pathBookmark\":\"YW Jj\",\"path\":\"/p\",\"lastUsed\":1}]" << 0;
        QTest::newRow("path missing") << "[{\"id\":\"" + idA.toLatin1() + "\",\"pathBookmark\":\"\",\"lastUsed\":1}]" << 0;
        QTest::newRow("flavor a number") << "[{" + good + ",\"lastUsed\":1,\"flavor\":3}]" << 0;
        QTest::newRow("element not an object") << "[{" + good + ",\"lastUsed\":1},2]" << 0;
        QTest::newRow("object, not array") << "{" + good + ",\"lastUsed\":1}" << 0;
        QTest::newRow("truncated") << "[{" + good + ",\"lastUsed\":1" << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
        // An earlier rescue is never replaced: the copy takes the next free name.
        QTest::newRow("truncated, one earlier copy") << "[{" + good + ",\"lastUsed\":1" << 1;
        QTest::newRow("empty file, two earlier copies") << QByteArray() << 2;
    }

    // At load the damaged file stays in place and no copy exists. The first save copies the old
    // bytes to the first free set-aside name, then writes the new list and logs once.
    void undecodableFileGivesEmptyListAndIsKeptAside()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, earlier);
        QDir().mkpath(m_dataDir);
        QVERIFY(writeFile(m_file, json));
        QVERIFY(makeEarlierRescues(m_file, earlier));
        const QString copy = keptName(m_file, earlier);

        AppState state;
        auto store = makeStore(state);
        QVERIFY(state.projects().isEmpty());
        QVERIFY(!state.selectedProjectID());
        QCOMPARE(readFile(m_file), json);
        QVERIFY(!QFile::exists(copy));

        QVERIFY(store->add(QStringLiteral("/home/dev/app")));
        QCOMPARE(readFile(copy), json);
        QVERIFY(earlierRescuesKept(m_file, earlier));
        QCOMPARE(ProjectStore::decode(readFile(m_file)), state.projects());
        QCOMPARE(state.logs(), QStringList{"The project list " + m_file + " could not be read; it was kept as " + copy});

        // Only the first save keeps the old bytes; later ones leave the copy alone.
        QVERIFY(store->add(QStringLiteral("/home/dev/other")));
        QCOMPARE(readFile(copy), json);
        QVERIFY(!QFile::exists(keptName(m_file, earlier + 1)));
        QCOMPARE(state.logs().size(), 1);
        // Expected files: the earlier set-asides, the one new copy and the list itself. A leftover
        // temporary file would raise the count.
        QCOMPARE(QDir(m_dataDir).entryList(QDir::Files | QDir::Hidden).size(), earlier + 2); // no copy half made
    }

    // White space around an empty array is a valid empty list, so the first save keeps no copy.
    void emptyArrayIsAnEmptyListNotADamagedOne()
    {
        QDir().mkpath(m_dataDir);
        QVERIFY(writeFile(m_file, " [ ] "));
        AppState state;
        auto store = makeStore(state);
        QVERIFY(store->add(QStringLiteral("/a")));
        QVERIFY(!QFile::exists(m_file + ".bak"));
    }

    // Five projects /p0 to /p4, dated 500 down to 496. Re-adding /p3 while full is allowed because
    // it is already listed. It moves to the front with its id, flavor, target and bookmark kept
    // and a new date, and no bookmark is created.
    void reAddingAnExistingFolderWhenFull()
    {
        QList<ProjectInfo> five;
        const QStringList ids{idA, idB, idC, idD, idE};
        for (int i = 0; i < 5; ++i)
            five << project(ids[i], QStringLiteral("/p%1").arg(i), 500 - i);
        five[3].flavor = QStringLiteral("staging");
        five[3].target = QStringLiteral("lib/main_staging.dart");
        seed(five);

        AppState state;
        auto store = makeStore(state);
        QVERIFY(store->add(QStringLiteral("/p3")));
        // The other four keep their order.
        QCOMPARE(paths(state), (QStringList{"/p3", "/p0", "/p1", "/p2", "/p4"}));
        QCOMPARE(state.selectedProjectID(), QUuid::fromString(idD));
        const ProjectInfo readded = state.projects().first();
        QCOMPARE(readded.flavor, five[3].flavor);
        QCOMPARE(readded.target, five[3].target);
        QCOMPARE(readded.pathBookmark, five[3].pathBookmark);
        QCOMPARE(readded.lastUsed, m_now);
        QCOMPARE(m_bookmarks.created, 0);
        QCOMPARE(ProjectStore::decode(readFile(m_file)), state.projects());
    }

    // A sixth path is refused before any bookmark is made. There is no signal, the file is
    // unchanged, and one log line explains why.
    void sixthFolderIsRefusedAndNothingChanges()
    {
        QList<ProjectInfo> five;
        const QStringList ids{idA, idB, idC, idD, idE};
        for (int i = 0; i < 5; ++i)
            five << project(ids[i], QStringLiteral("/p%1").arg(i), 500 - i);
        seed(five);
        const QByteArray before = readFile(m_file);

        AppState state;
        auto store = makeStore(state);
        QSignalSpy projectsSpy(&state, &AppState::projectsChanged);
        QSignalSpy selectionSpy(&state, &AppState::selectedProjectIDChanged);
        QVERIFY(!store->add(QStringLiteral("/p5")));
        QCOMPARE(state.logs(), QStringList{"/p5 was not added: the project list holds at most five projects"});
        QCOMPARE(state.projects(), five);
        QCOMPARE(projectsSpy.count(), 0);
        QCOMPARE(selectionSpy.count(), 0);
        QCOMPARE(readFile(m_file), before);
        QCOMPARE(m_bookmarks.created, 0);
    }

    // When no bookmark can be made, the add fails and neither the list nor the file changes.
    void folderWithoutBookmarkIsRefused()
    {
        seed({project(idA, QStringLiteral("/a"), 10)});
        const QByteArray before = readFile(m_file);
        m_bookmarks.refuse << QStringLiteral("/gone");
        AppState state;
        auto store = makeStore(state);
        QVERIFY(!store->add(QStringLiteral("/gone")));
        QCOMPARE(paths(state), QStringList{"/a"});
        QCOMPARE(readFile(m_file), before);
    }

    // The file is deleted after the load, so any later write would bring it back.
    void selectMakesLatestAndUnknownIdWritesNothing()
    {
        seed({project(idA, QStringLiteral("/a"), 30), project(idB, QStringLiteral("/b"), 20), project(idC, QStringLiteral("/c"), 10)});
        AppState state;
        auto store = makeStore(state);
        QVERIFY(QFile::remove(m_file));

        QSignalSpy projectsSpy(&state, &AppState::projectsChanged);
        QSignalSpy selectionSpy(&state, &AppState::selectedProjectIDChanged);
        // An id not in the list writes nothing and emits no signal.
        store->select(QUuid::fromString(idD));
        QVERIFY(!QFile::exists(m_file));
        QCOMPARE(projectsSpy.count() + selectionSpy.count(), 0);

        // A known id moves to the front with the clock's date, becomes selected and is saved.
        store->select(QUuid::fromString(idC));
        QCOMPARE(paths(state), (QStringList{"/c", "/a", "/b"}));
        QCOMPARE(state.selectedProjectID(), QUuid::fromString(idC));
        QCOMPARE(state.projects().first().lastUsed, m_now);
        QCOMPARE(selectionSpy.count(), 1);
        // Only at least one projectsChanged is required.
        QVERIFY(projectsSpy.count() >= 1);
        QCOMPARE(ProjectStore::decode(readFile(m_file)), state.projects());
    }

    void equalDatesKeepTheirOrder()
    {
        // B and A share a date and C is older; the file order B, A must survive the load and every later sort.
        m_now = 50;
        seed({project(idB, QStringLiteral("/b"), 50), project(idC, QStringLiteral("/c"), 10), project(idA, QStringLiteral("/a"), 50)});
        AppState state;
        auto store = makeStore(state);
        // Loading sorts by date, newest first, and keeps file order among equal dates, so B stays
        // before A.
        QCOMPARE(paths(state), (QStringList{"/b", "/a", "/c"}));

        QVERIFY(store->add(QStringLiteral("/d"))); // also dated 50: after the two it ties with
        QCOMPARE(paths(state), (QStringList{"/b", "/a", "/d", "/c"}));
        // C is stamped 50 and ties with /b, /a and /d. It keeps its place after them.
        store->select(QUuid::fromString(idC)); // 50 as well, and it stood after /d
        QCOMPARE(paths(state), (QStringList{"/b", "/a", "/d", "/c"}));
        m_now = 51;
        store->select(QUuid::fromString(idA));
        // At 51, A is newest and moves to the front; the rest keep their order.
        QCOMPARE(paths(state), (QStringList{"/a", "/b", "/d", "/c"}));
    }

    // Empty text and an absent value are different cases and are saved differently.
    void updateSelectedSetsFlavorAndTarget_data()
    {
        QTest::addColumn<std::optional<QString>>("flavor");
        QTest::addColumn<std::optional<QString>>("target");
        QTest::newRow("flavor, no target") << std::optional<QString>("prod") << std::optional<QString>();
        QTest::newRow("both empty texts") << std::optional<QString>("") << std::optional<QString>("");
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>();
    }

    // updateSelected replaces both fields of the selected project with exactly the given values,
    // clearing them when absent. It keeps that project's date, the order and the other projects.
    void updateSelectedSetsFlavorAndTarget()
    {
        QFETCH(std::optional<QString>, flavor);
        QFETCH(std::optional<QString>, target);
        ProjectInfo b = project(idB, QStringLiteral("/b"), 10);
        b.flavor = QStringLiteral("old");
        b.target = QStringLiteral("lib/old.dart");
        seed({project(idA, QStringLiteral("/a"), 20), b});
        AppState state;
        auto store = makeStore(state);
        store->select(QUuid::fromString(idB));
        const QList<ProjectInfo> before = state.projects();

        store->updateSelected(flavor, target);
        QCOMPARE(paths(state), (QStringList{"/b", "/a"}));
        ProjectInfo expected = before.first();
        expected.flavor = flavor;
        expected.target = target;
        QCOMPARE(state.projects().first(), expected);
        QCOMPARE(state.projects().at(1), before.at(1));

        const QByteArray file = readFile(m_file);
        QCOMPARE(ProjectStore::decode(file), state.projects());
        // Absent values are left out of the file, while empty texts are written.
        QCOMPARE(file.contains("\"target\""), bool(target));
        QCOMPARE(file.contains("\"flavor\""), bool(flavor));
    }

    // resolution is what B's stored bookmark resolves to at load. rewritten says whether the file
    // bytes change. accessed says whether the resolved path was started and stopped.
    void refreshPathsFollowsMovedFolders_data()
    {
        QTest::addColumn<std::optional<BookmarkResolution>>("resolution");
        QTest::addColumn<QString>("expectedPath");
        QTest::addColumn<bool>("rewritten");
        QTest::addColumn<bool>("accessed");
        QTest::newRow("moved") << std::optional(BookmarkResolution{"/new/place", false}) << QStringLiteral("/new/place") << true << true;
        QTest::newRow("stale") << std::optional(BookmarkResolution{"/new/place", true}) << QStringLiteral("/old/place") << false << false;
        QTest::newRow("unresolvable") << std::optional<BookmarkResolution>() << QStringLiteral("/old/place") << false << false;
        QTest::newRow("unchanged") << std::optional(BookmarkResolution{"/old/place", false}) << QStringLiteral("/old/place") << false << true;
    }

    // At load the store resolves each bookmark. A's default bookmark always resolves to /a, so
    // "start /a" and "stop /a" come first. A fresh resolution to another path replaces the stored
    // path, keeps the bookmark and rewrites the file. Stale or unresolvable bookmarks keep the old
    // path and touch nothing. A fresh resolution to the same path is accessed but not written.
    void refreshPathsFollowsMovedFolders()
    {
        QFETCH(std::optional<BookmarkResolution>, resolution);
        QFETCH(QString, expectedPath);
        QFETCH(bool, rewritten);
        QFETCH(bool, accessed);
        const ProjectInfo moved = project(idB, QStringLiteral("/old/place"), 10);
        seed({project(idA, QStringLiteral("/a"), 20), moved});
        const QByteArray before = readFile(m_file);
        m_bookmarks.resolutions[moved.pathBookmark] = resolution;

        AppState state;
        auto store = makeStore(state);
        QCOMPARE(paths(state), (QStringList{"/a", expectedPath}));
        QCOMPARE(state.projects().at(1).pathBookmark, moved.pathBookmark);
        QCOMPARE(readFile(m_file) != before, rewritten);
        QCOMPARE(ProjectStore::decode(readFile(m_file)), state.projects());
        QStringList access{"start /a", "stop /a"};
        if (accessed)
            access << "start " + resolution->path << "stop " + resolution->path;
        QCOMPARE(m_bookmarks.accessLog, access);
    }

    void unwritableFolderKeepsTheListInMemory()
    {
        // The data folder's place is taken by a plain file: every write fails, quietly.
        QDir().mkpath(QFileInfo(m_dataDir).absolutePath());
        // A plain file stands where the data folder must be, so neither the folder nor the list
        // file can be made.
        QVERIFY(writeFile(m_dataDir, "not a folder"));
        AppState state;
        auto store = makeStore(state);
        // The add still succeeds and the project is kept in memory.
        QVERIFY(store->add(QStringLiteral("/a")));
        QCOMPARE(paths(state), QStringList{"/a"});
        QCOMPARE(readFile(m_dataDir), QByteArray("not a folder"));
        // Without a word the added project would just be gone after a relaunch.
        QCOMPARE(state.logs().size(), 1);
        // QVERIFY2 prints the actual log line when the check fails.
        QVERIFY2(lastLog(state).startsWith("Could not save the project list to " + m_file + ": "), qPrintable(lastLog(state)));
        store->select(state.projects().first().id);
        // Each failed save logs again, here for the select.
        QCOMPARE(state.logs().size(), 2);
    }

    // reason is the text the load log must give for each kind.
    void listFileThatIsNotAListIsMovedAsideAtLoad_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("earlier"); // set-asides already there
        QTest::newRow("a FIFO") << "fifo" << "it is a named pipe, not a file" << 0;
        QTest::newRow("a folder") << "folder" << "it is a folder, not a file" << 0;
        QTest::newRow("a link to a FIFO") << "link" << "it is a named pipe, not a file" << 0;
        QTest::newRow("larger than the bound") << "huge" << "it is larger than 1048576 bytes" << 0;
        // An earlier rescue is never replaced: the list takes the next free name.
        QTest::newRow("a FIFO, one earlier set-aside") << "fifo" << "it is a named pipe, not a file" << 1;
        QTest::newRow("a folder, two earlier set-asides") << "folder" << "it is a folder, not a file" << 2;
    }
    void listFileThatIsNotAListIsMovedAsideAtLoad()
    {
        // Read as the list, a FIFO would hold up the start for good (a device might never end), and a
        // huge file would be read whole before any window shows.
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(int, earlier);
        QDir().mkpath(m_dataDir);
        QVERIFY(makeNode(kind, m_file));
        QVERIFY(makeEarlierRescues(m_file, earlier));
        const QString kept = keptName(m_file, earlier);
        AppState state;
        // Started before the store, so a blocking open in the constructor is released after five
        // seconds and shows up in finish.
        FifoWatchdog watchdog(m_file);
        auto store = makeStore(state);
        // finish returns true only when the watchdog had to release the code under test.
        QVERIFY2(!watchdog.finish(), "the start waited on the list file");
        QVERIFY(state.projects().isEmpty());
        QVERIFY(!state.selectedProjectID());

        // Moved whole before anything could be written over it, and said once.
        const QString expectedKind = kind == "huge" ? QStringLiteral("file") : kind;
        QCOMPARE(nodeKind(kept), expectedKind);
        // Unlike an undecodable file, which stays until the first save, these kinds are moved away
        // during the load.
        QCOMPARE(nodeKind(m_file), QStringLiteral("none"));
        QVERIFY(earlierRescuesKept(m_file, earlier));
        QCOMPARE(state.logs(), QStringList{"The project list " + m_file + " could not be read (" + reason
                                           + "); it was moved to " + kept});
        if (kind == "folder")
            QCOMPARE(readFile(kept + "/inside"), QByteArray("kept"));
        if (kind == "huge")
            QCOMPARE(QFileInfo(kept).size(), 1024 * 1024 + 1);

        // The save writes a new regular list. The moved node stays as it was, and nothing more is
        // logged.
        QVERIFY(store->add(QStringLiteral("/home/dev/app")));
        QCOMPARE(ProjectStore::decode(readFile(m_file)), state.projects());
        QCOMPARE(nodeKind(kept), expectedKind);
        QCOMPARE(state.logs().size(), 1);
    }

    void unreadableListIsMovedAsideAtLoad()
    {
        // Writable but not readable by its owner. Root reads any file, so the store runs in a child
        // that has become another user.
        seed({project(idA, QStringLiteral("/a"), 1.0), project(idB, QStringLiteral("/b"), 2.0)});
        const QByteArray saved = readFile(m_file);
        // 0200 leaves the owner write permission only.
        QVERIFY(::chmod(QFile::encodeName(m_file).constData(), 0200) == 0);
        // Ids the child switches to when the test runs as root.
        constexpr uid_t nobody = 65534;
        const bool root = ::geteuid() == 0;
        if (root) {
            // The temporary folder chain and the file are given to that user, so the child can
            // reach the folder and write there after dropping root.
            for (const QString &path : {m_tmp->path(), m_tmp->filePath("share"), m_dataDir, m_file})
                QVERIFY(::chown(QFile::encodeName(path).constData(), nobody, nobody) == 0);
        }

        // The child reports by its exit status: 0 when all it saw was as expected, else the step that failed.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // In the child, distinct exit codes name the failed step. _exit skips exit handlers and
        // static destructors in the forked copy of the test process.
        if (child == 0) {
            // The group is dropped before the user, because without root setresgid would be
            // refused.
            if (root && (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0))
                ::_exit(10);
            if (::access(QFile::encodeName(m_file).constData(), R_OK) == 0)
                ::_exit(11); // the open would not fail: the case is not made
            AppState state;
            auto store = makeStore(state);
            // The store must move the file away and start with an empty list.
            if (!state.projects().isEmpty() || nodeKind(m_file) != QStringLiteral("none"))
                ::_exit(12);
            if (state.logs()
                != QStringList{"The project list " + m_file + " could not be read (Permission denied); it was moved to "
                               + m_file + ".bak"})
                ::_exit(13);
            if (!store->add(QStringLiteral("/c")))
                ::_exit(14);
            ::_exit(0);
        }
        int status = 0;
        // The parent checks that the child exited normally with status 0.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // Both saved projects are still there, in the list kept aside; the new list holds the new one.
        QCOMPARE(readFile(m_file + ".bak"), saved);
        const auto written = ProjectStore::decode(readFile(m_file));
        QVERIFY(written);
        QCOMPARE(written->size(), 1);
        QCOMPARE(written->first().path, QStringLiteral("/c"));
    }

    // loadLines is how many lines the load logs. An undecodable file is only reported on save,
    // while a FIFO or an oversized file is reported and left in place at load.
    void keptCopyThatCannotBeWrittenIsReported_data()
    {
        QTest::addColumn<QString>("kind"); // what stands at the list's place
        QTest::addColumn<int>("loadLines"); // what the load had to say
        QTest::newRow("undecodable file") << "file" << 0;
        QTest::newRow("a FIFO") << "fifo" << 1;
        QTest::newRow("larger than the bound") << "huge" << 1;
    }
    // Every set-aside name, from .bak to the last numbered one, is taken, .bak by a non-empty
    // folder. Each save then keeps the list in memory, leaves the damaged node in place and logs.
    // Once .bak is free, the next save moves the copy there and writes.
    void keptCopyThatCannotBeWrittenIsReported()
    {
        QFETCH(QString, kind);
        QFETCH(int, loadLines);
        QDir().mkpath(m_dataDir);
        if (kind == "file")
            QVERIFY(writeFile(m_file, "[{\"damaged"));
        else
            QVERIFY(makeNode(kind, m_file));
        const QString kindBefore = nodeKind(m_file);
        // Every name a copy may take is taken, the first by a folder with something in it.
        QVERIFY(makeNode("folder", m_file + ".bak"));
        // Numbered names run from 1 to OutsideFile::maxBackupNumber inclusive. Together with .bak,
        // no name is left.
        for (int i = 1; i <= OutsideFile::maxBackupNumber; ++i)
            QVERIFY(writeFile(keptName(m_file, i), "taken"));
        AppState state;
        auto store = makeStore(state);
        QCOMPARE(state.logs().size(), loadLines);
        if (loadLines) {
            const QString expected = "The project list " + m_file + " could not be read (";
            QVERIFY2(lastLog(state).startsWith(expected), qPrintable(lastLog(state)));
            QVERIFY2(lastLog(state).endsWith("; it will not be written over"), qPrintable(lastLog(state)));
        }

        QVERIFY(store->add(QStringLiteral("/a")));
        QCOMPARE(paths(state), QStringList{"/a"}); // kept in memory
        // The list file keeps its kind because it is not replaced.
        QCOMPARE(nodeKind(m_file), kindBefore);     // the damaged list is not replaced without its copy
        if (kind == "file")
            QCOMPARE(readFile(m_file), QByteArray("[{\"damaged"));
        if (kind == "huge")
            QCOMPARE(QFileInfo(m_file).size(), 1024 * 1024 + 1);
        QCOMPARE(state.logs().size(), loadLines + 1);
        const QString expected = "The project list was not saved: the unreadable list could not be kept as " + m_file + ".bak (";
        QVERIFY2(lastLog(state).startsWith(expected), qPrintable(lastLog(state)));

        // Every save it skips says so; once the place is free, the next save keeps the copy and writes.
        QVERIFY(store->add(QStringLiteral("/b")));
        QCOMPARE(state.logs().size(), loadLines + 2);
        QVERIFY(QDir(m_file + ".bak").removeRecursively());
        // The select is only a way to trigger a save, now that .bak is free.
        store->select(state.projects().last().id);
        QCOMPARE(state.logs().size(), loadLines + 3);
        QVERIFY2(lastLog(state).endsWith(m_file + ".bak"), qPrintable(lastLog(state)));
        // The damaged node of the original kind now stands at .bak.
        QCOMPARE(nodeKind(m_file + ".bak"), kindBefore);
        QCOMPARE(ProjectStore::decode(readFile(m_file)), state.projects());
    }

    // Stale or unresolvable stored bookmarks are replaced by a new one on re-add. A fresh one is
    // kept, and so is a stale one when no new bookmark can be made.
    void reAddingRenewsABookmarkThatNoLongerHolds_data()
    {
        QTest::addColumn<std::optional<BookmarkResolution>>("resolution"); // of the stored bookmark
        QTest::addColumn<bool>("canCreate");
        QTest::addColumn<QByteArray>("expected");
        const auto fresh = std::optional(BookmarkResolution{"/p", false});
        const auto stale = std::optional(BookmarkResolution{"/p", true});
        QTest::newRow("stale: folder made again at the same path") << stale << true << QByteArray("bm:/p");
        QTest::newRow("does not resolve") << std::optional<BookmarkResolution>() << true << QByteArray("bm:/p");
        QTest::newRow("still good: kept") << fresh << true << QByteArray("old");
        QTest::newRow("stale, and no new one can be made: kept") << stale << false << QByteArray("old");
    }
    // /p is stored with the bookmark "old" and flavor "dev". Re-adding it moves it to the front,
    // selects it and keeps its flavor, whatever happens to the bookmark.
    void reAddingRenewsABookmarkThatNoLongerHolds()
    {
        QFETCH(std::optional<BookmarkResolution>, resolution);
        QFETCH(bool, canCreate);
        QFETCH(QByteArray, expected);
        ProjectInfo p = project(idA, QStringLiteral("/p"), 10);
        p.pathBookmark = "old";
        p.flavor = QStringLiteral("dev");
        seed({project(idB, QStringLiteral("/q"), 20), p});
        m_bookmarks.resolutions["old"] = resolution;
        if (!canCreate)
            m_bookmarks.refuse << QStringLiteral("/p");
        AppState state;
        auto store = makeStore(state);

        QVERIFY(store->add(QStringLiteral("/p")));
        QCOMPARE(paths(state), (QStringList{"/p", "/q"}));
        QCOMPARE(state.selectedProjectID(), QUuid::fromString(idA));
        QCOMPARE(state.projects().first().pathBookmark, expected);
        QCOMPARE(state.projects().first().flavor, std::optional<QString>("dev"));
        QCOMPARE(ProjectStore::decode(readFile(m_file)), state.projects());
    }

    void folderMadeAgainIsReachableAfterAddingItAgain()
    {
        // The real bookmarks: a fresh clone at the same path is another folder.
        LocalBookmarkService bookmarks;
        const QString folder = m_tmp->filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(folder));
        AppState state;
        ProjectStore store(state, m_dataDir, bookmarks, [this] { return m_now; });
        QVERIFY(store.add(folder));
        QVERIFY(QDir().rename(folder, folder + ".old")); // kept aside, so its inode stays taken
        QVERIFY(QDir().mkpath(folder));
        // After the folder is replaced, the stored bookmark resolves as stale.
        QVERIFY(bookmarks.resolve(state.projects().first().pathBookmark)->stale);

        // The re-add renews the bookmark, so it resolves freshly to the new folder.
        QVERIFY(store.add(folder));
        QCOMPARE(bookmarks.resolve(state.projects().first().pathBookmark), std::optional(BookmarkResolution{folder, false}));
        QCOMPARE(ProjectStore::decode(readFile(m_file)), state.projects());
    }
};

// Gives a main that runs the tests under a QCoreApplication, without a GUI. The moc include is
// needed because Q_OBJECT is used in this .cpp.
QTEST_GUILESS_MAIN(TestProjectStore)
#include "tst_projectstore.moc"
