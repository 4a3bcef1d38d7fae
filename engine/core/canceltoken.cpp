#include "engine/core/canceltoken.h"

namespace kestrival {

CancelToken CancelToken::create()
{
    CancelToken token;
    token.m_state = std::make_shared<State>();
    return token;
}

void CancelToken::cancel() const
{
    if (!m_state || m_state->cancelled)
        return;
    m_state->cancelled = true;
    // Moved out first: the callback resumes a coroutine that may set a new one or drop the token.
    auto callback = std::move(m_state->onCancel);
    m_state->onCancel = nullptr;
    if (callback)
        callback();
}

void CancelToken::setOnCancel(std::function<void()> callback) const
{
    if (m_state)
        m_state->onCancel = std::move(callback);
}

void CancelToken::clearOnCancel() const
{
    if (m_state)
        m_state->onCancel = nullptr;
}

} // namespace kestrival
