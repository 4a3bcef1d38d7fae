#include "engine/process/outputlinequeue.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace kestrival {

namespace {
struct Item
{
    OutputLineQueue::ProducerID producer = 0;
    QString line;
    std::optional<ProcessExit> exit; // set: the producer's child has ended
};
} // namespace

struct OutputLineQueue::State : std::enable_shared_from_this<State>
{
    std::mutex mutex;
    std::condition_variable space;
    std::deque<Item> lines;
    std::deque<Item> taken; // consumer thread only: items of the batch not handled yet
    qsizetype chars = 0;
    int waiting = 0; // readers inside the wait for room
    bool drainPosted = false;
    std::atomic<bool> closed = false;
    QObject *context = nullptr; // guarded by mutex; null once closed
    QThread *consumerThread = nullptr;
    Handlers handlers;
    Limits limits;
    ProducerID nextProducer = 1;
    std::unordered_map<ProducerID, bool> patient; // producer -> may still wait

    bool full() const
    {
        return !lines.empty() && (qsizetype(lines.size()) >= limits.lines || chars >= limits.chars);
    }

    void push(ProducerID producer, const QString &line, std::optional<ProcessExit> exit = std::nullopt)
    {
        std::unique_lock lock(mutex);
        // The consumer's own thread must never wait for itself; an end is too small to wait for.
        if (!exit && QThread::currentThread() != consumerThread) {
            const auto mayGo = [&] {
                if (closed || !full())
                    return true;
                auto it = patient.find(producer);
                return it == patient.end() || !it->second;
            };
            if (!mayGo()) {
                ++waiting;
                space.wait(lock, mayGo);
                --waiting;
            }
        }
        if (closed)
            return;
        lines.push_back(Item{producer, line, exit});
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
            // Items left over from the previous turn go first; new ones wait (and bound the readers).
            if (taken.empty()) {
                taken.swap(lines);
                chars = 0;
            }
        }
        space.notify_all();
        // A copy: a handler may end the queue's owner, and with it these function objects.
        const Handlers handle = handlers;
        const auto deadline = std::chrono::steady_clock::now() + limits.turn;
        while (!taken.empty()) {
            if (closed) {
                taken.clear();
                return;
            }
            const Item item = std::move(taken.front());
            taken.pop_front();
            if (item.exit) {
                if (handle.exit)
                    handle.exit(item.producer, *item.exit);
            } else if (handle.line) {
                handle.line(item.producer, item.line);
            }
            if (std::chrono::steady_clock::now() >= deadline)
                break;
        }
        if (closed) {
            taken.clear();
            return;
        }
        {
            // The rest of the batch, or items that arrived meanwhile without asking for a turn.
            std::lock_guard lock(mutex);
            if (!taken.empty() || !lines.empty())
                postDrain();
        }
        if (handle.batchEnded)
            handle.batchEnded();
    }
};

OutputLineQueue::OutputLineQueue(QObject *context, Handlers handlers, Limits limits) : d(std::make_shared<State>())
{
    d->context = context;
    d->consumerThread = context->thread();
    d->handlers = std::move(handlers);
    d->limits = limits;
}

OutputLineQueue::OutputLineQueue(QObject *context, std::function<void(const QString &)> handler, Limits limits,
                                 std::function<void()> batchEnded)
    : OutputLineQueue(context,
                      Handlers{[handler = std::move(handler)](ProducerID, const QString &line) { handler(line); }, {},
                               std::move(batchEnded)},
                      limits)
{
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
        d->handlers = {};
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

ExitCallback OutputLineQueue::exitReporter(ProducerID id)
{
    return [state = d, id](const ProcessExit &exit) { state->push(id, QString(), exit); };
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

int OutputLineQueue::waitingProducers() const
{
    std::lock_guard lock(d->mutex);
    return d->waiting;
}

} // namespace kestrival
