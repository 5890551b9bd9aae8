/*
 * Turns the three termination signals into bytes on a non-blocking pipe that the caller watches.
 * Each byte carries the signal's number. A second call returns the same read end without
 * installing the handlers again.
 */
#include "platform/linux/termination_signals.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace kavlo {
namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber)
{
    // Only what is safe in a signal handler: one write, errno kept.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // With the pipe full, this write fails at once and the byte is dropped, so the handler never
    // waits.
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

int catchTerminationSignals()
{
    if (g_signalPipe[0] >= 0)
        return g_signalPipe[0];
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
    return g_signalPipe[0];
}

} // namespace kavlo
