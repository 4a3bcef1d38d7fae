#pragma once

#include "engine/core/detachedthread.h"
#include "engine/core/enginelogging.h"

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <functional>
#include <mutex>
#include <optional>

namespace kestrival {

/// @brief Runs blocking work on a thread of its own, started at once, and lets a coroutine await its
/// result. The awaiting coroutine resumes on the thread that awaited, through that thread's event
/// loop. A thread per job, not a pool: a batch of blocking commands really runs all at once, whatever
/// the number of cores.
template<typename T>
class BackgroundJob
{
public:
    explicit BackgroundJob(std::function<T()> work) : m_state(std::make_shared<State>())
    {
        // No thread to be had: do it here rather than not at all.
        if (!startDetachedThread(lcProcess(), QStringLiteral("run a command"),
                                 [state = m_state, work] { state->complete(work()); }))
            m_state->complete(work());
    }

    bool await_ready() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->value.has_value();
    }
    bool await_suspend(std::coroutine_handle<> waiter)
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->value)
            return false;
        m_state->waiter = waiter;
        m_state->context = new QObject; // lives on the awaiting thread, so the resume lands there
        return true;
    }
    T await_resume()
    {
        std::lock_guard lock(m_state->mutex);
        return std::move(*m_state->value);
    }

private:
    struct State
    {
        std::mutex mutex;
        std::optional<T> value;
        std::coroutine_handle<> waiter;
        QObject *context = nullptr;

        void complete(T result)
        {
            std::lock_guard lock(mutex);
            value = std::move(result);
            if (!waiter)
                return;
            QObject *ctx = context;
            const std::coroutine_handle<> h = waiter;
            QMetaObject::invokeMethod(
                ctx,
                [ctx, h] {
                    ctx->deleteLater();
                    h.resume();
                },
                Qt::QueuedConnection);
        }
    };
    std::shared_ptr<State> m_state;
};

} // namespace kestrival
