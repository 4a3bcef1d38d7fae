#pragma once

#include "engine/process/uniquefd.h"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace kestrival {

/// @brief One worker thread that reads descriptors, one thing at a time, in order. Releasing the
/// queue does not wait: readers still open go on being read to their end (their handlers are still
/// called, so they must check for themselves whether anyone still listens), then closed, and the
/// thread ends.
class SerialQueue
{
public:
    /// Called with each chunk read (at most 4096 bytes), on the queue's thread.
    using ChunkHandler = std::function<void(const char *data, qsizetype size)>;
    /// Called once at the end of the stream (or a read error), on the queue's thread, before the close.
    using EndHandler = std::function<void()>;

    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    /// Starts the queue's thread unless it runs already. False when no thread (or no wake-up for
    /// it) can be had: then nothing added can be read.
    [[nodiscard]] bool start();
    /// Takes `fd` (made non-blocking) and reads it on the queue until its end. False, with `fd`
    /// closed and neither handler ever called, when the queue has no thread and none can be had.
    /// Thread-safe.
    [[nodiscard]] bool addReader(UniqueFd fd, ChunkHandler onChunk, EndHandler onEnd);

    static constexpr qsizetype chunkSize = 4096;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace kestrival
