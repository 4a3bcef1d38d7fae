/*
 * Keeps this user's login item as an XDG autostart entry, which counts as on while the entry file
 * exists and its "[Desktop Entry]" group does not say "Hidden=true". setEnabled hands off to
 * write, which makes the folder chain with the system's reasons for failure and then writes the
 * text from entryText, or to remove, which deletes the file. entryText builds the file and takes
 * its Exec value from execValue. userFolder picks the folder from the environment.
 */
#include "platform/autostart.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kestrival {

namespace {

const QString entryName = QStringLiteral("kestrival.desktop");

// Makes every missing folder of `path`; the first failure with the system's reason. QDir::mkpath
// says only that it failed, and the reason ("Not a directory", "Read-only file system") is what
// the user needs to see.
std::optional<QString> makeFolders(const QString &path)
{
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A relative path is resolved against the working directory, so failure messages name full
    // paths.
    QString current = path.startsWith(QLatin1Char('/')) ? QString() : QDir::currentPath();
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        struct stat info;
        // stat follows links, so a link to a folder counts as an existing folder.
        if (::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        // EEXIST is tolerated because something may appear between the stat and the mkdir. The
        // stat that follows decides whether it is a folder.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            return QStringLiteral("Could not create %1: %2").arg(current, QString::fromLocal8Bit(std::strerror(error)));
        }
        // For example, a regular file at "~/.config" makes mkdir fail with EEXIST. This check then
        // reports ENOTDIR for it.
        if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return QStringLiteral("Could not create %1: %2").arg(current, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    }
    return std::nullopt;
}

// Whether the entry's own group says "Hidden=true". Keys of other groups (actions) do not count.
bool declaresHidden(const QByteArray &text)
{
    bool inEntryGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            // Any other group header ends the entry group, and only an exact "[Desktop Entry]"
            // starts it.
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntryGroup || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        // Both sides are trimmed, so "Hidden = true" counts, but "Hidden=True" does not.
        if (line.left(equals).trimmed() == "Hidden" && line.mid(equals + 1).trimmed() == "true")
            return true;
    }
    return false;
}

} // namespace

XdgAutostart::XdgAutostart(QString folder, QString program)
    : m_folder(std::move(folder))
    , m_program(std::move(program))
{
}

QString XdgAutostart::userFolder(const QProcessEnvironment &environment)
{
    // Relative values are invalid and must be ignored.
    QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // For example, XDG_CONFIG_HOME=conf gives "$HOME/.config/autostart". An unset HOME falls back
    // to QDir::homePath().
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = environment.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString XdgAutostart::execValue(const QString &program)
{
    // Inside a quoted argument `"`, `` ` ``, `$` and `\` take a backslash ...
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // ... and readers undo the string escapes before the quoting, so those come on top.
    QString value;
    // Worked example: "/a$b" is quoted as "\"/a\\$b\"" in the first pass. This pass then doubles
    // the backslash, so the key reads Exec="/a\\$b".
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        case '%': value += QStringLiteral("%%"); break; // not a field code
        default: value += c;
        }
    }
    return value;
}

QByteArray XdgAutostart::entryText(const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrival\n"
                          "Comment=Attach to Flutter apps and hot reload them\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execValue(program))
        .toUtf8();
}

QString XdgAutostart::entryPath() const
{
    return m_folder + QLatin1Char('/') + entryName;
}

bool XdgAutostart::isEnabled() const
{
    QFile file(entryPath());
    // A missing entry, or a folder at its path, counts as off.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    return !declaresHidden(file.readAll());
}

std::optional<QString> XdgAutostart::setEnabled(bool on)
{
    return on ? write() : remove();
}

std::optional<QString> XdgAutostart::write()
{
    if (auto failure = makeFolders(m_folder))
        return failure;
    // WholeFile gives only the reason, so the path is put in front of it here.
    if (const auto failure = WholeFile::write(entryPath(), entryText(m_program)))
        return QStringLiteral("Could not write %1: %2").arg(entryPath(), *failure);
    return std::nullopt;
}

std::optional<QString> XdgAutostart::remove()
{
    QFile file(entryPath());
    // exists() follows links, so a dangling link at the entry path is still removed. A missing
    // entry is success.
    if (!QFileInfo::exists(entryPath()) && !QFileInfo(entryPath()).isSymLink())
        return std::nullopt;
    if (!file.remove())
        return QStringLiteral("Could not remove %1: %2").arg(entryPath(), file.errorString());
    return std::nullopt;
}

} // namespace kestrival
