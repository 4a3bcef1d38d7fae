/*
 * Turns one line of `flutter` session output into flags, an address and a launch step, using plain
 * substring tests against the tool's wording. readSessionLine calls each reader once per line and
 * returns right after the app-print test, so a print of the running app sets only that flag. The
 * loopback pattern is compiled once, on first use, in a function-local static.
 */
#include "engine/session/outputlines.h"

namespace kestrival {

namespace {

// A line matches when it contains `needle` and, if `alsoNeeded` is not empty, that text too;
// `label` and `value` then become the LaunchMilestone.
struct Milestone
{
    QLatin1StringView needle;
    QLatin1StringView alsoNeeded; // empty: none
    const char16_t *label;
    double value;
};

// In the order of a launch, so the last step a line names is also the furthest.
const Milestone milestones[] = {
    {QLatin1StringView("Launching"), QLatin1StringView("debug mode"), u"Launching on device\u2026", 0.25},
    {QLatin1StringView("Running Xcode build"), {}, u"Building\u2026", 0.4},
    {QLatin1StringView("Xcode build done"), {}, u"Build finished \u2014 installing\u2026", 0.65},
    {QLatin1StringView("Installing and launching"), {}, u"Installing and launching\u2026", 0.75},
    {QLatin1StringView("Syncing files to device"), {}, u"Syncing files to device\u2026", 0.85},
};

} // namespace

const QRegularExpression &vmServiceURLPattern()
{
    // Two alternatives: a scheme form (http, https or ws) or a bare host and port; in both, an
    // optional path or query runs up to white space or a quote.
    static const QRegularExpression pattern(QStringLiteral(
        R"((?:(?:https?|ws)://127\.0\.0\.1:\d+(?:[/?][^\s"']*)?|127\.0\.0\.1:\d+(?:[/?][^\s"']*)?))"));
    return pattern;
}

std::optional<QUrl> serviceAddress(const QString &line)
{
    // Every form the pattern accepts holds the loopback address; most lines do not.
    if (!line.contains(QLatin1StringView("127.0.0.1")))
        return std::nullopt;
    const QRegularExpressionMatch match = vmServiceURLPattern().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    QString text = match.captured(0);
    static const QString trimmed = QStringLiteral(".,;:)");
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trimmed.contains(text.at(begin)))
        ++begin;
    while (end > begin && trimmed.contains(text.at(end - 1)))
        --end;
    text = text.mid(begin, end - begin);
    if (!text.contains(QLatin1StringView("://")))
        text.prepend(QLatin1StringView("http://"));
    // Strict mode rejects text that QUrl would otherwise repair, so such a match gives no address.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool isDevToolsLine(const QString &line)
{
    return line.contains(QLatin1StringView("DevTools"));
}

bool isAppPrint(const QString &line)
{
    return line.startsWith(QLatin1StringView("flutter:"));
}

bool isConnectionLine(const QString &line)
{
    return line.contains(QLatin1StringView("Connected to device"))
        || line.contains(QLatin1StringView("A Dart VM Service on"))
        || line.contains(QLatin1StringView("An Observatory debugger and profiler on"));
}

bool isConnectionLostLine(const QString &line)
{
    return line.contains(QLatin1StringView("Lost connection to device"))
        || line.contains(QLatin1StringView("Waiting for a new connection from Flutter"));
}

bool isEarlyEndLine(const QString &line)
{
    return line.contains(QLatin1StringView("connection to device ended too early"));
}

bool isErrorLine(const QString &line)
{
    // The sandbox's notice about an extension file names no failure of the session.
    return (line.contains(QLatin1StringView("Error")) || line.contains(QLatin1StringView("failed"))
            || line.contains(QLatin1StringView("No supported devices")))
        && !line.contains(QLatin1StringView("sandbox_extension_issue_file"));
}

std::optional<LaunchMilestone> launchMilestone(const QString &line)
{
    std::optional<LaunchMilestone> step;
    // There is no break, so a later match overwrites an earlier one: a line naming both "Xcode
    // build done" and "Installing and launching" gives 0.75.
    for (const Milestone &m : milestones) {
        if (line.contains(m.needle) && (m.alsoNeeded.isEmpty() || line.contains(m.alsoNeeded)))
            step = LaunchMilestone{QString::fromUtf16(m.label), m.value};
    }
    return step;
}

SessionLine readSessionLine(const QString &line)
{
    SessionLine read;
    read.appPrint = isAppPrint(line);
    if (read.appPrint)
        return read;
    read.connection = isConnectionLine(line);
    read.connectionLost = isConnectionLostLine(line);
    read.earlyEnd = isEarlyEndLine(line);
    read.error = isErrorLine(line);
    read.address = serviceAddress(line);
    // A "DevTools" line counts as the DevTools page only when the same line also yields an
    // address.
    read.devToolsPage = read.address && isDevToolsLine(line);
    read.milestone = launchMilestone(line);
    return read;
}

} // namespace kestrival
