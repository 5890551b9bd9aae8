#pragma once

#include <string>
#include <string_view>

namespace kavlo::cli {

// Exit statuses of the commands, one for each kind of outcome a script may act on.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;     // a wrong command line, or a file that cannot be used
inline constexpr int kExitNoUnit = 3;    // no unit, no access, the unit went, failed or did not answer, or is in use
inline constexpr int kExitRefused = 4;   // a check refused the settings before anything was sent
inline constexpr int kExitDifferent = 5; // the unit reads back other values than were applied

// What each exit status means, for the help and the manual.
struct ExitStatusMeaning {
    std::string_view status;
    std::string_view meaning;
};
inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
    {"0", "success"},
    {"2", "a wrong command line, or a file that cannot be used (missing, not a regular file, not JSON, nested "
          "too deep, of an unknown format)"},
    {"3", "no unit, no access, the unit went during the command, did not take a write or did not answer, or "
          "another program drives it (on Windows: the window runs)"},
    {"4", "refused by a check before anything was sent (an unknown key, a value out of range, a file of the "
          "other model, a value given with --set that the unit's role and connection type do not write, the "
          "window's own checks)"},
    {"5", "the unit reads back other values than were applied, or a filter timer that did not go back to zero "
          "after reset-filter"},
    {"128+N", "stopped by signal N (129 SIGHUP, 130 SIGINT, 131 SIGQUIT, 143 SIGTERM, or any other signal sent "
              "that would end the program) or a closed output (141), once the batch under way was sent whole"},
};

// The number a closed output stands for: the signal that would have ended a program that did not
// ignore it (SIGPIPE), so a shell sees the same status either way.
inline constexpr int kBrokenOutputSignal = 13;

// A command stopped by a signal ends as a shell reports a program that the signal ended.
constexpr int exitForSignal(int signalNumber)
{
    return 128 + signalNumber;
}

// "SIGINT", "SIGTERM", ...; "signal N" for others.
std::string signalName(int signalNumber);
// "stopped by SIGTERM", or "the output was closed" (or could not be written, and why).
std::string stoppedBy(int signalNumber);
// The output stopped because its reader went, not because writing to it failed (a full disk).
bool outputWasClosed();

// Ends a command: its exit status and what to tell the user (nothing when empty); a wrong
// command line is followed by the command's usage.
class Failure {
public:
    Failure(int status, std::string message, bool showUsage = false)
        : m_status(status), m_message(std::move(message)), m_showUsage(showUsage)
    {
    }
    int status() const { return m_status; }
    const std::string& message() const { return m_message; }
    bool showUsage() const { return m_showUsage; }

private:
    int m_status;
    std::string m_message;
    bool m_showUsage;
};

inline Failure usageError(std::string message)
{
    return Failure(kExitUsage, std::move(message), true);
}

} // namespace kavlo::cli
