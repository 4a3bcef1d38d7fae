#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

namespace kestrival {

/// Runs `work` on a thread of its own that nobody joins: a reader, a waiter or a reaper that ends
/// when what it waits for ends. The one way the engine starts such a thread, with one error policy:
/// - `work` owns what it touches (shared pointers, copies): its starter may be gone when it runs;
/// - when the system has no thread to give, `work` does not run, a warning "no thread to <what>"
///   goes to `category`, and the result is false, so the caller can do without or do it in place;
/// - `work` reports its own failures (a log line, a result handed back) and throws nothing: an
///   exception leaving it ends the program, as on any thread.
[[nodiscard]] bool startDetachedThread(const QLoggingCategory &category, const QString &what,
                                       std::function<void()> work);

} // namespace kestrival
