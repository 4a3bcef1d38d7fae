#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrival {

/// @brief Writes a file whole or not at all: the bytes go to a temporary file beside it, reach the
/// disk, and only then take the file's place. On any failure (a full disk, a quota, a write error)
/// the file at `path` stays as it was and no temporary file is left.
///
/// QSaveFile alone is not enough: its writes are buffered, and a flush that fails inside commit()
/// still lets it replace the file with what reached the disk, often nothing.
class WholeFile
{
public:
    /// None when `bytes` now stand at `path`, else the system's reason ("No space left on device").
    [[nodiscard]] static std::optional<QString> write(const QString &path, const QByteArray &bytes);
};

} // namespace kestrival
