#pragma once

#include "engine/process/processinterfaces.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrival {

/// @brief Carries output lines, and the end of each child, from reader threads to the thread of a
/// context object, in arrival order and in batches (one queued call per batch, not per line). The
/// queue is bounded: a reader that finds it full waits until the consumer has taken a batch, so a
/// child that prints without pause is slowed down by its own pipe instead of filling memory. The
/// consumer hands items to its handlers for at most `Limits::turn` at a time, then lets its thread's
/// other events run (drawing, timers) before it goes on with the rest of the batch.
class OutputLineQueue
{
public:
    struct Limits
    {
        qsizetype lines = 8192;
        qsizetype chars = 1 << 20;
        /// The longest one turn of the consumer's event loop spends on lines; at least one line is
        /// handled per turn.
        std::chrono::nanoseconds turn = std::chrono::milliseconds(5);
    };
    using ProducerID = quint64;
    /// What the consumer is handed: each line, and each child's end, with the producer it came from.
    struct Handlers
    {
        std::function<void(ProducerID producer, const QString &line)> line;
        std::function<void(ProducerID producer, const ProcessExit &exit)> exit;
        /// After the last item of each turn.
        std::function<void()> batchEnded;
    };

    /// The handlers run on `context`'s thread; nothing runs once `context` is gone.
    OutputLineQueue(QObject *context, Handlers handlers, Limits limits);
    /// `handler` runs for every line, and `batchEnded` (when set) after the last line of each turn.
    OutputLineQueue(QObject *context, std::function<void(const QString &line)> handler, Limits limits,
                    std::function<void()> batchEnded = {});
    OutputLineQueue(QObject *context, std::function<void(const QString &line)> handler);
    /// Lines still queued are dropped and waiting readers are let go; later lines are ignored.
    ~OutputLineQueue();
    OutputLineQueue(const OutputLineQueue &) = delete;
    OutputLineQueue &operator=(const OutputLineQueue &) = delete;

    /// The line callback for one child. It may be called from any thread and outlive the queue.
    LineCallback makeProducer(ProducerID *id);
    /// The exit callback of that producer's child: its end is handed over after the lines before it.
    ExitCallback exitReporter(ProducerID id);
    /// From now on that producer never waits: its owner is about to be torn down, possibly by a
    /// thread that joins the reader. Its lines are still delivered.
    void release(ProducerID id);

    /// Lines waiting for the consumer (for diagnostics and benchmarks).
    qsizetype pendingLines() const;
    /// Readers held back by the bound right now, each inside its wait for room (for diagnostics and
    /// tests: a reader counted here takes no further step until room is made or it is let go).
    int waitingProducers() const;

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace kestrival
