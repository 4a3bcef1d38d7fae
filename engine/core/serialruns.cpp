#include "engine/core/serialruns.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <limits>

namespace kestrival {

class SerialRuns::Waiter
{
public:
    Waiter(SerialRuns &runs, Run run) : m_runs(runs), m_run(run) {}
    bool await_ready() const noexcept { return m_runs.m_ended >= m_run || m_runs.m_closed; }
    void await_suspend(std::coroutine_handle<> caller) { m_runs.m_waiters.emplace_back(m_run, caller); }
    void await_resume() const noexcept {}

private:
    SerialRuns &m_runs;
    Run m_run;
};

SerialRuns::SerialRuns(std::function<void()> startRun) : m_startRun(std::move(startRun)) {}

SerialRuns::~SerialRuns()
{
    // The callers go once the owner has gone: they may look at it through a guard, which is only
    // cleared at the very end of its destruction.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        for (const auto &waiter : std::exchange(m_waiters, {}))
            QMetaObject::invokeMethod(application, [caller = waiter.second] { caller.resume(); }, Qt::QueuedConnection);
    }
}

QCoro::Task<> SerialRuns::request()
{
    const Run run = m_started + 1;
    if (m_running)
        m_again = true;
    else if (!m_closed)
        startNextRun();
    co_await Waiter{*this, run};
    // The owner may be gone: nothing of it is touched.
}

void SerialRuns::startNextRun()
{
    m_running = true;
    m_again = false;
    ++m_started;
    m_startRun();
}

void SerialRuns::runEnded()
{
    m_ended = m_started;
    const bool again = m_again && !m_closed;
    // The callers this run covers go; when no run follows, so does everyone still waiting.
    const Run covered = again ? m_ended : std::numeric_limits<Run>::max();
    std::vector<std::coroutine_handle<>> ready;
    const auto isCovered = [covered](const auto &waiter) { return waiter.first <= covered; };
    for (const auto &waiter : m_waiters) {
        if (isCovered(waiter))
            ready.push_back(waiter.second);
    }
    std::erase_if(m_waiters, isCovered);
    if (again)
        startNextRun();
    else
        m_running = false;
    // Last, and nothing of this object after it: a resumed caller may release the owner.
    for (const std::coroutine_handle<> caller : ready)
        caller.resume();
}

void SerialRuns::close()
{
    m_closed = true;
}

} // namespace kestrival
