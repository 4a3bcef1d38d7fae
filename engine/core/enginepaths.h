#pragma once

#include <QString>
#include <QStringList>

namespace kestrival {

/// @brief Every outside path the engine runs or reads, injectable so tests use fakes and temporary folders.
struct EnginePaths
{
    /// The user's home folder.
    QString home;
    /// The application's own folder: $XDG_DATA_HOME/Kestrival (default ~/.local/share/Kestrival).
    QString appDataDir;
    /// The simulator tool driver and the application opener.
    QString xcrun = QStringLiteral("/usr/bin/xcrun");
    QString open = QStringLiteral("/usr/bin/open");
    /// The two system-wide well-known Flutter SDK roots (the others lie under `home`).
    QString homebrewRoot = QStringLiteral("/opt/homebrew");
    QString usrLocalRoot = QStringLiteral("/usr/local");
    /// Program and leading arguments that open a script in a terminal window; the script path is appended.
    QStringList terminalLauncher{QStringLiteral("x-terminal-emulator"), QStringLiteral("-e")};

    /// Paths of the running user: HOME and XDG_DATA_HOME as the environment gives them.
    static EnginePaths fromEnvironment();
};

} // namespace kestrival
