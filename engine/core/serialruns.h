#pragma once

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <utility>
#include <vector>

namespace kestrival {

/// @brief Runs of one piece of work, one at a time. A request while a run goes on is answered by
/// one more run after it, which every further request meanwhile joins; `co_await request()` ends
/// once the run that covers the request has ended. The owner starts a run in `startRun` and calls
/// `runEnded` when it is over (also from inside `startRun`).
///
/// Once `close`d no run starts any more: a request ends at once and the run going on, when it
/// ends, lets every caller go. Destroying it lets every waiting caller go on a later turn of the
/// event loop, so a caller never resumes inside its owner's destructor. Main thread only.
class SerialRuns
{
public:
    explicit SerialRuns(std::function<void()> startRun);
    ~SerialRuns();

    SerialRuns(const SerialRuns &) = delete;
    SerialRuns &operator=(const SerialRuns &) = delete;

    /// Starts a run, or asks for one after the run going on; ends when the covering run has ended.
    QCoro::Task<> request();
    /// Ends the run going on: lets go the callers it covers and starts the run asked for
    /// meanwhile, if any (when none follows, everyone still waiting goes). Call it last: a
    /// caller let go runs on at once with its own code, which may destroy the owner.
    void runEnded();
    /// No run starts from now on.
    void close();

    bool isRunning() const { return m_running; }
    bool isClosed() const { return m_closed; }

private:
    using Run = quint64;
    class Waiter;
    void startNextRun();

    std::function<void()> m_startRun;
    bool m_running = false;
    bool m_again = false;
    bool m_closed = false;
    Run m_started = 0; ///< runs started
    Run m_ended = 0;   ///< runs ended
    std::vector<std::pair<Run, std::coroutine_handle<>>> m_waiters;
};

} // namespace kestrival
