/*
 * Keeps every Qt message of this process in one bounded, mutex-guarded deque. `install` makes the
 * shared store and puts `storeMessage` in as Qt's handler. That handler turns each message into a
 * `LogEntry` with `entryFromMessage`, appends it to `instance()`, then hands it to the handler
 * installed before. Readers take copies through `entriesSince`.
 */
#include "platform/processlogstore.h"

#include <atomic>
#include <cstring>

namespace kestrival {

namespace {

// The handler that `install` replaced; when it is null, messages end in the store.
QtMessageHandler previousHandler = nullptr;

void storeMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    ProcessLogStore::instance().append(
        ProcessLogStore::entryFromMessage(type, context.category, message, QDateTime::currentDateTimeUtc()));
    if (previousHandler)
        previousHandler(type, context, message);
}

LogEntry::Level levelOf(QtMsgType type)
{
    // Qt's warning is the unified log's error level and its critical the fault level, as the
    // desktop's own logging interface maps them.
    switch (type) {
    case QtDebugMsg:
        return LogEntry::Level::debug;
    case QtInfoMsg:
        return LogEntry::Level::info;
    case QtWarningMsg:
        return LogEntry::Level::error;
    case QtCriticalMsg:
    case QtFatalMsg:
        return LogEntry::Level::fault;
    }
    return LogEntry::Level::undefined;
}

} // namespace

ProcessLogStore::ProcessLogStore(qsizetype capacity)
    : m_capacity(qMax<qsizetype>(1, capacity))
{
}

void ProcessLogStore::append(LogEntry entry)
{
    std::lock_guard lock(m_mutex);
    // The oldest entry goes before the push, so the size never exceeds the capacity.
    if (qsizetype(m_entries.size()) >= m_capacity)
        m_entries.pop_front();
    m_entries.push_back(std::move(entry));
}

std::optional<QList<LogEntry>> ProcessLogStore::entriesSince(const QDateTime &since) const
{
    QList<LogEntry> result;
    std::lock_guard lock(m_mutex);
    // A scan rather than a search: the wall clock may step back, so the dates need not be sorted.
    for (const LogEntry &entry : m_entries) {
        if (entry.date >= since)
            result.append(entry);
    }
    // This store never returns none; the optional belongs to sources that can fail.
    return result;
}

qsizetype ProcessLogStore::size() const
{
    std::lock_guard lock(m_mutex);
    return qsizetype(m_entries.size());
}

LogEntry ProcessLogStore::entryFromMessage(QtMsgType type, const char *category, const QString &message,
                                           const QDateTime &date)
{
    LogEntry entry;
    entry.kind = LogEntry::Kind::log;
    entry.date = date;
    entry.level = levelOf(type);
    entry.message = message;
    const QString name = QString::fromUtf8(category ? category : "");
    // The split is at the last dot: "a.b.c" gives subsystem "a.b" and category "c", while "net"
    // gives only the category "net".
    if (name != QLatin1String("default")) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0) {
            entry.category = name;
        } else {
            entry.subsystem = name.left(dot);
            entry.category = name.mid(dot + 1);
        }
    }
    return entry;
}

ProcessLogStore &ProcessLogStore::instance()
{
    static ProcessLogStore *store = new ProcessLogStore;
    return *store;
}

void ProcessLogStore::install()
{
    static std::atomic_bool installed{false};
    // The exchange returns the earlier value, so only the first call goes on, even from racing
    // threads.
    if (installed.exchange(true))
        return;
    // The store is made before the handler can run, so no message builds it from inside the
    // handler.
    instance();
    previousHandler = qInstallMessageHandler(storeMessage);
}

} // namespace kestrival
