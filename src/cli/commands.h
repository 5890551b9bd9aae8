#pragma once

#include "cli/steady_loop.h"
#include "core/app/instance_guard.h"
#include "core/device/hid_controller.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::cli {

// Exit statuses of the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;     // a wrong command line, or a file that cannot be used
inline constexpr int kExitNoUnit = 3;    // no unit, no access, the unit went, or the window runs
inline constexpr int kExitRefused = 4;   // a check refused the settings before anything was sent
inline constexpr int kExitDifferent = 5; // the unit reads back other values than were applied

// What a command runs with; the program gives the system's, the demo and the tests their own.
struct CommandEnvironment {
    std::function<std::unique_ptr<HidController>(SteadyLoop&)> makeController;
    std::function<std::unique_ptr<InstanceGuard>()> makeGuard;
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    std::string program = "kavlo-rx4";
    bool terminal = false; // standard output is a terminal: progress marks are shown
    int language = 1;      // column of the text table
    // Asked between the lines of `status --watch` and while `apply --wait` waits: true ends them.
    std::function<bool()> interrupted = [] { return false; };
    // How long a unit has to answer a read chain, and `apply --wait` to wait (0: for ever).
    std::chrono::milliseconds readLimit{30000};
    std::chrono::milliseconds waitLimit{0};
    std::chrono::milliseconds watchInterval{1000};
};

// True when the word names a command, so the program runs it instead of the window.
bool isCommand(std::string_view word);
// Runs one command line (the words after the program name); gives the exit status.
int runCommand(const std::vector<std::string>& args, CommandEnvironment& env);

} // namespace kavlo::cli
