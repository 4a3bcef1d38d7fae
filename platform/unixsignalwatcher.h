#pragma once

#include <QObject>

#include <initializer_list>
#include <vector>

#include <signal.h>

class QSocketNotifier;

namespace kestrival {

/// @brief Turns Unix signals into a Qt signal on the thread that made the watcher.
///
/// The handler only writes the signal's number into a pipe, which is all a signal handler may
/// safely do; the event loop reads it and emits `received`. The signals' former dispositions come
/// back when the watcher goes. One watcher per signal at a time.
class UnixSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

    UnixSignalWatcher(const UnixSignalWatcher &) = delete;
    UnixSignalWatcher &operator=(const UnixSignalWatcher &) = delete;

    /// False when the pipe could not be made; no signal is caught then.
    bool isWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void drain();

    struct Caught
    {
        int number;
        struct sigaction previous;
    };
    std::vector<Caught> m_caught;
    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kestrival
