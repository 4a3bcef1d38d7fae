#pragma once

#include <QByteArray>
#include <QString>

namespace kestrival {

/// @brief A file that comes from outside Kestrival (the project list, the settings file), checked
/// before it is read: a regular file, not larger than a bound, that can be opened. Nothing here waits
/// for a writer or a device.
class OutsideFile
{
public:
    enum class Outcome {
        missing,    ///< nothing at the path
        fit,        ///< a regular file within the bound that could be opened (and read, when asked)
        notAFile,   ///< a folder, a FIFO, a socket, a device
        tooLarge,   ///< larger than the bound
        unreadable, ///< there, but it cannot be opened or read
    };
    struct Result
    {
        Outcome outcome = Outcome::missing;
        QByteArray bytes; ///< the whole file, when it was asked for and the outcome is `fit`
        QString reason;   ///< why it is not fit, as the log says it
    };

    /// Checks the file at `path` and, with `readBytes`, reads it whole.
    static Result check(const QString &path, qint64 maxBytes, bool readBytes);
    /// What became of a file set aside: where it went, or why it could not go.
    struct Kept
    {
        QString keptAs; ///< the name it now has; empty when it was not moved
        QString error;  ///< empty when done (or nothing was there any more), else the system's reason
    };

    /// Renames `path` to the first free one of `path` + ".bak", ".bak.1", ".bak.2", …; nothing is
    /// copied, and nothing set aside before is ever replaced.
    static Kept setAside(const QString &path);
    /// Writes `bytes` whole to the first free one of those names, beside `path`.
    static Kept keepCopy(const QString &path, const QByteArray &bytes);
    /// The first of those names, the one a first set-aside takes.
    static QString backupPath(const QString &path) { return path + QStringLiteral(".bak"); }
    /// The last numbered name tried; when every one is taken, nothing more is set aside.
    static constexpr int maxBackupNumber = 99;
};

} // namespace kestrival
