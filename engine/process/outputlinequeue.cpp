#include "engine/process/outputlinequeue.h"

#include <QPointer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace kestrival {

struct OutputLineQueue::State : std::enable_shared_from_this<State>
{
    std::mutex mutex;
    std::condition_variable space;
    std::deque<QString> lines;
    qsizetype chars = 0;
    std::deque<QString> taken; // consumer thread only: lines of the batch not handled yet
    bool drainPosted = false;
    std::atomic<bool> closed = false;
    QObject *context = nullptr; // guarded by mutex; null once closed
    QThread *consumerThread = nullptr;
    std::function<void(const QString &)> handler;
    std::function<void()> batchEnded;
    Limits limits;
    ProducerID nextProducer = 1;
    std::unordered_map<ProducerID, bool> patient; // producer -> may still wait

    bool full() const
    {
        return !lines.empty() && (qsizetype(lines.size()) >= limits.lines || chars >= limits.chars);
    }

    void push(ProducerID producer, const QString &line)
    {
        std::unique_lock lock(mutex);
        // The consumer's own thread must never wait for itself.
        if (QThread::currentThread() != consumerThread) {
            space.wait(lock, [&] {
                if (closed || !full())
                    return true;
                auto it = patient.find(producer);
                return it == patient.end() || !it->second;
            });
        }
        if (closed)
            return;
        lines.push_back(line);
        chars += line.size();
        postDrain();
    }

    // With the lock held: asks for a turn of the consumer unless one is asked for already.
    void postDrain()
    {
        if (drainPosted || !context)
            return;
        drainPosted = true;
        // Posted while holding the lock: close() cannot complete meanwhile, so the context is alive.
        // A call queued for a context that is later destroyed is discarded by Qt.
        QMetaObject::invokeMethod(context, [self = shared_from_this()] { self->drain(); }, Qt::QueuedConnection);
    }

    void drain()
    {
        {
            std::lock_guard lock(mutex);
            drainPosted = false;
            // Lines left over from the previous turn go first; new ones wait (and bound the readers).
            if (taken.empty()) {
                taken.swap(lines);
                chars = 0;
            }
        }
        space.notify_all();
        // Copies: a handler may end the queue's owner, and with it these function objects.
        const auto handle = handler;
        const auto ended = batchEnded;
        const auto deadline = std::chrono::steady_clock::now() + limits.turn;
        while (!taken.empty()) {
            if (closed) {
                taken.clear();
                return;
            }
            const QString line = std::move(taken.front());
            taken.pop_front();
            handle(line);
            if (std::chrono::steady_clock::now() >= deadline)
                break;
        }
        if (closed) {
            taken.clear();
            return;
        }
        {
            // The rest of the batch, or lines that arrived meanwhile without asking for a turn.
            std::lock_guard lock(mutex);
            if (!taken.empty() || !lines.empty())
                postDrain();
        }
        if (ended)
            ended();
    }
};

OutputLineQueue::OutputLineQueue(QObject *context, std::function<void(const QString &)> handler, Limits limits,
                                 std::function<void()> batchEnded)
    : d(std::make_shared<State>())
{
    d->context = context;
    d->consumerThread = context->thread();
    d->handler = std::move(handler);
    d->batchEnded = std::move(batchEnded);
    d->limits = limits;
}

OutputLineQueue::OutputLineQueue(QObject *context, std::function<void(const QString &)> handler)
    : OutputLineQueue(context, std::move(handler), Limits{})
{
}

OutputLineQueue::~OutputLineQueue()
{
    {
        std::lock_guard lock(d->mutex);
        d->closed = true;
        d->context = nullptr;
        d->lines.clear();
        d->handler = nullptr;
        d->batchEnded = nullptr;
    }
    d->space.notify_all();
}

LineCallback OutputLineQueue::makeProducer(ProducerID *id)
{
    ProducerID producer = 0;
    {
        std::lock_guard lock(d->mutex);
        producer = d->nextProducer++;
        d->patient.emplace(producer, true);
    }
    if (id)
        *id = producer;
    return [state = d, producer](const QString &line) { state->push(producer, line); };
}

void OutputLineQueue::release(ProducerID id)
{
    {
        std::lock_guard lock(d->mutex);
        d->patient.erase(id);
    }
    d->space.notify_all();
}

qsizetype OutputLineQueue::pendingLines() const
{
    std::lock_guard lock(d->mutex);
    return qsizetype(d->lines.size());
}

} // namespace kestrival
