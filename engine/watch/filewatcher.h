#pragma once

#include "engine/core/scheduledcall.h"
#include "engine/core/scheduler.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrival {

class FileEventSource;

/// @brief Notices saves of the project's Dart sources and of its manifest, and reports each kind of
/// change, debounced, to one of two actions. Main thread only.
///
/// Dart change: a path under the "lib" folder that ends in ".dart" and has no ".dart_tool" or "build"
/// component anywhere. Manifest change: exactly the manifest's path. Each action runs once, 0.3 s after
/// the last batch that reported its kind; a batch with both schedules the Dart action first.
class FileWatcher : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void()>;
    static constexpr std::chrono::milliseconds debounce{300};

    /// Starts nothing. `libDirectory` and `pubspecURL` are local-file URLs.
    FileWatcher(QUrl libDirectory, QUrl pubspecURL, Action onDartChange, Action onPubspecChange, Scheduler &scheduler,
                QObject *parent = nullptr);
    /// A watcher over the "lib" folder and the "pubspec.yaml" of the project folder at `projectFolder`.
    static std::unique_ptr<FileWatcher> forProject(const QString &projectFolder, Action onDartChange,
                                                   Action onPubspecChange, Scheduler &scheduler);
    /// Stops first: no action runs after the watcher is gone.
    ~FileWatcher() override;

    FileWatcher(const FileWatcher &) = delete;
    FileWatcher &operator=(const FileWatcher &) = delete;

    const QUrl &libDirectory() const { return m_libDirectory; }
    const QUrl &pubspecURL() const { return m_pubspecURL; }
    bool isWatching() const;

    /// Does nothing while watching; failures are not reported (the watcher stays stopped).
    void start();
    /// Drops the pending actions and the watch. Safe at any time, also twice.
    void stop();

    /// One delivered batch of event paths.
    void handleEvents(const QStringList &paths);

private:
    void scheduleDartChange();
    void schedulePubspecChange();

    QUrl m_libDirectory;
    QUrl m_pubspecURL;
    Action m_onDartChange;
    Action m_onPubspecChange;
    Scheduler &m_scheduler;
    FileEventSource *m_stream = nullptr; ///< a child of the watcher while watching
    ScheduledCall m_dartWork{m_scheduler};
    ScheduledCall m_pubspecWork{m_scheduler};
};

} // namespace kestrival
