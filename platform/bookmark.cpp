#include "platform/bookmark.h"

#include <QDataStream>
#include <QIODevice>

#include <sys/stat.h>

namespace kestrival {

namespace {
// "KBMK" then a format version, so a future layout can still read records of today.
constexpr quint32 recordMagic = 0x4b424d4b;
constexpr quint8 recordVersion = 1;

// The path must survive the round trip to the bytes the file system sees, and must not be cut
// short by an embedded NUL.
std::optional<QByteArray> fileSystemPath(const QString &path)
{
    if (path.isEmpty() || !path.isValidUtf16() || path.contains(QChar(0)))
        return std::nullopt;
    const QByteArray bytes = path.toUtf8();
    if (QString::fromUtf8(bytes) != path)
        return std::nullopt;
    return bytes;
}
} // namespace

QByteArray LocalBookmarkService::encode(const QString &path, quint64 device, quint64 inode)
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << recordMagic << recordVersion << device << inode << path.toUtf8();
    return record;
}

std::optional<QByteArray> LocalBookmarkService::create(const QString &path)
{
    const auto bytes = fileSystemPath(path);
    if (!bytes)
        return std::nullopt;
    struct stat info {};
    if (::stat(bytes->constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return encode(path, quint64(info.st_dev), quint64(info.st_ino));
}

std::optional<BookmarkResolution> LocalBookmarkService::resolve(const QByteArray &bookmark)
{
    QDataStream in(bookmark);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint8 version = 0;
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray pathBytes;
    in >> magic >> version >> device >> inode >> pathBytes;
    if (in.status() != QDataStream::Ok || !in.atEnd() || magic != recordMagic || version != recordVersion)
        return std::nullopt;
    const QString path = QString::fromUtf8(pathBytes);
    if (fileSystemPath(path) != pathBytes)
        return std::nullopt;

    struct stat info {};
    if (::stat(pathBytes.constData(), &info) != 0)
        return std::nullopt;
    const bool same = quint64(info.st_dev) == device && quint64(info.st_ino) == inode && S_ISDIR(info.st_mode);
    return BookmarkResolution{path, !same};
}

} // namespace kestrival
