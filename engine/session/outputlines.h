#pragma once

#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestrival {

// Readers of one line of a `flutter attach` / `flutter run` session: what the tool's wording says.
// Pure functions: they keep no state besides one compiled pattern and may run on any thread. What
// the session does about a line is the session controller's business.

/// The loopback address a session line may show (scheme optional; path and query optional, so a
/// DevTools page keeps the "?uri=" that names the app's VM service).
const QRegularExpression &vmServiceURLPattern();

/// The VM service or DevTools address the line shows, trimmed of the punctuation around it, with
/// "http://" when it came without a scheme.
std::optional<QUrl> serviceAddress(const QString &line);
/// The line offers the DevTools page (its query names the app's VM service).
bool isDevToolsLine(const QString &line);

/// A print of the running app itself: whatever it holds, it says nothing about the session.
bool isAppPrint(const QString &line);
/// The app is reachable: today's wording, and the wording of SDKs from before 2023.
bool isConnectionLine(const QString &line);
/// The app has gone: an attach then waits for it to come back, a run ends.
bool isConnectionLostLine(const QString &line);
/// An attach found no app to attach to and gave up at once.
bool isEarlyEndLine(const QString &line);
/// The tool reports a failure.
bool isErrorLine(const QString &line);

/// A step of a launch the progress shows.
struct LaunchMilestone
{
    QString label;
    double value = 0;

    friend bool operator==(const LaunchMilestone &, const LaunchMilestone &) = default;
};
/// The launch step the line reports, if any.
std::optional<LaunchMilestone> launchMilestone(const QString &line);

/// @brief What one session line says, read once by the readers above.
struct SessionLine
{
    /// A print of the running app: nothing else is read from it.
    bool appPrint = false;
    bool connection = false;
    bool connectionLost = false;
    bool earlyEnd = false;
    bool error = false;
    /// The VM service or DevTools address the line shows.
    std::optional<QUrl> address;
    /// The address is the DevTools page.
    bool devToolsPage = false;
    std::optional<LaunchMilestone> milestone;

    friend bool operator==(const SessionLine &, const SessionLine &) = default;
};
SessionLine readSessionLine(const QString &line);

} // namespace kestrival
