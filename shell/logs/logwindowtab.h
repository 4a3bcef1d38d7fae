#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kestrival {

/// @brief The two logs of the Logs window, in the order of its segments.
enum class LogWindowTab { console, appLog };

inline const QList<LogWindowTab> &allLogWindowTabs()
{
    static const QList<LogWindowTab> tabs{LogWindowTab::console, LogWindowTab::appLog};
    return tabs;
}

/// The text stored under "kestrival.logWindowTab".
inline QString rawValue(LogWindowTab tab)
{
    return tab == LogWindowTab::console ? QStringLiteral("console") : QStringLiteral("appLog");
}

inline QString title(LogWindowTab tab)
{
    return tab == LogWindowTab::console ? QStringLiteral("Console") : QStringLiteral("App Log");
}

/// Exact, case-sensitive match of a raw text; none for any other text.
inline std::optional<LogWindowTab> logWindowTabFromRaw(const QString &raw)
{
    for (LogWindowTab tab : allLogWindowTabs()) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

/// The tab in effect for a stored text: App Log for every text but "console".
inline LogWindowTab effectiveLogWindowTab(const QString &stored)
{
    return logWindowTabFromRaw(stored).value_or(LogWindowTab::appLog);
}

} // namespace kestrival
