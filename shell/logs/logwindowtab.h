#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kestrival {

namespace logwindow {
Q_NAMESPACE
QML_NAMED_ELEMENT(LogWindowTab)

/// @brief The two logs of the Logs window, in the order of its segments. Stored as text
/// (rawValue) only in the user defaults.
enum class LogWindowTab { Console, AppLog };
Q_ENUM_NS(LogWindowTab)

} // namespace logwindow

using logwindow::LogWindowTab;

inline const QList<LogWindowTab> &allLogWindowTabs()
{
    static const QList<LogWindowTab> tabs{LogWindowTab::Console, LogWindowTab::AppLog};
    return tabs;
}

/// The text stored under "kestrival.logWindowTab".
inline QString rawValue(LogWindowTab tab)
{
    return tab == LogWindowTab::Console ? QStringLiteral("console") : QStringLiteral("appLog");
}

inline QString title(LogWindowTab tab)
{
    return tab == LogWindowTab::Console ? QStringLiteral("Console") : QStringLiteral("App Log");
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
    return logWindowTabFromRaw(stored).value_or(LogWindowTab::AppLog);
}

} // namespace kestrival
