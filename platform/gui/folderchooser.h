#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace kestrival {

/// @brief The desktop's folder chooser.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    /// Opens a chooser for one folder, starting in the user's home folder, and ends with the chosen
    /// folder's file URL, or none when the user cancels. It does not block: the caller goes on, and
    /// starts it with `QCoro::connect` from the object that wants the answer. One chooser is open at
    /// a time: asked again meanwhile, it ends at once with none. A chooser that is destroyed while
    /// open ends with none. `title` says what the folder is for ("Choose the Flutter SDK folder");
    /// `acceptLabel` titles the accept button, empty keeps the chooser's own. Both are taken by value:
    /// they are used after the first wait, when the caller's texts may be gone.
    virtual QCoro::Task<std::optional<QUrl>> chooseFolder(QString title, QString acceptLabel = QString()) = 0;
};

/// @brief One answer, given once by whoever has it and awaited by one coroutine, which resumes
/// inside `give`. Copies share the answer. Main thread only.
template<typename T>
class AwaitedAnswer
{
public:
    AwaitedAnswer()
        : m_state(std::make_shared<State>())
    {
    }

    /// The first answer counts; later ones are dropped.
    void give(T value)
    {
        if (m_state->value)
            return;
        m_state->value.emplace(std::move(value));
        if (const std::coroutine_handle<> waiter = std::exchange(m_state->waiter, {}))
            waiter.resume();
    }
    bool isGiven() const { return m_state->value.has_value(); }

    struct Awaiter
    {
        std::shared_ptr<typename AwaitedAnswer::State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
        T await_resume() { return std::move(*state->value); }
    };
    Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    struct State
    {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state;
};

} // namespace kestrival
