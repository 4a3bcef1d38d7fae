#pragma once

#include "platform/processlogstore.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrival {

/// @brief The console lines of the Logs window: this process's log entries since `cutoff`,
/// formatted one per line, the newest `maxLines`.
class ConsoleLogStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)

public:
    static constexpr qsizetype maxLines = 500;
    /// How far back a new store looks.
    static constexpr qint64 lookBackSeconds = 300;
    using Clock = std::function<QDateTime()>;

    /// `clock` gives the wall-clock time (the entries' dates are wall-clock dates).
    explicit ConsoleLogStore(const LogEntrySource &source, Clock clock = &QDateTime::currentDateTimeUtc,
                             QObject *parent = nullptr);

    const QStringList &lines() const { return m_lines; }
    QDateTime cutoff() const { return m_cutoff; }

    /// Replaces `lines` with the entries since `cutoff`; leaves them as they are when the log
    /// cannot be read.
    void refresh();
    /// The line of one entry, or none for an entry that is not shown.
    std::optional<QString> formatEntry(const LogEntry &entry) const;
    /// Moves `cutoff` to now and empties `lines`: what was logged before never comes back.
    void clear();

    /// "HH:mm:ss" on the 24-hour clock, in the user's time zone.
    static QString formatTime(const QDateTime &date);

Q_SIGNALS:
    void linesChanged();

private:
    void setLines(QStringList lines);

    const LogEntrySource &m_source;
    Clock m_clock;
    QStringList m_lines;
    QDateTime m_cutoff;
};

} // namespace kestrival
