#include "engine/core/enginepaths.h"
#include "platform/processlogstore.h"
#include "shell/app/composition.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QThreadPool>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Why no lock file can be made in `folder`, in the system's words: the first step on the way to it
// that fails.
QByteArray dataFolderProblem(const QString &folder)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(folder));
    for (qsizetype slash = native.indexOf('/', 1); ; slash = native.indexOf('/', slash + 1)) {
        const QByteArray step = slash < 0 ? native : native.left(slash);
        if (::mkdir(step.constData(), 0700) != 0 && errno != EEXIST)
            return std::strerror(errno);
        struct stat info {};
        if (::stat(step.constData(), &info) != 0)
            return std::strerror(errno);
        if (!S_ISDIR(info.st_mode))
            return std::strerror(ENOTDIR);
        if (slash < 0)
            break;
    }
    if (::access(native.constData(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return QByteArrayLiteral("the lock file cannot be made there");
}

} // namespace

int main(int argc, char *argv[])
{
    // First of all, so the Logs window's console holds every message of the run.
    kestrival::ProcessLogStore::install();

    QGuiApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Kestrival"));
    application.setApplicationName(QStringLiteral("Kestrival"));
    application.setApplicationVersion(QStringLiteral(KESTRIVAL_VERSION));
    application.setDesktopFileName(QStringLiteral("kestrival"));
    // Work Qt spreads over its global pool while the windows first draw leaves up to one thread per
    // core behind, idle for Qt's default 30 s; nothing here needs them kept warm.
    QThreadPool::globalInstance()->setExpiryTimeout(2000);

    const kestrival::EnginePaths paths = kestrival::EnginePaths::fromEnvironment();

    // A second instance would overwrite the first one's project list and fight over the hot keys.
    QDir().mkpath(paths.appDataDir);
    QLockFile instanceLock(paths.appDataDir + QStringLiteral("/kestrival.lock"));
    instanceLock.setStaleLockTime(0);
    if (!instanceLock.tryLock(0)) {
        // Only a lock held by a live instance means one runs; anything else is the folder's fault.
        if (instanceLock.error() == QLockFile::LockFailedError)
            std::fprintf(stderr, "Kestrival is already running.\n");
        else
            std::fprintf(stderr, "Kestrival cannot use its data folder %s: %s\n",
                         QFile::encodeName(paths.appDataDir).constData(), dataFolderProblem(paths.appDataDir).constData());
        return 1;
    }

    kestrival::Composition composition({.paths = paths});
    if (!composition.load())
        return 1;
    return application.exec();
}
