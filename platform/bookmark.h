#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrival {

/// @brief What resolving a bookmark found: the folder's path, and whether another folder than the
/// bookmarked one now stands there (stale: the caller must not treat it as the same folder).
struct BookmarkResolution
{
    QString path;
    bool stale = false;

    friend bool operator==(const BookmarkResolution &, const BookmarkResolution &) = default;
};

/// @brief Keeps a folder reachable across launches as opaque bytes the caller stores
/// (a project's "pathBookmark", the "sdkBookmark" preference).
class BookmarkService
{
public:
    virtual ~BookmarkService() = default;

    /// The bookmark of a folder; none when `path` is not an existing directory or not valid UTF-8.
    virtual std::optional<QByteArray> create(const QString &path) = 0;
    /// None when the bytes are not a bookmark or the folder is gone.
    virtual std::optional<BookmarkResolution> resolve(const QByteArray &bookmark) = 0;
    /// Access bracket around the use of a resolved folder. Returns whether access was granted.
    virtual bool startAccessing(const QString &path) = 0;
    virtual void stopAccessing(const QString &path) = 0;
};

/// @brief The bookmark of this platform: a versioned record of the folder's path, device and inode.
/// A folder cannot be followed to where it moved without privileges, so a bookmark resolves to its
/// own path: fresh when the same inode is still there, stale when another one is, none when gone.
/// Every folder the user can read is accessible, so the access bracket does nothing.
class LocalBookmarkService : public BookmarkService
{
public:
    std::optional<QByteArray> create(const QString &path) override;
    std::optional<BookmarkResolution> resolve(const QByteArray &bookmark) override;
    bool startAccessing(const QString &) override { return true; }
    void stopAccessing(const QString &) override {}

    /// The record format, for tests that hand-craft records.
    static QByteArray encode(const QString &path, quint64 device, quint64 inode);
};

} // namespace kestrival
