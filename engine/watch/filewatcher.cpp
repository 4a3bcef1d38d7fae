/*
 * Watches a project's lib folder and manifest through a FileEventSource and sorts each delivered
 * batch of paths into Dart-source and manifest changes. It runs the matching action through a
 * ScheduledCall with the debounce delay, so a burst of saves becomes one delayed call per kind.
 * Events arrive only after a successful start. stop cancels the pending calls and deletes the
 * source, and the destructor calls stop.
 */
#include "engine/watch/filewatcher.h"

#include "platform/fileeventsource.h"
#include "engine/core/enginelogging.h"

#include <QDir>

namespace kestrival {

namespace {
bool isDartSource(const QString &path)
{
    if (!path.endsWith(QLatin1String(".dart"), Qt::CaseSensitive))
        return false;
    // Generated and build output lives under these, wherever they sit on the path.
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The check works on whole path components, so "lib/build/x.dart" is dropped but
    // "lib/builder.dart" is kept.
    return !components.contains(QLatin1String(".dart_tool")) && !components.contains(QLatin1String("build"));
}
} // namespace

FileWatcher::FileWatcher(QUrl libDirectory, QUrl pubspecURL, Action onDartChange, Action onPubspecChange,
                         Scheduler &scheduler, QObject *parent)
    : QObject(parent),
      m_libDirectory(std::move(libDirectory)),
      m_pubspecURL(std::move(pubspecURL)),
      m_onDartChange(std::move(onDartChange)),
      m_onPubspecChange(std::move(onPubspecChange)),
      m_scheduler(scheduler)
{
}

std::unique_ptr<FileWatcher> FileWatcher::forProject(const QString &projectFolder, Action onDartChange,
                                                     Action onPubspecChange, Scheduler &scheduler)
{
    const QDir folder(projectFolder);
    return std::make_unique<FileWatcher>(QUrl::fromLocalFile(folder.filePath(QStringLiteral("lib"))),
                                         QUrl::fromLocalFile(folder.filePath(QStringLiteral("pubspec.yaml"))),
                                         std::move(onDartChange), std::move(onPubspecChange), scheduler);
}

FileWatcher::~FileWatcher() { stop(); }

bool FileWatcher::isWatching() const { return m_stream != nullptr; }

void FileWatcher::start()
{
    if (m_stream)
        return;
    auto *stream = new FileEventSource(this);
    // On failure the source is deleted and m_stream stays null. isWatching is then false, and a
    // later start tries again.
    if (!stream->start(m_libDirectory.toLocalFile(), m_pubspecURL.toLocalFile())) {
        qCDebug(lcWatch) << "cannot watch" << m_libDirectory.toLocalFile();
        delete stream;
        return;
    }
    connect(stream, &FileEventSource::batch, this, &FileWatcher::handleEvents);
    m_stream = stream;
}

void FileWatcher::stop()
{
    m_dartWork.cancel();
    m_pubspecWork.cancel();
    // Cancelling first keeps a scheduled action from running after the watch is gone. exchange
    // nulls m_stream before the delete, so a second stop deletes nothing.
    delete std::exchange(m_stream, nullptr);
}

void FileWatcher::handleEvents(const QStringList &paths)
{
    const QString pubspecPath = m_pubspecURL.toLocalFile();
    bool dartChanged = false;
    bool pubspecChanged = false;
    for (const QString &path : paths) {
        // Each flag is only ever set to true, so a batch with many paths of one kind still
        // schedules that kind's action once.
        if (path == pubspecPath)
            pubspecChanged = true;
        else if (isDartSource(path))
            dartChanged = true;
    }
    if (dartChanged)
        scheduleDartChange();
    if (pubspecChanged)
        schedulePubspecChange();
}

void FileWatcher::scheduleDartChange()
{
    m_dartWork.start(debounce, [this] {
        // A copy: the action may stop or drop this watcher.
        const Action action = m_onDartChange;
        action();
    });
}

void FileWatcher::schedulePubspecChange()
{
    m_pubspecWork.start(debounce, [this] {
        const Action action = m_onPubspecChange;
        action();
    });
}

} // namespace kestrival
