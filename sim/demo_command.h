#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kavlo::sim {

// What one report takes on a full-speed interrupt endpoint, each way.
inline constexpr std::chrono::milliseconds kUsbReportTime{1};

// A command of the demo against simulated units, on the command's own loop, without Qt.
struct DemoCommand {
    std::string units = "calyx,duo";
    // Every report on the bus is written here, a line each.
    std::optional<std::string> trace;
    // The single-instance marks below this folder as if it were /, not the user's own.
    std::optional<std::string> markRoot;
    // Every report takes kUsbReportTime on the bus each way, as with a real unit.
    bool usbTiming = false;
};

// argv[first] is the command; argv[0] is the program's name.
int runDemoCommand(const DemoCommand& demo, int argc, char** argv, int first);

} // namespace kavlo::sim
