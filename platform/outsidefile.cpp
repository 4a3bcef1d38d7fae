#include "platform/outsidefile.h"

#include "platform/wholefile.h"

#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrival {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a regular file");
}

// No such entry, or a folder on the way is a file: either way there is nothing at the path.
bool nothingThere(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

QString tooLargeReason(qint64 maxBytes)
{
    return QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
}

OutsideFile::Result fromStat(const struct stat &info, qint64 maxBytes)
{
    if (!S_ISREG(info.st_mode))
        return {OutsideFile::Outcome::notAFile, {}, kindOf(info.st_mode)};
    if (info.st_size > maxBytes)
        return {OutsideFile::Outcome::tooLarge, {}, tooLargeReason(maxBytes)};
    return {OutsideFile::Outcome::fit, {}, {}};
}

} // namespace

OutsideFile::Result OutsideFile::check(const QString &path, qint64 maxBytes, bool readBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a FIFO or a device may wait, or do something.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        if (nothingThere(errno))
            return {};
        return {Outcome::unreadable, {}, systemReason(errno)};
    }
    if (Result early = fromStat(info, maxBytes); early.outcome != Outcome::fit)
        return early;

    // Non-blocking all the same, should something else have taken its place meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (nothingThere(errno))
            return {};
        return {Outcome::unreadable, {}, systemReason(errno)};
    }
    Result result;
    if (::fstat(fd, &info) != 0) {
        result = {Outcome::unreadable, {}, systemReason(errno)};
    } else {
        result = fromStat(info, maxBytes);
    }
    if (result.outcome == Outcome::fit && readBytes) {
        // Up to one byte past the bound: a file that grew meanwhile is still found too large.
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = ::read(fd, buffer, sizeof buffer);
            if (length > 0) {
                result.bytes.append(buffer, length);
                if (result.bytes.size() > maxBytes) {
                    result = {Outcome::tooLarge, {}, tooLargeReason(maxBytes)};
                    break;
                }
            } else if (length == 0) {
                break;
            } else if (errno != EINTR) {
                result = {Outcome::unreadable, {}, systemReason(errno)};
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

namespace {

// `from` takes `to` only while nothing is there: the name is claimed and the file moved in one
// step, so a set-aside made meanwhile by anyone else is never replaced. Returns errno, 0 when done.
int moveIfFree(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: a hard link claims the name as safely, for
    // anything but a folder ...
    if (::link(from.constData(), to.constData()) == 0)
        return ::unlink(from.constData()) == 0 || errno == ENOENT ? 0 : errno;
    if (errno == EEXIST || errno == ENOENT)
        return errno;
    // ... and a folder moves only where nothing was found just before.
    struct stat info {};
    if (::lstat(to.constData(), &info) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

OutsideFile::Kept moveToFreeName(const QString &from, const QString &path)
{
    const QByteArray source = QFile::encodeName(from);
    int error = EEXIST;
    for (int number = 0; number <= OutsideFile::maxBackupNumber && error == EEXIST; ++number) {
        QString name = OutsideFile::backupPath(path);
        if (number > 0)
            name += QLatin1Char('.') + QString::number(number);
        error = moveIfFree(source, QFile::encodeName(name));
        if (error == 0)
            return {name, {}};
    }
    if (error == ENOENT) // gone meanwhile: nothing left to set aside
        return {};
    return {{}, systemReason(error)};
}

} // namespace

OutsideFile::Kept OutsideFile::setAside(const QString &path)
{
    return moveToFreeName(path, path);
}

OutsideFile::Kept OutsideFile::keepCopy(const QString &path, const QByteArray &bytes)
{
    // Written whole under a name of its own, then moved to the free name: a copy is never seen half
    // written under a name the user is told about.
    QTemporaryFile copy(path + QStringLiteral(".copy-XXXXXX"));
    if (!copy.open())
        return {{}, copy.errorString()};
    copy.close();
    if (const auto failure = WholeFile::write(copy.fileName(), bytes))
        return {{}, *failure};
    Kept result = moveToFreeName(copy.fileName(), path);
    if (result.keptAs.isEmpty() && result.error.isEmpty())
        result.error = systemReason(ENOENT);
    return result;
}

} // namespace kestrival
