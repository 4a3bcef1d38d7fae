#include "platform/wholefile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kestrival {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Every byte through the descriptor, so that the system's own reason is at hand for a refused
// one: QFileDevice's buffered writes fail later, inside flush(), and then report "Unknown error".
std::optional<int> writeAll(int fd, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        next += written;
        left -= written;
    }
    return std::nullopt;
}

std::optional<int> syncToDisk(int fd)
{
    int synced;
    do {
        synced = ::fsync(fd);
    } while (synced != 0 && errno == EINTR);
    // EINVAL: a file that cannot be synced at all.
    if (synced != 0 && errno != EINVAL)
        return errno;
    return std::nullopt;
}

} // namespace

std::optional<QString> WholeFile::write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // A file system that allocates late (ext4, XFS, NFS) reports a full disk or an I/O error only at
    // the sync; the rename in commit() must not publish bytes that never reached the disk.
    std::optional<int> error = writeAll(file.handle(), bytes);
    if (!error)
        error = syncToDisk(file.handle());
    if (error) {
        file.cancelWriting(); // the temporary file goes, the file at `path` stays
        return systemReason(*error);
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace kestrival
