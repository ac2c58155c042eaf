/*
 * Starts one Xvfb child per process, reads the display number it reports through -displayfd on a
 * pipe, then points DISPLAY at it. gServer holds the child's pid, so start() returns at once while
 * a server runs, and stop() does nothing once the server has ended.
 */
#include "OwnDisplay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
pid_t gServer = -1;
}

bool OwnDisplay::start(int width, int height)
{
    if (gServer > 0)
        return true;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The server ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test died before prctl took effect, the child has already been reparented, so it
        // quits rather than outlive the test.
        if (getppid() != parent)
            _exit(1);
        close(fds[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        // Reached only when Xvfb could not be executed.
        _exit(127);
    }
    // Closing the write end here lets read() see end of file if Xvfb exits without writing.
    close(fds[1]);
    // Xvfb writes the number of the display it took once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Each byte may take up to 15 s; the number ends at a newline, at end of file or at a timeout.
    while (poll(&p, 1, 15000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "OwnDisplay: Xvfb did not start; staying on the display given\n");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }
    gServer = pid;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // The private server is reached without the shared display's authority file.
    unsetenv("XAUTHORITY");
    std::atexit(stop);
    return true;
}

void OwnDisplay::stop()
{
    if (gServer <= 0)
        return;
    kill(gServer, SIGTERM);
    waitpid(gServer, nullptr, 0);
    gServer = -1;
}
