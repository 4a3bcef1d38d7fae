#pragma once

// An X server of a program's own, with a window manager on it, for the tests and benchmarks that
// need a managed desktop rather than the shared Xvfb of the test command.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestrival::testing {

/// A helper program started by argv, stopped with SIGTERM when this goes.
struct Child
{
    pid_t pid = -1;

    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    bool spawn(const std::vector<const char *> &argv, posix_spawn_file_actions_t *actions = nullptr)
    {
        std::vector<char *> args;
        for (const char *a : argv)
            args.push_back(const_cast<char *>(a));
        args.push_back(nullptr);
        return ::posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) == 0;
    }
    bool running() const { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
};

/// Xvfb on a free display number (it writes the number it took); DISPLAY points there, on the xcb
/// platform, for the rest of the process and the programs it starts.
struct PrivateDisplay
{
    Child server;
    Child windowManager;
    std::string display;

    bool start(const char *screen)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3); // dup2 clears close-on-exec
        const bool spawned = server.spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c;
        while (spawned && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return false;
        }
        display = ":" + number;
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        return true;
    }

    /// Starts openbox on the display; its notices about menu files go nowhere.
    bool startWindowManager()
    {
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned = windowManager.spawn({"openbox", "--sm-disable"}, &quiet);
        posix_spawn_file_actions_destroy(&quiet);
        if (!spawned)
            std::fprintf(stderr, "openbox did not start (scripts/setup.sh installs it)\n");
        return spawned;
    }
};

} // namespace kestrival::testing
