#include "engine/process/serialqueue.h"
#include "engine/core/detachedthread.h"

#include "engine/core/enginelogging.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrival {

namespace {
struct Reader
{
    UniqueFd fd;
    SerialQueue::ChunkHandler onChunk;
    SerialQueue::EndHandler onEnd;
};
} // namespace

struct SerialQueue::State
{
    std::mutex mutex;
    std::vector<Reader> newReaders;
    bool released = false;
    bool running = false;
    UniqueFd wakeFd;

    void wake() const
    {
        const uint64_t one = 1;
        // A full counter already means "wake up"; nothing else can go wrong here.
        while (::write(wakeFd.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    // Called with the mutex held.
    bool ensureThread(const std::shared_ptr<State> &self)
    {
        if (running)
            return true;
        // Without its wake-up the thread would never hear of a reader added while it waits.
        if (!wakeFd)
            return false;
        if (!startDetachedThread(lcProcess(), QStringLiteral("read a session's pipes"), [self] { self->loop(); }))
            return false;
        running = true;
        return true;
    }

    void loop();
};

void SerialQueue::State::loop()
{
    std::vector<Reader> readers;
    std::vector<pollfd> fds;
    char chunk[SerialQueue::chunkSize];
    for (;;) {
        {
            std::lock_guard lock(mutex);
            for (Reader &r : newReaders)
                readers.push_back(std::move(r));
            newReaders.clear();
            if (released && readers.empty()) {
                running = false;
                return;
            }
        }

        fds.assign(1, pollfd{wakeFd.get(), POLLIN, 0});
        for (const Reader &r : readers)
            fds.push_back(pollfd{r.fd.get(), POLLIN, 0});
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
            if (errno != EINTR && errno != EAGAIN)
                qCWarning(lcProcess, "poll failed: %s", std::strerror(errno));
            continue;
        }
        if (fds[0].revents) {
            uint64_t count = 0;
            while (::read(wakeFd.get(), &count, sizeof count) < 0 && errno == EINTR) {
            }
        }
        // Round after round, one read per ready reader in order (standard output before standard
        // error), until none has data left: one poll per burst instead of one per read. A stream's
        // end is handled only after that, so that what the other stream already holds is read first:
        // a child's last bytes on standard output are not split from their line by the end of
        // standard error, which its exit closes at the same moment.
        std::vector<size_t> ended;
        std::vector<char> ready(readers.size());
        bool any = false;
        for (size_t i = 0; i < readers.size(); ++i) {
            ready[i] = fds[i + 1].revents != 0;
            any = any || ready[i];
        }
        while (any) {
            any = false;
            for (size_t i = 0; i < readers.size(); ++i) {
                if (!ready[i])
                    continue;
                Reader &r = readers[i];
                const ssize_t n = ::read(r.fd.get(), chunk, sizeof chunk);
                if (n > 0) {
                    r.onChunk(chunk, qsizetype(n));
                    any = true;
                } else if (n < 0 && errno == EINTR) {
                    any = true;
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    ready[i] = false; // drained for now: back to poll
                } else {
                    ready[i] = false;
                    ended.push_back(i);
                }
            }
        }
        std::sort(ended.begin(), ended.end());
        for (size_t i : ended) {
            Reader &r = readers[i];
            if (r.onEnd)
                r.onEnd();
            r.fd.reset();
        }
        for (auto it = ended.rbegin(); it != ended.rend(); ++it)
            readers.erase(readers.begin() + std::ptrdiff_t(*it));
    }
}

SerialQueue::SerialQueue() : m_state(std::make_shared<State>())
{
    m_state->wakeFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_state->wakeFd)
        qCWarning(lcProcess, "eventfd failed: %s", std::strerror(errno));
}

SerialQueue::~SerialQueue()
{
    std::lock_guard lock(m_state->mutex);
    m_state->released = true;
    if (m_state->running)
        m_state->wake();
}

bool SerialQueue::start()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->ensureThread(m_state);
}

bool SerialQueue::addReader(UniqueFd fd, ChunkHandler onChunk, EndHandler onEnd)
{
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
    std::lock_guard lock(m_state->mutex);
    if (!m_state->ensureThread(m_state))
        return false;
    m_state->newReaders.push_back(Reader{std::move(fd), std::move(onChunk), std::move(onEnd)});
    m_state->wake();
    return true;
}

} // namespace kestrival
