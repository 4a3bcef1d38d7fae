#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <mutex>
#include <optional>

namespace kestrival {

/// @brief One entry of this process's own log.
struct LogEntry
{
    /// Only messages are recorded here; the other kinds exist so readers can tell them apart.
    enum class Kind { log, activity, signpost };
    /// The levels of the desktop's unified log, with its raw values.
    enum class Level { undefined = 0, debug = 1, info = 2, notice = 3, error = 4, fault = 5 };

    Kind kind = Kind::log;
    QDateTime date;
    Level level = Level::undefined;
    QString subsystem;
    QString category;
    QString message;

    friend bool operator==(const LogEntry &, const LogEntry &) = default;
};

/// @brief Where the Logs window reads this process's entries from. Implementations are thread-safe.
class LogEntrySource
{
public:
    virtual ~LogEntrySource() = default;
    /// Every entry dated at or after `since`, oldest first; none when the log cannot be read.
    virtual std::optional<QList<LogEntry>> entriesSince(const QDateTime &since) const = 0;
};

/// @brief The process's own log: every Qt message, kept in memory with its time, level,
/// subsystem, category and text. Bounded (the oldest entries go first) and thread-safe, since Qt
/// calls the message handler on whichever thread logs.
class ProcessLogStore : public LogEntrySource
{
public:
    /// Readers show at most the newest 500 entries since a date, so a few thousand always hold them.
    static constexpr qsizetype defaultCapacity = 2000;

    explicit ProcessLogStore(qsizetype capacity = defaultCapacity);

    void append(LogEntry entry);
    std::optional<QList<LogEntry>> entriesSince(const QDateTime &since) const override;
    qsizetype size() const;
    qsizetype capacity() const { return m_capacity; }

    /// Turns one Qt message into an entry dated `date`: the category "kestrival.process" gives the
    /// subsystem "kestrival" and the category "process"; the default category gives neither.
    static LogEntry entryFromMessage(QtMsgType type, const char *category, const QString &message,
                                     const QDateTime &date);

    /// The store that `install` feeds, made on first use and never destroyed (messages may still
    /// arrive while static objects are torn down).
    static ProcessLogStore &instance();
    /// Installs the message handler that feeds `instance()`; every message also goes on to the
    /// handler that was installed before (Qt's own, which prints to standard error). Call it first
    /// in main(), before anything logs. Calling it again does nothing.
    static void install();

private:
    const qsizetype m_capacity;
    mutable std::mutex m_mutex;
    std::deque<LogEntry> m_entries;
};

} // namespace kestrival
