#pragma once

#include <functional>
#include <memory>

namespace kestrival {

/// @brief Handle of a cancellable task. Copies share one state; cancelling any copy cancels the task.
/// The task's current wait (Scheduler::sleep) ends at once on cancel. Main thread only.
class CancelToken
{
public:
    /// A fresh, not yet cancelled token.
    static CancelToken create();

    CancelToken() = default;

    bool isValid() const { return bool(m_state); }
    bool isCancelled() const { return m_state && m_state->cancelled; }
    /// Marks the task cancelled and ends its pending wait, if any. Idempotent.
    void cancel() const;

    /// Used by awaitables: what to run when the token is cancelled while they wait.
    void setOnCancel(std::function<void()> callback) const;
    void clearOnCancel() const;

    friend bool operator==(const CancelToken &a, const CancelToken &b) { return a.m_state == b.m_state; }

private:
    struct State
    {
        bool cancelled = false;
        std::function<void()> onCancel;
    };
    std::shared_ptr<State> m_state;
};

} // namespace kestrival
