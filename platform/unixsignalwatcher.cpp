#include "platform/unixsignalwatcher.h"

#include "platform/logging.h"

#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kestrival {

namespace {

// Per signal, the pipe's write end plus one (zero: not watched). Lock-free atomics are the only
// shared state a handler may touch.
std::atomic<int> pipeOf[NSIG];
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int number)
{
    const int savedErrno = errno;
    const int fd = pipeOf[number].load(std::memory_order_relaxed) - 1;
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        // A full pipe already holds enough to wake the reader; the byte may be dropped then.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent) : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcSignals) << "no pipe for signals:" << strerror(errno);
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::drain);

    for (const int number : signalNumbers) {
        if (number <= 0 || number >= NSIG)
            continue;
        pipeOf[number].store(m_writeFd + 1);
        struct sigaction action = {};
        action.sa_handler = &onSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls elsewhere in the process go on as if nothing happened.
        action.sa_flags = SA_RESTART;
        Caught caught{number, {}};
        if (::sigaction(number, &action, &caught.previous) == 0)
            m_caught.push_back(caught);
        else
            pipeOf[number].store(0);
    }
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    for (const Caught &caught : m_caught) {
        ::sigaction(caught.number, &caught.previous, nullptr);
        pipeOf[caught.number].store(0);
    }
    delete m_notifier;
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}

void UnixSignalWatcher::drain()
{
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(m_readFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // A receiver may end the watcher.
        const QPointer<UnixSignalWatcher> self(this);
        for (ssize_t i = 0; i < n && self; ++i)
            Q_EMIT received(int(buffer[i]));
        if (!self)
            return;
    }
}

} // namespace kestrival
