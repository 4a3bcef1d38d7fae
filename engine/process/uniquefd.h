#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kestrival {

/// @brief Owns one file descriptor and closes it when it goes, keeping errno, so a failure can still
/// be reported after the clean-up. Move-only: a descriptor has exactly one owner. -1 holds nothing.
class UniqueFd
{
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    ~UniqueFd() { reset(); }

    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const noexcept { return m_fd; }
    bool isValid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return isValid(); }

    /// Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(m_fd, -1); }

    /// Closes the descriptor held, if any, and takes `fd`.
    void reset(int fd = -1) noexcept
    {
        const int old = std::exchange(m_fd, fd);
        if (old < 0)
            return;
        const int saved = errno;
        // Linux releases the descriptor even when close reports EINTR: never retried.
        ::close(old);
        errno = saved;
    }

private:
    int m_fd = -1;
};

} // namespace kestrival
