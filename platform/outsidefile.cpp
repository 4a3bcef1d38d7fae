#include "platform/outsidefile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

QString OutsideFile::setAside(const QString &path)
{
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(backupPath(path)).constData()) == 0
        || errno == ENOENT)
        return {};
    return systemReason(errno);
}

} // namespace kestrival
