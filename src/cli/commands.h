#pragma once

#include "cli/exit_status.h"
#include "cli/steady_loop.h"
#include "core/app/instance_guard.h"
#include "core/device/hid_controller.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::cli {

// What a command runs with; the program gives the system's, the demo and the tests their own.
struct CommandEnvironment {
    std::function<std::unique_ptr<HidController>(SteadyLoop&)> makeController;
    std::function<std::unique_ptr<InstanceGuard>()> makeGuard;
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    std::string program = "kavlo-rx4";
    bool terminal = false; // standard error is a terminal: progress text is shown there, then cleared
    int language = 1;      // column of the text table
    // The signal that asks the command to stop (SIGINT, SIGTERM, SIGHUP), 0 while none. Asked
    // all through the command: before anything is sent it ends the command at once; later the
    // batch under way is sent whole first.
    std::function<int()> stopSignal = [] { return 0; };
    // How long a unit has to answer a read chain, and `apply --wait` to wait (0: for ever).
    std::chrono::milliseconds readLimit{30000};
    std::chrono::milliseconds waitLimit{0};
    std::chrono::milliseconds watchInterval{1000};
    // The user's journal of changes made to units; none: nothing is journalled.
    std::optional<std::filesystem::path> journal{};
};

// True when the word names a command, so the program runs it instead of the window.
bool isCommand(std::string_view word);
// Runs one command line (the words after the program name); gives the exit status.
int runCommand(const std::vector<std::string>& args, CommandEnvironment& env);

} // namespace kavlo::cli
