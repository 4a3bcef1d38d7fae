#include "shell/logs/consolelogstore.h"

#include <algorithm>

namespace kestrival {

ConsoleLogStore::ConsoleLogStore(const LogEntrySource &source, Clock clock, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_clock(std::move(clock))
    , m_cutoff(m_clock().addSecs(-lookBackSeconds))
{
}

void ConsoleLogStore::refresh()
{
    const std::optional<QList<LogEntry>> entries = m_source.entriesSince(m_cutoff);
    if (!entries)
        return;
    // Only the newest lines are kept, so format from the newest back and stop at the cap: the
    // same lines as formatting all and dropping the oldest, without the cost of the dropped ones.
    QStringList result;
    result.reserve(qMin(entries->size(), maxLines));
    for (auto it = entries->crbegin(); it != entries->crend() && result.size() < maxLines; ++it) {
        if (std::optional<QString> line = formatEntry(*it))
            result.append(std::move(*line));
    }
    std::reverse(result.begin(), result.end());
    setLines(std::move(result));
}

std::optional<QString> ConsoleLogStore::formatEntry(const LogEntry &entry) const
{
    if (entry.kind != LogEntry::Kind::log || entry.date < m_cutoff)
        return std::nullopt;
    const bool isError = entry.level == LogEntry::Level::error || entry.level == LogEntry::Level::fault;
    return QLatin1Char('[') + formatTime(entry.date) + QLatin1String("] ")
        + (isError ? QLatin1String("[E]") : QLatin1String("[ ]")) + QLatin1Char(' ') + entry.subsystem
        + QLatin1Char('.') + entry.category + QLatin1String(": ") + entry.message;
}

void ConsoleLogStore::clear()
{
    m_cutoff = m_clock();
    setLines({});
}

QString ConsoleLogStore::formatTime(const QDateTime &date)
{
    return date.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

void ConsoleLogStore::setLines(QStringList lines)
{
    // Every assignment is published, also an equal one: the view decides what changed.
    m_lines = std::move(lines);
    Q_EMIT linesChanged();
}

} // namespace kestrival
