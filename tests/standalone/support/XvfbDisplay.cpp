/*
 * Starts an Xvfb child process and reads the display number it chose through a pipe, then points
 * DISPLAY there. The destructor puts DISPLAY back first and ends the process after that. A failure
 * on the way throws nothing and leaves the name empty, so callers have to ask isRunning().
 */
#include "standalone/support/XvfbDisplay.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    constexpr auto startTimeout = std::chrono::seconds (10);

    /** Reads what the server writes into its display pipe: the display number and a newline. */
    std::string readDisplayNumber (int fd)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + startTimeout;

        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd p { fd, POLLIN, 0 };

            // The 100 ms slices let the loop look at the deadline again; a timeout and an
            // interrupted poll both just retry.
            if (::poll (&p, 1, 100) <= 0)
                continue;

            char c = 0;
            const auto n = ::read (fd, &c, 1);

            if (n <= 0)
                break;   // the server ended before it was ready

            if (c == '\n')
                return text;

            text += c;
        }

        // Out of time or end of pipe: digits without their newline are dropped, as the number
        // could be incomplete.
        return {};
    }
}

XvfbDisplay::XvfbDisplay()
{
    int ends[2];

    if (::pipe (ends) != 0)
        return;

    // Only the write end is inherited; Xvfb writes the display number it chose into it.
    ::fcntl (ends[0], F_SETFD, FD_CLOEXEC);

    const auto fdText = std::to_string (ends[1]);
    const char* arguments[] { "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1600x1200x24",
                              "-nolisten", "tcp", "-noreset", nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto spawned = ::posix_spawnp (&server, "Xvfb", &actions, nullptr,
                                         const_cast<char* const*> (arguments), environ);
    // The close that follows matters for the read: while the parent held a write end, a dead
    // server would not show as end of file.
    posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);

    if (spawned != 0)
    {
        server = -1;
        ::close (ends[0]);
        return;
    }

    const auto number = readDisplayNumber (ends[0]);
    ::close (ends[0]);

    // The process may still run here; server keeps its id, so the destructor stops it.
    if (number.empty())
        return;

    if (const auto* current = std::getenv ("DISPLAY"))
    {
        hadDisplay = true;
        previousDisplay = current;
    }

    name = ":" + number;
    ::setenv ("DISPLAY", name.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay()
{
    if (isRunning())
    {
        if (hadDisplay)
            ::setenv ("DISPLAY", previousDisplay.c_str(), 1);
        else
            ::unsetenv ("DISPLAY");
    }

    // kill with -1 would signal every process it may reach.
    if (server > 0)
    {
        ::kill (server, SIGTERM);

        int status = 0;
        while (::waitpid (server, &status, 0) < 0 && errno == EINTR) {}
    }
}
