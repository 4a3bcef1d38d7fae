/*
 * Finds the `flutter` executable to run by trying, in order, the project's ".fvm/flutter_sdk" link
 * resolved to its target, then the configured SDK path, then a fixed list of well-known roots, and
 * returns the first "bin/flutter" that exists. Text paths become `std::filesystem` paths through
 * toPath (made absolute, then encoded with Qt's local file-name encoding) and come back through
 * fromPath. Each call asks the file system afresh, and any file-system error counts as "not
 * there".
 */
#include "engine/projects/sdklocator.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace kestrival {

namespace fs = std::filesystem;

namespace {

// A text holding NUL would be cut short by every system call and name another file.
bool usable(const QString &text)
{
    return !text.isEmpty() && !text.contains(QChar(0));
}

fs::path toPath(const QString &text)
{
    // A relative text is resolved against the process's current folder at the time of the call, so
    // the same text can name another place after the current folder changes.
    const QString absolute = QDir::isAbsolutePath(text) ? text : QDir::current().absoluteFilePath(text);
    return fs::path(QFile::encodeName(absolute).toStdString());
}

QString fromPath(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// The folder plus the relative piece as path components: "/usr/local" and "/usr/local/" both give
// "/usr/local/bin/flutter".
fs::path appended(const fs::path &folder, const char *piece)
{
    return folder / piece;
}

// Follows symbolic links; a broken link or an unreadable folder is simply "not there".
bool existsAt(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(path, ec) && !ec;
}

std::optional<QString> pinnedExecutable(const QString &projectPath)
{
    std::error_code ec;
    // weakly_canonical follows the "flutter_sdk" link to its target, even when the end of the path
    // does not exist; for example, a link to "/sdks/3.1" gives "/sdks/3.1/bin/flutter". Any error
    // gives no pinned executable, and the search moves on to the configured path.
    const fs::path resolved = fs::weakly_canonical(appended(toPath(projectPath), ".fvm/flutter_sdk"), ec);
    if (ec)
        return std::nullopt;
    const fs::path executable = appended(resolved, "bin/flutter");
    if (existsAt(executable))
        return fromPath(executable);
    return std::nullopt;
}

std::optional<QString> configuredExecutable(const QString &sdkPath)
{
    // A path that already names the executable is taken as it is. When that file is missing, the
    // search falls through and appends "bin/flutter" to it as if it were a folder.
    if (sdkPath.endsWith(QLatin1String("/bin/flutter"))) {
        const fs::path itself = toPath(sdkPath);
        if (existsAt(itself))
            return fromPath(itself);
    }
    const fs::path executable = appended(toPath(sdkPath), "bin/flutter");
    if (existsAt(executable))
        return fromPath(executable);
    return std::nullopt;
}

} // namespace

QStringList candidateSDKRoots(const EnginePaths &paths)
{
    return {
        paths.home + QStringLiteral("/flutter"),
        paths.homebrewRoot,
        paths.usrLocalRoot,
        paths.home + QStringLiteral("/development/flutter"),
        paths.home + QStringLiteral("/fvm/default"),
    };
}

QStringList detectSDKCandidates(const EnginePaths &paths)
{
    QStringList found;
    for (const QString &root : candidateSDKRoots(paths)) {
        if (usable(root) && existsAt(appended(toPath(root), "bin/flutter")))
            found << root;
    }
    return found;
}

std::optional<QString> resolveFlutterExecutable(const std::optional<QString> &projectPath,
                                                const std::optional<QString> &sdkPath,
                                                const EnginePaths &paths)
{
    // An empty or NUL-holding project path skips the pinned check instead of ending the search.
    if (projectPath && usable(*projectPath)) {
        if (auto pinned = pinnedExecutable(*projectPath))
            return pinned;
    }
    if (sdkPath && usable(*sdkPath)) {
        if (auto configured = configuredExecutable(*sdkPath))
            return configured;
    }
    // The roots are the same as detectSDKCandidates uses, in the same order, so when the first two
    // checks give nothing, the first detected candidate is the one used here.
    for (const QString &root : candidateSDKRoots(paths)) {
        if (!usable(root))
            continue;
        const fs::path executable = appended(toPath(root), "bin/flutter");
        if (existsAt(executable))
            return fromPath(executable);
    }
    return std::nullopt;
}

} // namespace kestrival
