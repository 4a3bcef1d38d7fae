#include "engine/core/scheduledcall.h"

namespace kestrival {

ScheduledCall::ScheduledCall(Scheduler &scheduler) : m_state(std::make_unique<State>(State{&scheduler})) {}

ScheduledCall::~ScheduledCall()
{
    cancel();
}

ScheduledCall::ScheduledCall(ScheduledCall &&other) noexcept
    : m_state(std::make_unique<State>(State{other.m_state ? other.m_state->scheduler : nullptr}))
{
    // The moved-from call keeps a fresh, idle state on the same scheduler, so it stays usable.
    std::swap(m_state, other.m_state);
}

ScheduledCall &ScheduledCall::operator=(ScheduledCall &&other) noexcept
{
    if (this != &other) {
        cancel();
        std::swap(m_state, other.m_state);
    }
    return *this;
}

void ScheduledCall::start(Scheduler::Duration delay, std::function<void()> callback)
{
    cancel();
    State *state = m_state.get();
    state->handle = state->scheduler->after(delay, [state, callback = std::move(callback)] {
        // Idle before the callback runs: it may start the call again, or destroy its owner.
        state->handle = 0;
        callback();
    });
}

void ScheduledCall::cancel()
{
    if (m_state && m_state->handle != 0) {
        m_state->scheduler->cancel(m_state->handle);
        m_state->handle = 0;
    }
}

bool ScheduledCall::isActive() const
{
    return m_state && m_state->handle != 0;
}

} // namespace kestrival
